#pragma once
// The sound module: plays the clips of audio sources through a backend. Headless (the default) is
// silent and keeps a log of every play for tests and dumps; the window loop calls openDevice() to
// switch to the SDL mixer. Without a usable device that logs one line and the game plays on silently.

#include "engine/core/Engine.h"

#include <memory>
#include <string>
#include <vector>

namespace tumblet {

class AudioClip;
class AudioSource;

namespace audio {
class AudioBackend;
}

/// One play, as the log keeps it.
struct PlayRecord {
    std::string object;  ///< name of the source's scene object
    std::string clip;    ///< the clip's scene-file text
    int frame = 0;       ///< Time::frameCount() when it started (0 before the first frame)
    bool oneShot = false;
    bool operator==(const PlayRecord&) const = default;
};

class AudioSystem : public EngineModule {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    /// The module of the current engine (created on first use).
    static AudioSystem& get();
    /// Opens the audio device for the current engine (SDL mixer). Returns whether sound is heard;
    /// on failure writes one log line and stays silent. Calling it again changes nothing.
    static bool openDevice();
    /// Every play so far (the last 10,000), in order.
    static const std::vector<PlayRecord>& playLog();

    /// Sound reaches a device.
    bool audible() const;
    /// The bytes of memory the clips decoded for the device take.
    std::size_t decodedBytes() const;

    /// Holds every sound playing now (a paused game), or lets them go on. Default: not paused.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    /// A factor on every sound's volume, clamped to 0..1 (NaN reads 0): the player's volume, 0
    /// with sound off. Default 1. Kept when the device opens.
    void setMasterVolume(float volume);
    float masterVolume() const { return m_masterVolume; }
    const std::vector<PlayRecord>& log() const { return m_log; }

    // --- used by AudioSource ----------------------------------------------------------------------
    /// Starts a voice for `source` and logs the play; -1 when nothing could play.
    int startVoice(const AudioSource& source, const AudioClip& clip, float volume, bool loop, bool oneShot);
    void stopVoice(int voice);
    bool voicePlaying(int voice) const;
    void setVoiceVolume(int voice, float volume);
    void prepare(const AudioClip& clip);

    static constexpr std::size_t kLogLimit = 10000;

    /// A scene's sounds leave with it: at the end of the first frame after a scene load (the old
    /// objects are freed by then), the decoded clips nothing holds any more are freed.
    void onSceneLoaded() override { m_releasePending = true; }
    void endFrame() override;

private:
    bool openSdl();

    Engine& m_engine;
    std::unique_ptr<audio::AudioBackend> m_backend;
    std::vector<PlayRecord> m_log;
    bool m_openTried = false;
    bool m_paused = false;
    float m_masterVolume = 1;
    bool m_releasePending = false;
};

}  // namespace tumblet

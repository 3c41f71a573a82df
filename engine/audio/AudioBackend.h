#pragma once
// Where sounds go (internal to engine/audio): the SDL mixer, or nowhere. Both keep voices: one
// playing clip each, named by an id that stays unique, so a source can ask whether the clip it
// started is still playing even after its mixer channel went to another sound.

#include "engine/audio/AudioClip.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace tumblet::audio {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Starts `clip` at `volume` (0..1) at real time `now`; returns a voice id, or -1 when nothing
    /// could play.
    virtual int play(const AudioClip& clip, float volume, bool loop, double now) = 0;
    virtual void stop(int voice) = 0;
    virtual bool playing(int voice, double now) const = 0;
    virtual void setVolume(int voice, float volume) = 0;
    /// Gets the clip ready to play without delay (decodes it); nothing for the silent backend.
    virtual void prepare(const AudioClip& clip) {}
    /// True when sound reaches a device.
    virtual bool audible() const = 0;
    /// Holds (true) or goes on with (false) every voice playing now; voices started later play.
    virtual void setPaused(bool) {}
    /// A factor (0..1) on every voice's volume, voices playing now included.
    virtual void setMasterVolume(float) {}
    /// The bytes of memory the decoded clips take (0 for the silent backend).
    virtual std::size_t decodedBytes() const { return 0; }
    /// Frees the decoded clips whose names are not in `inUse` and that no voice plays.
    virtual void releaseUnused(const std::set<std::string>& inUse) {}
};

/// No device: nothing is heard, but each voice "plays" for its clip's length in real time (or until
/// stopped, when it loops), so game code that waits for a sound behaves as it does with sound.
class SilentBackend : public AudioBackend {
public:
    int play(const AudioClip& clip, float volume, bool loop, double now) override;
    void stop(int voice) override { m_voices.erase(voice); }
    bool playing(int voice, double now) const override;
    void setVolume(int, float) override {}
    bool audible() const override { return false; }

private:
    std::unordered_map<int, double> m_voices;  // voice -> real time it ends (infinity: loops)
    int m_next = 1;
};

/// Opens the SDL audio device and the mixer; nullptr (and `error` set) when there is no device.
std::unique_ptr<AudioBackend> openSdlAudioBackend(std::string& error);

}  // namespace tumblet::audio

/*
 * Passes plays from sources to one backend, which is silent until a device is opened and the SDL
 * mixer takes its place. Each play is logged on the way. A scene load only sets a flag; the next
 * end of frame acts on it and frees unused decoded clips.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

namespace tumblet {

AudioSystem::AudioSystem(Engine& engine) : m_engine(engine), m_backend(std::make_unique<audio::SilentBackend>()) {}

// Defined here because the backend's type is incomplete in the header, and its unique_ptr needs
// the full type to delete it.
AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::get() { return Engine::current().module<AudioSystem>(); }

bool AudioSystem::openDevice() { return get().openSdl(); }

const std::vector<PlayRecord>& AudioSystem::playLog() { return get().m_log; }

bool AudioSystem::audible() const { return m_backend->audible(); }
std::size_t AudioSystem::decodedBytes() const { return m_backend->decodedBytes(); }

bool AudioSystem::openSdl() {
    if (m_openTried) return audible();
    // Set before the attempt, so a failed open is not tried again.
    m_openTried = true;
    std::string error;
    auto sdl = audio::openSdlAudioBackend(error);
    if (!sdl) {
        Log::format("audio: no sound device ({}); the game plays silently", error);
        return false;
    }
    // Voices of the silent backend are dropped: nothing was heard, and loops restart on next play.
    m_backend = std::move(sdl);
    m_backend->setMasterVolume(m_masterVolume);
    // The silent backend decoded nothing, so clips of existing sources are made ready now.
    for (AudioSource* s : m_engine.findObjectsOfType<AudioSource>())
        if (s->clip) m_backend->prepare(s->clip);
    return true;
}

int AudioSystem::startVoice(const AudioSource& source, const AudioClip& clip, float volume, bool loop, bool oneShot) {
    // At 10,000 records the oldest 1,000 go at once, leaving 9,001 after the push, so the costly
    // shift is rare.
    if (m_log.size() >= kLogLimit) m_log.erase(m_log.begin(), m_log.begin() + kLogLimit / 10);
    // Logged before the backend answers, so a play that returns -1 is recorded too.
    m_log.push_back(PlayRecord{source.name(), clip.name(), m_engine.time().frameCount, oneShot});
    return m_backend->play(clip, volume, loop, m_engine.time().unscaledTime);
}

void AudioSystem::stopVoice(int voice) {
    if (voice >= 0) m_backend->stop(voice);
}

// Must be the clock startVoice() passes, since silent voices end by comparing against it.
bool AudioSystem::voicePlaying(int voice) const { return voice >= 0 && m_backend->playing(voice, m_engine.time().unscaledTime); }

void AudioSystem::setVoiceVolume(int voice, float volume) {
    if (voice >= 0) m_backend->setVolume(voice, volume);
}

void AudioSystem::setPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    m_backend->setPaused(paused);
}

void AudioSystem::setMasterVolume(float volume) {
    // NaN fails the first comparison and gives 0; 1.5 gives 1.
    m_masterVolume = volume > 0 ? (volume < 1 ? volume : 1.0f) : 0.0f;
    m_backend->setMasterVolume(m_masterVolume);
}

void AudioSystem::prepare(const AudioClip& clip) { m_backend->prepare(clip); }

void AudioSystem::endFrame() {
    if (!m_releasePending) return;
    m_releasePending = false;
    m_backend->releaseUnused(AudioClip::namesInUse());
}

}  // namespace tumblet

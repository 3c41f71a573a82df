/*
 * Plays clips through voices of the audio system, keeping only their ids. One id belongs to the
 * main clip and is replaced on each play; one-shots gather in a list of their own. Disabling the
 * source stops both kinds.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/reflect/TypeBuilder.h"

#include <algorithm>
#include <cmath>

namespace tumblet {

void AudioSource::setVolume(float volume) {
    // NaN must be caught first, since clamp would pass it through; infinity also becomes 0, not 1.
    m_volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
    if (auto* engine = Engine::currentOrNull())
        if (auto* sys = engine->findModule<AudioSystem>()) sys->setVoiceVolume(m_voice, m_volume);
}

void AudioSource::play() {
    if (!clip || !isActiveAndEnabled()) return;
    AudioSystem& sys = AudioSystem::get();
    sys.stopVoice(m_voice);
    m_voice = sys.startVoice(*this, clip, m_volume, loop, false);
}

void AudioSource::stop() {
    auto* engine = Engine::currentOrNull();
    auto* sys = engine ? engine->findModule<AudioSystem>() : nullptr;
    if (sys) {
        sys->stopVoice(m_voice);
        for (int v : m_oneShots) sys->stopVoice(v);
    }
    // Negative ids are ignored by the audio system, so a second stop does nothing.
    m_voice = -1;
    m_oneShots.clear();
}

bool AudioSource::isPlaying() const {
    auto* engine = Engine::currentOrNull();
    auto* sys = engine ? engine->findModule<AudioSystem>() : nullptr;
    return sys && sys->voicePlaying(m_voice);
}

void AudioSource::playOneShot(const AudioClip& other, float volumeScale) {
    if (!other || !isActiveAndEnabled()) return;
    AudioSystem& sys = AudioSystem::get();
    // Finished one-shots are dropped here, so the list does not grow with every sound ever played.
    std::erase_if(m_oneShots, [&](int v) { return !sys.voicePlaying(v); });
    // The product is clamped, not the scale: 0.5 × 3 plays at 1.
    const int voice = sys.startVoice(*this, other, std::clamp(m_volume * volumeScale, 0.0f, 1.0f), false, true);
    if (voice >= 0) m_oneShots.push_back(voice);
}

void AudioSource::onEnable() {
    // Decoding now spares a later play() the delay.
    if (clip) AudioSystem::get().prepare(clip);
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

TUMBLET_REFLECT(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.property(
        "volume", [](const AudioSource& s) { return s.volume(); }, [](AudioSource& s, float v) { s.setVolume(v); });
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.method("play", &AudioSource::play);
    t.method("stop", &AudioSource::stop);
}

}  // namespace tumblet

#pragma once
// A sound emitter on a scene object: plays its clip on play(), optionally looping, at its volume.
// Sounds are not placed in space (a 2D game: every source is heard alike). Deactivating or
// destroying the object stops what the source is playing.
//
// Scene fields: "clip" (see AudioClip), "volume" (0..1, default 1), "loop" (default false),
// "playOnAwake" (default false: a source plays only when asked, unless the scene says otherwise).
// Methods callable by name (UI bindings): "play", "stop".

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/reflect/Reflect.h"

#include <vector>

namespace tumblet {

class AudioSource : public Component {
    TUMBLET_COMPONENT(AudioSource)

    AudioClip clip;
    bool loop = false;
    /// Plays the clip each time the source becomes enabled and active (scene load included).
    bool playOnAwake = false;

    float volume() const { return m_volume; }
    /// Clamped to 0..1; applies at once to what is playing.
    void setVolume(float volume);

    /// Plays `clip` from its start, ending what play() started before. Without a clip, or while the
    /// source is inactive or disabled, nothing happens.
    void play();
    /// Stops everything this source is playing (one-shots included).
    void stop();
    /// Whether the clip started by play() still sounds (headless: for the clip's length, in real
    /// time; a loop until stopped). One-shots do not count.
    bool isPlaying() const;
    /// Plays `other` once at volume × `volumeScale`, on top of whatever the source plays.
    void playOneShot(const AudioClip& other, float volumeScale = 1);

    void onEnable() override;
    void onDisable() override;

private:
    float m_volume = 1;
    int m_voice = -1;
    std::vector<int> m_oneShots;
};

}  // namespace tumblet

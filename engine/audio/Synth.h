#pragma once
// Clips built from a line of text instead of a file: a plain tone ("tone:440:0.12", frequency in Hz
// and length in seconds) or one of the game's named effects ("sfx:smash"). The same code writes the
// shipped files in assets/sounds (tumblet-makesounds), so a generated clip and its file sound alike.

#include "engine/audio/Wav.h"

#include <string>
#include <string_view>
#include <vector>

namespace tumblet::audio {

/// Sample rate of generated clips; the mixer converts to the device's rate.
inline constexpr int kSynthRate = 22050;

/// Whether `name` is a generator text (starts with "tone:" or "sfx:") rather than a file name.
bool isGeneratedName(std::string_view name);
/// The names after "sfx:": place, smash, powerup, gameover, congrats, click, jump, swing, hit, hurt,
/// pickup, checkpoint, door, follower, join, note, defeat, respawn.
const std::vector<std::string>& effectNames();
/// Builds the clip; throws std::invalid_argument saying what is wrong with the text.
PcmClip synthesize(std::string_view name, int sampleRate = kSynthRate);
/// The clip's length in seconds, without building it; throws like synthesize.
double generatedLength(std::string_view name);

}  // namespace tumblet::audio

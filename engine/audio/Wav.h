#pragma once
// Mono sample buffers and the WAV and Ogg containers: encoding generated clips as 16-bit PCM WAV
// (for the mixer and for the files in assets/sounds), and reading a file's length without decoding
// it (headless runs know how long a clip plays without an audio device).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tumblet::audio {

/// Mono samples in -1..1 at `sampleRate`.
struct PcmClip {
    int sampleRate = 22050;
    std::vector<float> samples;
    double seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

/// What a file's header says about its sound.
struct SoundInfo {
    int channels = 0;
    int sampleRate = 0;
    std::uint64_t frames = 0;  // samples per channel
    double seconds = 0;
};

/// A malformed or unsupported sound file.
class SoundFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The clip as a 16-bit mono PCM WAV file (samples outside -1..1 are clamped).
std::string encodeWav(const PcmClip& clip);
/// Header facts of a RIFF/WAVE file (PCM or float); throws SoundFormatError.
SoundInfo readWavInfo(std::string_view bytes);
/// The samples of a 16-bit PCM WAV file (channels averaged); throws SoundFormatError.
PcmClip decodeWav(std::string_view bytes);
/// Header facts of an Ogg Vorbis file (rate from the first packet, length from the last page);
/// throws SoundFormatError.
SoundInfo readOggInfo(std::string_view bytes);

}  // namespace tumblet::audio

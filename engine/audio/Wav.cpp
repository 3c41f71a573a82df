/*
 * Reads and writes sound containers held entirely in memory as byte strings. Both WAV readers go
 * through one chunk walk that validates the header and yields the position and size of the sample
 * data; one then derives a length from it, the other converts the samples to mono floats. The
 * encoder writes a fixed 44-byte header followed by the samples. Ogg input is never decoded: its
 * length comes from fields in the first and last pages. Malformed input ends in a
 * SoundFormatError.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tumblet::audio {
namespace {

// Goes through unsigned char because plain char may be signed, and a byte such as 0xFF would then
// smear ones over the higher bytes. The index is not checked here, so callers must know that four
// bytes exist.
std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

struct WavLayout {
    int format = 0;  // 1 PCM, 3 float
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    std::size_t dataAt = 0;
    std::size_t dataSize = 0;
};

// Walks the chunks from byte 12 and stops at the data chunk, so a format chunk placed after the
// data is not found and the file is rejected.
WavLayout parseWav(std::string_view b) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") throw SoundFormatError("not a RIFF/WAVE file");
    WavLayout w;
    bool haveFormat = false, haveData = false;
    std::size_t at = 12;
    while (at + 8 <= b.size() && !haveData) {
        const std::string_view id = b.substr(at, 4);
        const std::size_t size = u32(b, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) throw SoundFormatError("truncated format chunk");
            w.format = u16(b, body);
            w.channels = u16(b, body + 2);
            w.sampleRate = static_cast<int>(u32(b, body + 4));
            w.bits = u16(b, body + 14);
            if (w.format == 0xFFFE && size >= 26) w.format = u16(b, body + 24);  // extensible
            haveFormat = true;
        } else if (id == "data") {
            w.dataAt = body;
            // The declared size may run past the end of the bytes, so it is cut to what is really
            // there.
            w.dataSize = std::min(size, b.size() - body);
            haveData = true;
        }
        // Chunks are padded to an even length: a 5-byte chunk moves the walk on by 6 bytes after
        // its header.
        at = body + size + (size & 1);
    }
    if (!haveFormat) throw SoundFormatError("no format chunk");
    if (!haveData) throw SoundFormatError("no data chunk");
    if (w.format != 1 && w.format != 3) throw SoundFormatError("unsupported encoding " + std::to_string(w.format));
    // These limits also keep the later divisions sound: channels, sample rate and bits / 8 are all
    // at least 1.
    if (w.channels < 1 || w.channels > 8 || w.sampleRate < 1000 || w.sampleRate > 384000 ||
        (w.bits != 8 && w.bits != 16 && w.bits != 24 && w.bits != 32))
        throw SoundFormatError("unsupported format");
    return w;
}

}  // namespace

std::string encodeWav(const PcmClip& clip) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36. 100 samples give 200 data
    // bytes, a RIFF size of 236 and a file of 244 bytes.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<std::uint32_t>(clip.sampleRate));
    put32(out, static_cast<std::uint32_t>(clip.sampleRate * 2));
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (float s : clip.samples) {
        // NaN would pass through clamp unchanged and has no defined rounding, so every non-finite
        // sample becomes silence, infinities included.
        const float c = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    return out;
}

SoundInfo readWavInfo(std::string_view bytes) {
    const WavLayout w = parseWav(bytes);
    SoundInfo info;
    info.channels = w.channels;
    info.sampleRate = w.sampleRate;
    // 16-bit stereo takes 4 bytes a frame, so 44100 data bytes are 11025 frames, or 0.5 s at 22050
    // Hz.
    info.frames = w.dataSize / (static_cast<std::size_t>(w.channels) * (w.bits / 8));
    info.seconds = static_cast<double>(info.frames) / w.sampleRate;
    return info;
}

PcmClip decodeWav(std::string_view bytes) {
    const WavLayout w = parseWav(bytes);
    if (w.format != 1 || w.bits != 16) throw SoundFormatError("only 16-bit PCM can be decoded");
    PcmClip clip;
    clip.sampleRate = w.sampleRate;
    // Rounds down, so an incomplete last frame is dropped.
    const std::size_t frames = w.dataSize / (2 * static_cast<std::size_t>(w.channels));
    clip.samples.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < w.channels; ++c)
            sum += static_cast<std::int16_t>(u16(bytes, w.dataAt + (f * w.channels + c) * 2)) / 32767.0f;
        clip.samples[f] = sum / w.channels;
    }
    return clip;
}

SoundInfo readOggInfo(std::string_view b) {
    // First page: the Vorbis identification packet ("\x01vorbis", version, channels, rate).
    if (b.size() < 28 || b.substr(0, 4) != "OggS") throw SoundFormatError("not an Ogg file");
    const std::size_t segments = static_cast<unsigned char>(b[26]);
    // The page header is 27 bytes plus a table with one byte per segment; with one segment the
    // packet starts at byte 28.
    const std::size_t packet = 27 + segments;
    if (b.size() < packet + 16 || b.substr(packet, 7) != std::string_view("\x01vorbis", 7))
        throw SoundFormatError("not an Ogg Vorbis file");
    SoundInfo info;
    info.channels = static_cast<unsigned char>(b[packet + 11]);
    info.sampleRate = static_cast<int>(u32(b, packet + 12));
    if (info.channels < 1 || info.sampleRate < 1000) throw SoundFormatError("bad Vorbis header");
    // Last page: its granule position is the number of samples per channel.
    for (std::size_t at = b.size() >= 27 ? b.size() - 27 : 0;; --at) {
        // Bit 4 of the flags marks the end of the stream. Searching backwards from the last place
        // a whole page header fits keeps the reads up to at + 13 in range.
        if (b.compare(at, 4, "OggS") == 0 && (static_cast<unsigned char>(b[at + 5]) & 4)) {
            const std::uint64_t granule = u32(b, at + 6) | static_cast<std::uint64_t>(u32(b, at + 10)) << 32;
            info.frames = granule;
            info.seconds = static_cast<double>(granule) / info.sampleRate;
            return info;
        }
        // The index is unsigned, so it must stop here before the decrement wraps it round.
        if (at == 0) break;
    }
    throw SoundFormatError("no last Ogg page");
}

}  // namespace tumblet::audio

// The sound generator and the WAV/Ogg readers: every effect is short, below full scale and starts
// and ends silently; the shipped files in assets/sounds are what the generator makes; malformed
// files are refused.

#include "engine/assets/Assets.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using ::testing::HasSubstr;

namespace tumblet::test {
namespace {

// Largest absolute sample in the half-open range [from, to), so negative swings count too. `to` is
// capped at the clip's size, and an empty range gives 0.
float peakOf(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

TEST(SoundEffects, AreShortBelowFullScaleAndStartAndEndInSilence) {
    for (const std::string& name : audio::effectNames()) {
        SCOPED_TRACE(name);
        const audio::PcmClip c = audio::synthesize("sfx:" + name);
        ASSERT_FALSE(c.samples.empty());
        EXPECT_LE(c.seconds(), 1.1);
        const float peak = peakOf(c.samples, 0, c.samples.size());
        EXPECT_GT(peak, 0.3f) << "audible";
        EXPECT_LE(peak, 0.8f) << "headroom for a few sounds at once";
        EXPECT_LT(std::fabs(c.samples.front()), 1e-3f) << "no click at the start";
        // Looks at the last ten samples rather than the last one alone, since a single sample of a
        // loud wave can happen to lie near zero.
        EXPECT_LT(peakOf(c.samples, c.samples.size() - 10, c.samples.size()), 0.02f) << "no click at the end";
        // The length given without the samples must match the generated clip exactly, so both
        // sides have to round to whole samples in the same way.
        EXPECT_DOUBLE_EQ(audio::generatedLength("sfx:" + name), c.seconds());
    }
    const audio::PcmClip tone = audio::synthesize("tone:440:0.12");
    // A clip holds a whole number of samples, so its length may miss the requested one by up to
    // one sample period.
    EXPECT_NEAR(tone.seconds(), 0.12, 1.0 / audio::kSynthRate);
    EXPECT_NEAR(peakOf(tone.samples, 0, tone.samples.size()), 0.5f, 0.01f);
    EXPECT_DOUBLE_EQ(audio::generatedLength("tone:440:0.12"), tone.seconds());
}

TEST(SoundEffects, ShippedFilesAreWhatTheGeneratorMakes) {
    // If this fails, the generator changed: run tools/assets/make-sounds.sh and commit the files.
    for (const std::string& name : audio::effectNames()) {
        SCOPED_TRACE(name);
        const auto bytes = Assets::tryReadText("sounds/" + name + ".wav");
        // Fatal, because the bytes are dereferenced right below.
        ASSERT_TRUE(bytes.has_value());
        EXPECT_LT(bytes->size(), 50u * 1024) << "sound files stay small";
        const audio::PcmClip shipped = audio::decodeWav(*bytes);
        const audio::PcmClip made = audio::synthesize("sfx:" + name);
        ASSERT_EQ(shipped.sampleRate, made.sampleRate);
        // The loop below indexes both clips by the same `i`, so the test must stop here if the
        // sizes differ.
        ASSERT_EQ(shipped.samples.size(), made.samples.size());
        float diff = 0;
        for (std::size_t i = 0; i < made.samples.size(); ++i)
            diff = std::max(diff, std::fabs(shipped.samples[i] - made.samples[i]));
        // The shipped samples went through 16-bit storage, so they are not bit-equal to the
        // generated floats. Three 16-bit steps, about 0.00009, are allowed.
        EXPECT_LT(diff, 3.0f / 32767);
    }
}

TEST(WavFiles, RoundTripAndLength) {
    audio::PcmClip c;
    c.sampleRate = 8000;
    // 1.5 and -2.0 lie outside full scale to exercise the clamping. Eight samples at 8000 Hz last
    // 0.001 s.
    c.samples = {0.0f, 0.5f, -0.5f, 1.5f, -2.0f, 0.25f, 0.0f, 0.0f};
    const std::string wav = audio::encodeWav(c);
    // A 44-byte header plus 8 mono samples of 2 bytes each.
    EXPECT_EQ(wav.size(), 44u + 16u);
    const audio::SoundInfo info = audio::readWavInfo(wav);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_EQ(info.frames, 8u);
    EXPECT_DOUBLE_EQ(info.seconds, 0.001);
    const audio::PcmClip back = audio::decodeWav(wav);
    ASSERT_EQ(back.samples.size(), 8u);
    // One 16-bit step is about 0.00003, so the tolerance covers the rounding of the round trip.
    EXPECT_NEAR(back.samples[1], 0.5f, 1e-4f);
    EXPECT_EQ(back.samples[3], 1.0f) << "clamped";
    EXPECT_EQ(back.samples[4], -1.0f) << "clamped";
}

struct BadFileCase {
    const char* name;
    std::string bytes;
    const char* message;
};

// Starts from a valid file of 100 samples and applies one edit, so each case is broken in a single
// known place.
std::string wavWith(const std::function<void(std::string&)>& edit) {
    audio::PcmClip c;
    c.samples.assign(100, 0.1f);
    std::string w = audio::encodeWav(c);
    edit(w);
    return w;
}

TEST(WavFiles, MalformedFilesAreRefusedWithAReason) {
    // In the 44-byte header the format chunk's size is at byte 16, the encoding at 20, the channel
    // count at 22 and the data chunk at 36. Cutting to 36 bytes drops the whole data chunk;
    // cutting to 24 leaves 4 of the 16 format bytes. The 0xFF size points far beyond the file's
    // end, so the reader must stop there instead of following it.
    const BadFileCase cases[] = {
        {"empty", "", "not a RIFF/WAVE file"},
        {"wrong magic", wavWith([](std::string& w) { w[0] = 'X'; }), "not a RIFF/WAVE file"},
        {"no data chunk", wavWith([](std::string& w) { w.resize(36); }), "no data chunk"},
        {"format chunk cut short", wavWith([](std::string& w) { w.resize(24); }), "truncated format chunk"},
        {"compressed", wavWith([](std::string& w) { w[20] = 2; }), "unsupported encoding 2"},
        {"zero channels", wavWith([](std::string& w) { w[22] = 0; }), "unsupported format"},
        {"huge chunk size", wavWith([](std::string& w) { std::memset(&w[16], 0xFF, 4); }), "no data chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            audio::readWavInfo(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const audio::SoundFormatError& e) { EXPECT_THAT(e.what(), HasSubstr(c.message)); }
    }
}

/// One Ogg page with the given flags, granule position and payload (one segment).
std::string oggPage(unsigned char flags, std::uint64_t granule, const std::string& payload) {
    // The single segment's size must fit one byte and stay below 255, since in Ogg a 255 means
    // that the packet goes on in the next segment.
    std::string p = "OggS";
    p += '\0';
    p += static_cast<char>(flags);
    // Little-endian, lowest byte first: 22050 is 0x5622 and gives 0x22, 0x56 and six zero bytes.
    for (int i = 0; i < 8; ++i) p += static_cast<char>((granule >> (8 * i)) & 0xFF);
    p += std::string(12, '\0');  // serial, sequence, checksum
    p += '\1';
    p += static_cast<char>(payload.size());
    return p + payload;
}

TEST(OggFiles, LengthComesFromTheLastPage) {
    std::string ident("\x01vorbis", 7);
    ident += std::string(4, '\0');                // version
    ident += '\2';                                // channels
    // The explicit length keeps the two zero bytes, which would otherwise end the literal. Read
    // little-endian, the bytes are 0xAC44 = 44100.
    ident += std::string("\x44\xAC\x00\x00", 4);  // 44100 Hz
    ident += std::string(16, '\0');
    // Flag 2 marks the first page and flag 4 the last. The last granule position gives 66150 /
    // 44100 = 1.5 s; the middle page would give 0.5 s.
    const std::string file = oggPage(2, 0, ident) + oggPage(0, 22050, "audio") + oggPage(4, 66150, "end");
    const audio::SoundInfo info = audio::readOggInfo(file);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_DOUBLE_EQ(info.seconds, 1.5);
    EXPECT_THROW(audio::readOggInfo(oggPage(2, 0, ident)), audio::SoundFormatError) << "no last page";
    // The page itself is well formed; only the codec name in its payload is wrong.
    EXPECT_THROW(audio::readOggInfo(oggPage(2, 0, "\x01opus...........................")), audio::SoundFormatError);
    EXPECT_THROW(audio::readOggInfo("RIFF"), audio::SoundFormatError);
}

}  // namespace
}  // namespace tumblet::test

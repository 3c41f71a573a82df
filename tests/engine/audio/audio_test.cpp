// Audio sources in scenes: fields, the play log, headless play time, stopping, playOnAwake, and the
// clip errors that fail a scene load. Also the SDL mixer with the dummy driver and a missing device.

#include "tests/support/EngineTest.h"

#include "engine/assets/Dump.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace tumblet::test {
namespace {

// Shared setup for the audio tests. loadSpeaker sets `source` and framesUntilSilent reads it, so a
// test must load a speaker before it counts frames; tests that write their own scenes leave
// `source` null. The scene owns the component, so the pointer is good only while that scene stays
// loaded.
class AudioTest : public EngineTest {
protected:
    /// A scene with one object "Speaker" holding an AudioSource with the given fields.
    void loadSpeaker(const std::string& fields) {
        // `fields` is pasted as raw JSON after the comma that follows "type", so it must hold at
        // least one complete member and no trailing comma.
        writeAsset("scenes/s.json",
                   R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource", )" + fields + "}]}]}");
        engine->loadSceneNow("s");
        source = engine->find("Speaker")->getComponent<AudioSource>();
        ASSERT_NE(source, nullptr);
    }
    /// Frames of 0.02 s until the source stops playing; -1 if it still plays after `limit`.
    int framesUntilSilent(int limit = 200) {
        // The count starts at 1 and the check comes after the frame, so the result is the number
        // of frames run: a 0.1 s clip gives 5. The default limit of 200 frames is 4 s, well beyond
        // the longest clip that is expected to end here.
        for (int i = 1; i <= limit; ++i) {
            engine->frame(0.02);
            if (!source->isPlaying()) return i;
        }
        return -1;
    }
    AudioSource* source = nullptr;
};

TEST_F(AudioTest, SceneFieldsLoadAndAppearInTheDump) {
    // The sound is generated and written before the scene loads, because a clip whose file is
    // missing fails the load.
    writeAsset("sounds/pop.wav", audio::encodeWav(audio::synthesize("sfx:place")));
    loadSpeaker(R"("clip": "sounds/pop.wav", "volume": 3, "loop": true)");
    EXPECT_EQ(source->clip.name(), "sounds/pop.wav");
    EXPECT_NEAR(source->clip.length(), 0.12, 1e-3);
    EXPECT_EQ(source->volume(), 1.0f) << "volume is clamped to 0..1";
    const auto dump = SceneDump::dump(*engine).dump();
    EXPECT_THAT(dump, HasSubstr(R"("clip":"sounds/pop.wav")"));
    EXPECT_THAT(dump, HasSubstr(R"("playOnAwake":false)"));
    EXPECT_THAT(AudioSystem::playLog(), ::testing::IsEmpty()) << "nothing plays unless asked";
}

TEST_F(AudioTest, PlaysAreLoggedWithObjectClipAndFrame) {
    loadSpeaker(R"("clip": "sfx:smash")");
    // These three frames put the next three plays at frame 3; the two frames further down put the
    // last play at frame 5.
    frames(3);
    source->play();
    callMethod(*source, "play");  // as a UI button does
    // A one-shot is logged under the clip passed in, not the source's own clip, and sets the
    // record's last field to true.
    source->playOneShot(AudioClip::named("sfx:click"), 0.5f);
    frames(2);
    source->play();
    // Records are compared in call order. The two plays of the same clip in frame 3 are both kept,
    // so the log does not merge repeats.
    EXPECT_THAT(AudioSystem::playLog(),
                ElementsAre(PlayRecord{"Speaker", "sfx:smash", 3, false}, PlayRecord{"Speaker", "sfx:smash", 3, false},
                            PlayRecord{"Speaker", "sfx:click", 3, true}, PlayRecord{"Speaker", "sfx:smash", 5, false}));
}

struct PlayTimeCase {
    const char* name;
    const char* clip;
    bool loop;
    float timeScale;
    int expectedFrames;  // frames of 0.02 s until isPlaying turns false; -1: still playing
};

class PlayTimeTable : public AudioTest, public ::testing::WithParamInterface<PlayTimeCase> {};

TEST_P(PlayTimeTable, HeadlessPlayLastsTheClipsLengthInRealTime) {
    const PlayTimeCase& c = GetParam();
    // Builds the two members that loadSpeaker expects; the first row becomes "clip":
    // "tone:440:0.1", "loop": false.
    loadSpeaker(std::string(R"("clip": ")") + c.clip + R"(", "loop": )" + (c.loop ? "true" : "false"));
    // Set before play() so that the whole clip runs under this scale. With scale 0 game time
    // stands still, yet the clip must still end after 5 frames, which shows that play time follows
    // the real frame time.
    Time::setTimeScale(c.timeScale);
    source->play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(framesUntilSilent(), c.expectedFrames);
}

// Expected counts are clip length over frame length: 0.1 / 0.02 = 5, and 50 frames for the 1 s
// effect. The looping row gets -1 by using up all 200 frames. Row names become part of the test
// names, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Headless, PlayTimeTable,
                         ::testing::Values(PlayTimeCase{"tone_0_1_s", "tone:440:0.1", false, 1, 5},
                                           PlayTimeCase{"unaffected_by_pause", "tone:440:0.1", false, 0, 5},
                                           PlayTimeCase{"effect_length", "sfx:congrats", false, 1, 50},
                                           PlayTimeCase{"loop_until_stopped", "tone:440:0.1", true, 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, StopDeactivationAndPlayOnAwake) {
    loadSpeaker(R"("clip": "tone:220:0.5", "loop": true, "playOnAwake": true)");
    EXPECT_TRUE(source->isPlaying()) << "plays as the scene loads";
    source->stop();
    EXPECT_FALSE(source->isPlaying());

    source->play();
    source->gameObject().setActive(false);
    EXPECT_FALSE(source->isPlaying()) << "deactivating the object stops its sound";
    source->play();
    EXPECT_FALSE(source->isPlaying()) << "an inactive source does not play";
    source->gameObject().setActive(true);
    EXPECT_TRUE(source->isPlaying()) << "playOnAwake plays again when enabled";
    // The three records are the play on scene load, the play after stop() and the replay on
    // activation. The play() call on the inactive object leaves no record.
    EXPECT_EQ(AudioSystem::playLog().size(), 3u);

    // The source is still looping from the reactivation, so it is stopped first; the play() that
    // follows then has only an empty clip to work with.
    source->clip = AudioClip();
    source->stop();
    source->play();
    EXPECT_FALSE(source->isPlaying()) << "no clip, no sound";
}

struct BadClipCase {
    const char* name;
    // Pasted into the scene unquoted, so text values carry their own quotes and the last row can
    // pass the bare number 42.
    const char* value;      // the scene-file value of "clip"
    const char* mentioned;  // text the error must contain
};

class BadClipTable : public AudioTest, public ::testing::WithParamInterface<BadClipCase> {};

TEST_P(BadClipTable, FailsTheSceneLoadNamingTheClipAndThePlace) {
    // The name has an accepted extension but the content is not a sound, so the "not_a_sound" row
    // gets past the extension check and fails on the content.
    writeAsset("sounds/notes.wav", "these are not samples");
    // The faulty component sits on the second object, so the expected path
    // /objects/1/components/0/clip has a non-zero index to get right. The scene file also serves
    // as the existing file with a wrong extension in one row.
    writeAsset("scenes/bad.json",
               std::string(R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "AudioSource", "clip": )") +
                   GetParam().value + "}]}]}");
    try {
        engine->loadSceneNow("bad");
        FAIL() << "the scene loaded";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("bad.json: /objects/1/components/0/clip: "));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().mentioned));
    }
    EXPECT_EQ(engine->find("B"), nullptr) << "nothing of a failed scene is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Clips, BadClipTable,
    ::testing::Values(BadClipCase{"missing_file", R"("sounds/missing.wav")", R"("sounds/missing.wav": no such file)"},
                      BadClipCase{"not_a_sound", R"("sounds/notes.wav")", "not a RIFF/WAVE file"},
                      BadClipCase{"unknown_extension", R"("scenes/bad.json")", "expected a .wav or .ogg file"},
                      BadClipCase{"outside_assets", R"("../secret.wav")", "not a name inside the assets folder"},
                      BadClipCase{"bad_tone", R"("tone:loud:1")", "the frequency is not a number"},
                      BadClipCase{"inaudible_tone", R"("tone:5:1")", "frequency outside"},
                      BadClipCase{"unknown_effect", R"("sfx:boom")", "unknown effect (known: place, smash"},
                      BadClipCase{"not_text", "42", "expected an audio clip name"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the SDL mixer ---------------------------------------------------------------------------------

/// Sets an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied into a string, because a later setenv may overwrite or free the
        // text that getenv points to.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed rather than set to empty text, since the
        // two are different states for whoever reads it.
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(AudioTest, MixerPlaysFilesAndGeneratedClipsOnTheDummyDevice) {
    // Must come before openDevice(), because SDL reads this variable when its audio starts. The
    // dummy driver needs no sound hardware.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    writeAsset("sounds/chime.wav", audio::encodeWav(audio::synthesize("sfx:powerup")));
    loadSpeaker(R"("clip": "sounds/chime.wav")");
    ASSERT_TRUE(AudioSystem::openDevice());
    EXPECT_TRUE(AudioSystem::get().audible());
    EXPECT_TRUE(AudioSystem::openDevice()) << "a second call keeps the open device";
    source->play();
    EXPECT_TRUE(source->isPlaying());
    source->playOneShot(AudioClip::named("tone:880:2"));
    // The clip is swapped while the first one is still playing, and the next play() must start the
    // new one.
    source->clip = AudioClip::named("sfx:gameover");
    source->play();
    EXPECT_TRUE(source->isPlaying());
    source->setVolume(0.25f);
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_THAT(Log::lines(), ::testing::IsEmpty());
    // Two plays and one one-shot. Opening the device, changing the volume and stopping add no
    // records.
    EXPECT_EQ(AudioSystem::playLog().size(), 3u);
}

TEST_F(AudioTest, DecodedClipsKeepOnlyTheSamplesTheyPlay) {
    // The mixer converts 22,050 Hz mono to the device's 44.1 kHz stereo through a buffer many
    // times the clip's size; a clip must not keep that buffer for as long as it is loaded.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    writeAsset("sounds/long.wav", audio::encodeWav(audio::synthesize("tone:330:3")));
    loadSpeaker(R"("clip": "sounds/long.wav")");
    ASSERT_TRUE(AudioSystem::openDevice());
    source->playOneShot(AudioClip::named("tone:440:2"));
    // 5 s x 44,100 x 4 = 882,000 bytes. The 3 s clip counts although it is never played here:
    // being loaded by the scene is enough for it to be decoded.
    const std::size_t played = (3 + 2) * 44100 * 4;  // seconds x frames x 16-bit stereo
    // The bounds are 873,180 and 970,200 bytes. They leave room for small differences in
    // conversion, while a kept conversion buffer would go far over the upper one. Multiplying
    // before dividing keeps the integer arithmetic exact.
    EXPECT_GE(AudioSystem::get().decodedBytes(), played * 99 / 100);
    EXPECT_LE(AudioSystem::get().decodedBytes(), played * 11 / 10);
}

// A scene's decoded sounds leave with it once the next scene has run a frame; a clip the next
// scene uses, or that something still holds, stays decoded, and a clip used again is decoded again.
TEST_F(AudioTest, DecodedClipsLeaveWithTheSceneThatUsedThem) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    writeAsset("sounds/long.wav", audio::encodeWav(audio::synthesize("tone:330:3")));
    writeAsset("sounds/held.wav", audio::encodeWav(audio::synthesize("tone:550:2")));
    // Makes one nameless object per clip, with a comma before each object except the first.
    auto sceneOf = [](std::initializer_list<const char*> clips) {
        std::string objects;
        for (const char* clip : clips)
            objects += std::string(objects.empty() ? "" : ",") + R"({"components": [{"type": "AudioSource", "clip": ")" + clip +
                       R"("}]})";
        return R"({"objects": [)" + objects + "]}";
    };
    writeAsset("scenes/a.json", sceneOf({"sounds/long.wav", "sounds/held.wav", "tone:440:1"}));
    writeAsset("scenes/b.json", sceneOf({"tone:440:1"}));
    const std::size_t second = 44100 * 4;  // frames x 16-bit stereo
    // Reads the current total on each call; 176,400 bytes make one second, so 529,200 bytes read
    // as 3.0.
    auto decodedSeconds = [&] { return static_cast<double>(AudioSystem::get().decodedBytes()) / second; };

    engine->loadSceneNow("a");
    ASSERT_TRUE(AudioSystem::openDevice());
    frames(1);
    EXPECT_NEAR(decodedSeconds(), 3 + 2 + 1, 0.1);
    // This handle lives to the end of the test, so it keeps the 2 s clip decoded while scene b,
    // which does not use it, is loaded.
    const AudioClip held = AudioClip::named("sounds/held.wav");  // a script's field, say
    engine->loadSceneNow("b");
    frames(1);
    EXPECT_NEAR(decodedSeconds(), 2 + 1, 0.1) << "the long clip is freed; the held one and b's tone stay";
    engine->loadSceneNow("a");
    frames(1);
    // The total is 6 s and not 8: the held clip is shared with the reloaded scene rather than
    // decoded a second time.
    EXPECT_NEAR(decodedSeconds(), 3 + 2 + 1, 0.1) << "decoded again";
    EXPECT_THAT(Log::lines(), ::testing::IsEmpty());
}

TEST_F(AudioTest, WithoutADeviceOneLineIsLoggedAndTheGamePlaysSilently) {
    // SDL knows no driver by this name, so opening the device fails on any machine.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    loadSpeaker(R"("clip": "tone:440:0.1")");
    EXPECT_FALSE(AudioSystem::openDevice());
    // A second failed attempt must return false again without adding a second log line.
    EXPECT_FALSE(AudioSystem::openDevice());
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_THAT(Log::lines().at(0), HasSubstr("no sound device"));
    source->play();
    // 0.1 s / 0.02 s = 5 frames, the same as in the headless table: a failed device does not
    // change the timing or the play log.
    EXPECT_EQ(framesUntilSilent(), 5) << "plays silently for the clip's length";
    EXPECT_EQ(AudioSystem::playLog().size(), 1u);
}

}  // namespace
}  // namespace tumblet::test

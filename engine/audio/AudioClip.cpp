/*
 * Turns a clip name into shared, read-only clip data, checking the name as it goes. A lookup first
 * tries a cache kept for the whole process; on a miss the length comes from the generator text or
 * from the sound file's bytes, and the result is stored for the next caller. Scene fields load
 * through the same lookup. The cache itself holds one reference to each entry, and the in-use
 * query relies on that.
 */
#include "engine/audio/AudioClip.h"

#include "engine/assets/Assets.h"
#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

namespace tumblet {

struct AudioClip::Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Data>> clips;  // by assets folder and name
};

AudioClip::Cache& AudioClip::cache() {
    // A clip already read is not read again: templates copied while playing name the same clips.
    static Cache c;
    // The static's initializer registers the clearing callback once. Clips still held keep their
    // data after a clear, through their own shared pointers.
    static const bool forgetOnReload = (Assets::addCache([] {
                                            std::lock_guard l(c.mutex);
                                            c.clips.clear();
                                        }),
                                        true);
    (void)forgetOnReload;
    return c;
}

std::set<std::string> AudioClip::namesInUse() {
    Cache& c = cache();
    std::set<std::string> names;
    std::lock_guard lock(c.mutex);
    // A count of 1 is the cache's own reference; one clip held elsewhere makes it 2.
    for (const auto& [key, data] : c.clips)
        if (data.use_count() > 1) names.insert(data->name);
    return names;
}

AudioClip AudioClip::named(const std::string& name) {
    Cache& c = cache();
    auto& g_clipsMutex = c.mutex;
    auto& g_clips = c.clips;
    // The zero character keeps folder and name from running together: "/a" with "bc" and "/ab"
    // with "c" give different keys.
    const std::string key = Assets::root().native() + '\0' + name;
    {
        std::lock_guard lock(g_clipsMutex);
        if (auto it = g_clips.find(key); it != g_clips.end()) {
            AudioClip clip;
            clip.m_data = it->second;
            return clip;
        }
    }
    // Every failure below throws before the store, so a bad name is never cached and is checked
    // again next time.
    auto data = std::make_shared<Data>();
    data->name = name;
    if (audio::isGeneratedName(name)) {
        try {
            data->length = audio::generatedLength(name);
        } catch (const std::invalid_argument& e) { throw LoadError(std::string("audio clip ") + e.what()); }
        data->generated = true;
    } else {
        if (!Assets::isSafeName(name)) throw LoadError("audio clip \"" + name + "\": not a name inside the assets folder");
        const auto bytes = Assets::tryReadText(name);
        if (!bytes) throw LoadError("audio clip \"" + name + "\": no such file in the assets folder");
        // Only all-lower or all-upper endings pass: "a.Wav" is refused.
        const bool ogg = name.ends_with(".ogg") || name.ends_with(".OGG");
        const bool wav = name.ends_with(".wav") || name.ends_with(".WAV");
        if (!ogg && !wav) throw LoadError("audio clip \"" + name + "\": expected a .wav or .ogg file");
        try {
            data->length = (ogg ? audio::readOggInfo(*bytes) : audio::readWavInfo(*bytes)).seconds;
        } catch (const audio::SoundFormatError& e) { throw LoadError("audio clip \"" + name + "\": " + e.what()); }
    }
    {
        std::lock_guard lock(g_clipsMutex);
        g_clips[key] = data;
    }
    AudioClip clip;
    clip.m_data = std::move(data);
    return clip;
}

void FieldTraits<AudioClip>::read(const nlohmann::json& j, AudioClip& v, LoadContext&) {
    if (j.is_null()) {
        v = AudioClip();
        return;
    }
    if (!j.is_string()) throwExpected("an audio clip name (text) or null", j);
    try {
        v = AudioClip::named(j.get<std::string>());
    } catch (const LoadError& e) { throw FieldError(e.what()); }
}

}  // namespace tumblet

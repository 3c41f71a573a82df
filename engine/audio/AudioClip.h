#pragma once
// A sound asset: a WAV or Ogg file under assets/ ("sounds/smash.wav") or a generated clip
// ("tone:440:0.12", "sfx:smash"; see Synth.h). A scene field of this kind takes that text.
//
// Loading checks the clip at once, with or without an audio device: a missing file, a file that is
// not a sound, or a wrong generator text fails the scene load with an error naming the clip.
// The samples themselves are decoded only by the mixer, when a device is open.

#include "engine/reflect/FieldTraits.h"

#include <memory>
#include <set>
#include <string>

namespace tumblet {

class AudioClip {
public:
    AudioClip() = default;
    /// The clip named `name`; throws LoadError naming it when it cannot be used.
    static AudioClip named(const std::string& name);

    bool valid() const { return static_cast<bool>(m_data); }
    explicit operator bool() const { return valid(); }
    /// The scene-file text ("sounds/smash.wav"); empty for an empty clip.
    std::string name() const { return m_data ? m_data->name : std::string(); }
    /// Playing time in seconds at normal speed (0 for an empty clip).
    double length() const { return m_data ? m_data->length : 0.0; }
    /// True for "tone:..." and "sfx:..." clips.
    bool generated() const { return m_data && m_data->generated; }

    bool operator==(const AudioClip& o) const { return name() == o.name(); }

    /// The names of the clips something holds (a source, a template, a script's field), as against
    /// those only the cache of names remembers.
    static std::set<std::string> namesInUse();

private:
    struct Data {
        std::string name;
        bool generated = false;
        double length = 0;
    };
    struct Cache;
    static Cache& cache();
    std::shared_ptr<const Data> m_data;
};

template <>
struct FieldTraits<AudioClip> {
    static constexpr const char* editorType = "file";
    /// A clip name (text) or null.
    static void read(const nlohmann::json& j, AudioClip& v, LoadContext&);
    static void write(const AudioClip& v, DumpContext&, nlohmann::json& out) {
        if (!v) fieldjson::setNull(out);
        else fieldjson::setText(out, v.name());
    }
};

}  // namespace tumblet

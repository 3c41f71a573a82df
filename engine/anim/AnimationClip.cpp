/*
 * Turns clip JSON into AnimationClip objects and keeps those loaded from files in a cache shared
 * by the process. A load goes from the name check through the cache to reading, parsing and
 * fromJson, which checks the clip's length first because the times of curves and events are held
 * against it. Each curve is built key by key into parallel arrays, so key order is fixed while
 * reading. Malformed input ends in a LoadError that names the file and the JSON pointer, and the
 * clip under construction is dropped.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/anim/AnimJson.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>

namespace tumblet {

using nlohmann::json;

// These strings are also the spelling accepted in clip files, since propertyNamed compares against
// them: changing one changes the file format.
const char* animPropertyName(AnimProperty p) {
    switch (p) {
    case AnimProperty::Sprite: return "sprite";
    case AnimProperty::LocalPosition: return "localPosition";
    case AnimProperty::LocalRotation: return "localRotation";
    case AnimProperty::LocalScale: return "localScale";
    case AnimProperty::Active: return "active";
    case AnimProperty::ColliderEnabled: return "colliderEnabled";
    case AnimProperty::Color: return "color";
    }
    // Reached only by a value outside the enumerators above. With no default label, a compiler can
    // warn when a new property is left out of the switch.
    return "?";
}

namespace {

// Tries each listed property against its name, so a new one has to be added to this list and to
// the message below as well as to animPropertyName and readKeyValue. No return is needed at the
// end because fail() throws.
AnimProperty propertyNamed(const json& j, const anim::Place& at) {
    if (!j.is_string()) at.fail("expected a property name, found " + describeJson(j));
    const std::string s = j.get<std::string>();
    for (AnimProperty p : {AnimProperty::Sprite, AnimProperty::LocalPosition, AnimProperty::LocalRotation,
                           AnimProperty::LocalScale, AnimProperty::Active, AnimProperty::ColliderEnabled, AnimProperty::Color})
        if (s == animPropertyName(p)) return p;
    at.fail("unknown property \"" + s +
            "\" (known: sprite, localPosition, localRotation, localScale, active, colliderEnabled, color)");
}

// Appends exactly one entry to sprites, flags or values, whichever the property uses, so that
// entry i belongs to times[i]. The first key settles the curve's form (zOnly or dims) and later
// keys must match it.
void readKeyValue(AnimCurve& c, const json& v, const anim::Place& at, bool first) {
    anim::NoReferences noRefs;
    try {
        switch (c.property) {
        case AnimProperty::Sprite: {
            Sprite s;
            FieldTraits<Sprite>::read(v, s, noRefs);
            c.sprites.push_back(std::move(s));
            return;
        }
        case AnimProperty::Active:
        case AnimProperty::ColliderEnabled: {
            bool b = false;
            FieldTraits<bool>::read(v, b, noRefs);
            c.flags.push_back(b ? 1 : 0);
            return;
        }
        case AnimProperty::Color: {
            Color col;
            FieldTraits<Color>::read(v, col, noRefs);
            c.values.push_back({col.r, col.g, col.b, col.a});
            return;
        }
        case AnimProperty::LocalRotation:
            if (v.is_number()) {
                // Catches [0, 0, 90] followed by 90: the first key left zOnly false. The opposite
                // order is caught by the vector check further down.
                if (!first && !c.zOnly) throw FieldError("every key of a curve needs the same form");
                c.zOnly = true;
                c.values.push_back({0, 0, floatValue(v, "degrees within the range of a float"), 0});
                return;
            }
            // A rotation that is not a plain number is read as Euler angles, by the same code as
            // the vectors.
            [[fallthrough]];
        case AnimProperty::LocalPosition:
        case AnimProperty::LocalScale: {
            if (!v.is_array() || (v.size() != 2 && v.size() != 3) ||
                !std::all_of(v.begin(), v.end(), [](const json& n) { return n.is_number(); }))
                throw FieldError(c.property == AnimProperty::LocalRotation
                                     ? "expected degrees about z or Euler angles [x, y, z], found " + describeJson(v)
                                     : "expected a vector [x, y] or [x, y, z], found " + describeJson(v));
            const int dims = static_cast<int>(v.size());
            // The shared check above lets two numbers through, which suits positions and scales
            // but not Euler angles.
            if (c.property == AnimProperty::LocalRotation && dims != 3)
                throw FieldError("expected degrees about z or Euler angles [x, y, z], found " + describeJson(v));
            // zOnly is tested as well as dims because a key given as a plain number never sets
            // dims.
            if (!first && (dims != c.dims || c.zOnly)) throw FieldError("every key of a curve needs the same form");
            c.dims = dims;
            const char* what = "numbers within the range of a float";
            // A missing z is stored as 0 and dims remembers that it was missing: [1, 2] becomes
            // {1, 2, 0, 0} with dims 2.
            c.values.push_back({floatValue(v[0], what), floatValue(v[1], what), dims > 2 ? floatValue(v[2], what) : 0.0f, 0});
            return;
        }
        }
    } catch (const FieldError& e) { at.fail(e.what()); }
}

// Needs a length that has already been checked, since key times are compared with it.
AnimCurve readCurve(const json& j, const anim::Place& at, float length) {
    at.checkKeys(j, {"path", "property", "component", "interpolation", "keys"});
    AnimCurve c;
    c.place = at.pointer;
    if (j.contains("path")) c.path = at.sub("path").text(j["path"]);
    // An empty path is accepted. "Body/Arm" passes, while "/Body", "Body/" and "Body//Arm" would
    // each contain an empty name.
    if (!c.path.empty() && (c.path.front() == '/' || c.path.back() == '/' || c.path.find("//") != std::string::npos))
        at.sub("path").fail("expected names joined by \"/\", found \"" + c.path + "\"");
    if (!j.contains("property")) at.fail("a curve needs a \"property\"");
    c.property = propertyNamed(j["property"], at.sub("property"));
    if (j.contains("component")) {
        if (c.property != AnimProperty::ColliderEnabled)
            at.sub("component").fail("only \"colliderEnabled\" curves name a component");
        c.component = at.sub("component").text(j["component"]);
    }
    if (j.contains("interpolation")) {
        const std::string mode = at.sub("interpolation").text(j["interpolation"]);
        if (mode == "step") c.step = true;
        else if (mode != "linear") at.sub("interpolation").fail("expected \"linear\" or \"step\", found \"" + mode + "\"");
    }
    // These values have nothing between two keys to blend. Set after the interpolation is read, so
    // it holds even if the file says "linear".
    if (c.property == AnimProperty::Sprite || c.property == AnimProperty::Active || c.property == AnimProperty::ColliderEnabled)
        c.step = true;
    const anim::Place keysAt = at.sub("keys");
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) keysAt.fail("expected a list of one or more keys");
    const json& keys = j["keys"];
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const anim::Place k = keysAt.sub(i);
        if (!keys[i].is_object()) k.fail("expected a key {\"time\": seconds, \"value\": ...}");
        k.checkKeys(keys[i], {"time", "value"});
        if (!keys[i].contains("time")) k.fail("a key needs a \"time\"");
        if (!keys[i].contains("value")) k.fail("a key needs a \"value\"");
        const float t = k.sub("time").number(keys[i]["time"]);
        if (t < 0 || t > length) k.sub("time").fail("expected a time from 0 to the clip's length " + anim::shortFloat(length));
        // Equal times are refused too, which keeps the division below from dividing by zero.
        if (!c.times.empty() && t <= c.times.back()) k.sub("time").fail("key times must grow from key to key");
        // One entry per gap between keys, so one fewer than times: keys at 0, 0.5 and 0.75 give 2
        // and 4.
        if (!c.times.empty()) c.invSpans.push_back(1.0f / (t - c.times.back()));
        c.times.push_back(t);
        readKeyValue(c, keys[i]["value"], k.sub("value"), i == 0);
    }
    c.finish();
    return c;
}

}  // namespace

// The place is the clip's JSON pointer within the file, empty when the clip is the whole document,
// as load() passes it.
std::shared_ptr<AnimationClip> AnimationClip::fromJson(const json& j, const std::string& file, const std::string& place,
                                                       std::string name) {
    const anim::Place at{file, place};
    if (!j.is_object()) at.fail("expected a clip {\"length\": seconds, ...}");
    at.checkKeys(j, {"length", "loop", "curves", "events"});
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->file = file;
    if (!j.contains("length")) at.fail("a clip needs a \"length\" in seconds");
    clip->length = at.sub("length").number(j["length"]);
    // A clip shorter than this would make a looping state pass it more often than a frame can
    // count; a longer one would not be a clip.
    if (!(clip->length >= AnimationClip::kMinLength && clip->length <= AnimationClip::kMaxLength))
        at.sub("length").fail("the length must be " + anim::shortFloat(AnimationClip::kMinLength) + " to " +
                              anim::shortFloat(AnimationClip::kMaxLength) + " seconds, found " + anim::shortFloat(clip->length));
    if (j.contains("loop")) clip->loop = at.sub("loop").boolean(j["loop"]);
    if (j.contains("curves")) {
        const anim::Place cs = at.sub("curves");
        if (!j["curves"].is_array()) cs.fail("expected a list of curves");
        for (std::size_t i = 0; i < j["curves"].size(); ++i)
            clip->curves.push_back(readCurve(j["curves"][i], cs.sub(i), clip->length));
    }
    if (j.contains("events")) {
        const anim::Place es = at.sub("events");
        if (!j["events"].is_array()) es.fail("expected a list of events");
        for (std::size_t i = 0; i < j["events"].size(); ++i) {
            const json& e = j["events"][i];
            const anim::Place ep = es.sub(i);
            if (!e.is_object()) ep.fail("expected an event {\"time\": seconds, \"method\": name}");
            ep.checkKeys(e, {"time", "method", "argument"});
            AnimEvent ev;
            ev.place = ep.pointer;
            if (!e.contains("time")) ep.fail("an event needs a \"time\"");
            ev.time = ep.sub("time").number(e["time"]);
            if (ev.time < 0 || ev.time > clip->length)
                ep.sub("time").fail("expected a time from 0 to the clip's length " + anim::shortFloat(clip->length));
            if (!e.contains("method")) ep.fail("an event needs a \"method\"");
            ev.method = ep.sub("method").text(e["method"]);
            if (ev.method.empty()) ep.sub("method").fail("expected a method name");
            // Copied out of the document, so the argument outlives the parsed JSON. An explicit
            // null is stored as a JSON null, unlike a missing key.
            if (e.contains("argument")) ev.argument = std::make_shared<const nlohmann::json>(e["argument"]);
            clip->events.push_back(std::move(ev));
        }
        // Files may list events in any order. The stable sort keeps events of equal time in file
        // order, and each place, taken before sorting, still names the event's index in the file.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
    return clip;
}

// The mutex is not held while reading and parsing, so two threads may both miss and build the same
// clip; each gets a complete one and the later store stays cached. A failed load stores nothing,
// so the next call tries again.
std::shared_ptr<const AnimationClip> AnimationClip::load(const std::string& assetName) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const AnimationClip>> cache;
    // A static initializer runs once, so the clearing callback is registered a single time; the
    // comma expression only supplies a value. The callback needs no captures because the mutex and
    // cache are static.
    static const bool forgetOnReload = (Assets::addCache([] {
                                            std::lock_guard l(mutex);
                                            cache.clear();
                                        }),
                                        true);
    (void)forgetOnReload;
    if (!Assets::isSafeName(assetName)) throw LoadError("refused clip name \"" + assetName + "\"");
    // The root is part of the key, so the same name under another assets folder is a different
    // clip. A path cannot contain the zero character, so root and name cannot run together into
    // another pair's key.
    const std::string key = Assets::root().native() + '\0' + assetName;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    const std::string file = "assets/" + assetName;
    auto text = Assets::tryReadText(assetName);
    if (!text) throw LoadError(file + ": no such clip file");
    const json doc = SceneLoader::parseJson(*text, file);
    std::shared_ptr<const AnimationClip> clip = fromJson(doc, file, "", assetName);
    std::lock_guard lock(mutex);
    cache[key] = clip;
    return clip;
}

}  // namespace tumblet

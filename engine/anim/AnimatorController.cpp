/*
 * Turns a JSON controller document into a checked AnimatorController whose parts refer to one
 * another by index instead of by name. fromJson drives the read helpers in a fixed order:
 * parameters, states with their clips, transitions, the any-state list and the default state,
 * because later steps look up names that earlier ones stored. The helpers pass along an
 * anim::Place with the JSON position, so a fault is reported where it stands. load puts a
 * mutex-guarded cache in front of fromJson.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/AnimJson.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace tumblet {

using nlohmann::json;

const char* animParamTypeName(AnimParamType t) {
    switch (t) {
    case AnimParamType::Int: return "int";
    case AnimParamType::Float: return "float";
    case AnimParamType::Bool: return "bool";
    case AnimParamType::Trigger: return "trigger";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return "?";
}

// Most callers in this file turn the -1 into an error at the name's place; readState wants it, as
// a hit there means a duplicate name.
int AnimatorController::findState(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

namespace {

// Appends one parameter to the controller. The checks count on fail() not returning, as the lines
// after a failed test use the value as if it were good. Nothing is stored before the push at the
// end.
void readParameter(AnimatorController& c, const json& j, const anim::Place& at) {
    if (!j.is_object()) at.fail("expected a parameter {\"name\": ..., \"type\": \"int\" | \"float\" | \"bool\" | \"trigger\"}");
    at.checkKeys(j, {"name", "type", "value"});
    AnimParameter p;
    if (!j.contains("name")) at.fail("a parameter needs a \"name\"");
    p.name = at.sub("name").text(j["name"]);
    if (p.name.empty()) at.sub("name").fail("expected a parameter name");
    if (c.findParameter(p.name) >= 0) at.sub("name").fail("a second parameter named \"" + p.name + "\"");
    if (!j.contains("type")) at.fail("a parameter needs a \"type\"");
    const std::string type = at.sub("type").text(j["type"]);
    if (type == "int") p.type = AnimParamType::Int;
    else if (type == "float") p.type = AnimParamType::Float;
    else if (type == "bool") p.type = AnimParamType::Bool;
    else if (type == "trigger") p.type = AnimParamType::Trigger;
    else at.sub("type").fail("unknown parameter type \"" + type + "\" (known: int, float, bool, trigger)");
    if (j.contains("value")) {
        const anim::Place v = at.sub("value");
        const json& jv = j["value"];
        switch (p.type) {
        case AnimParamType::Int:
            // The range is tested on the double, which holds both int limits exactly, before
            // get<int> could wrap: 3000000000 is above 2147483647 and fails. is_number_integer
            // also refuses 2.0, which a condition's value accepts.
            if (!jv.is_number_integer() || jv.get<double>() < std::numeric_limits<int>::min() ||
                jv.get<double>() > std::numeric_limits<int>::max())
                v.fail("expected an integer, found " + describeJson(jv));
            p.defaultInt = jv.get<int>();
            break;
        case AnimParamType::Float: p.defaultFloat = v.number(jv); break;
        case AnimParamType::Bool: p.defaultBool = v.boolean(jv); break;
        // A trigger has no default field of its own; its start value goes to defaultBool, as for a
        // bool.
        case AnimParamType::Trigger: p.defaultBool = v.boolean(jv); break;
        }
    }
    c.parameters.push_back(std::move(p));
}

// Resolves the parameter first, because its type decides which modes fit, which mode stands in for
// a missing one, and whether a "value" is required or refused.
AnimCondition readCondition(const AnimatorController& c, const json& j, const anim::Place& at) {
    if (!j.is_object()) at.fail("expected a condition {\"parameter\": name, \"mode\": ..., \"value\": ...}");
    at.checkKeys(j, {"parameter", "mode", "value"});
    AnimCondition cond;
    if (!j.contains("parameter")) at.fail("a condition needs a \"parameter\"");
    const std::string pname = at.sub("parameter").text(j["parameter"]);
    cond.parameter = c.findParameter(pname);
    if (cond.parameter < 0) at.sub("parameter").fail("unknown parameter \"" + pname + "\"");
    const AnimParameter& p = c.parameters[cond.parameter];
    cond.type = p.type;
    std::string mode;
    if (j.contains("mode")) mode = at.sub("mode").text(j["mode"]);
    else if (p.type == AnimParamType::Bool) mode = "true";
    else if (p.type == AnimParamType::Trigger) mode = "set";
    else
        at.fail("a condition on the " + std::string(animParamTypeName(p.type)) + " parameter \"" + p.name +
                "\" needs a \"mode\" (greater, less, equals, notEqual)");
    const bool numeric = p.type == AnimParamType::Int || p.type == AnimParamType::Float;
    // Built once, on the first condition read. A name found here is known but need not fit: "set"
    // on an int passes this lookup and fails at the test below.
    static const std::map<std::string, AnimConditionMode> modes{
        {"greater", AnimConditionMode::Greater}, {"less", AnimConditionMode::Less},
        {"equals", AnimConditionMode::Equals},   {"notEqual", AnimConditionMode::NotEqual},
        {"true", AnimConditionMode::True},       {"false", AnimConditionMode::False},
        {"set", AnimConditionMode::Set}};
    auto it = modes.find(mode);
    if (it == modes.end()) at.sub("mode").fail("unknown mode \"" + mode + "\"");
    cond.mode = it->second;
    // The <= relies on the enum's order: Greater, Less, Equals and NotEqual come first, so a mode
    // inserted among them changes what numeric parameters accept.
    const bool fits = numeric ? (cond.mode <= AnimConditionMode::NotEqual)
                      : p.type == AnimParamType::Bool
                          ? (cond.mode == AnimConditionMode::True || cond.mode == AnimConditionMode::False)
                          : cond.mode == AnimConditionMode::Set;
    if (!fits) {
        const char* allowed = numeric ? "greater, less, equals, notEqual" : p.type == AnimParamType::Bool ? "true, false" : "set";
        at.sub("mode").fail("the mode \"" + mode + "\" does not fit the " + animParamTypeName(p.type) + " parameter \"" + p.name +
                            "\" (use " + allowed + ")");
    }
    if (numeric) {
        if (!j.contains("value")) at.fail("a \"" + mode + "\" condition needs a \"value\"");
        const anim::Place v = at.sub("value");
        if (p.type == AnimParamType::Int) {
            const json& jv = j["value"];
            // A whole number written as 2.0 passes, as floor leaves it unchanged; 2.5 does not.
            // The range test must precede the cast, since casting a double outside int's range is
            // undefined.
            if (!jv.is_number() || std::floor(jv.get<double>()) != jv.get<double>() ||
                jv.get<double>() < std::numeric_limits<int>::min() || jv.get<double>() > std::numeric_limits<int>::max())
                v.fail("expected an integer, found " + describeJson(jv));
            cond.intThreshold = static_cast<int>(jv.get<double>());
        } else {
            cond.threshold = v.number(j["value"]);
        }
    } else if (j.contains("value")) {
        at.sub("value").fail("a " + std::string(animParamTypeName(p.type)) + " condition takes no \"value\"");
    }
    return cond;
}

// Reads one transition of a state (from is its index) or of the any-state list (from is -1). The
// sign of from also decides the options: exitTime belongs to a state, toSelf to the any-state
// list, and the wrong one is an error. The target is looked up by name, so every state must
// already be in c.states.
AnimTransition readTransition(AnimatorController& c, int from, const json& j, const anim::Place& at) {
    if (!j.is_object()) at.fail("expected a transition {\"to\": state, ...}");
    at.checkKeys(j, {"to", "conditions", "exitTime", "toSelf"});
    AnimTransition t;
    t.from = from;
    if (!j.contains("to")) at.fail("a transition needs a \"to\" state");
    const std::string to = at.sub("to").text(j["to"]);
    t.to = c.findState(to);
    if (t.to < 0) at.sub("to").fail("unknown state \"" + to + "\"");
    if (j.contains("exitTime")) {
        if (from < 0) at.sub("exitTime").fail("an any-state transition has no exit time");
        t.hasExitTime = true;
        t.exitTime = at.sub("exitTime").number(j["exitTime"]);
        // Written as a negated >= so that a NaN, which compares false, is refused along with
        // negative numbers.
        if (!(t.exitTime >= 0)) at.sub("exitTime").fail("the exit time must be 0 or more");
    }
    if (j.contains("toSelf")) {
        if (from >= 0) at.sub("toSelf").fail("only any-state transitions take \"toSelf\"");
        t.toSelf = at.sub("toSelf").boolean(j["toSelf"]);
    }
    if (j.contains("conditions")) {
        const anim::Place cs = at.sub("conditions");
        if (!j["conditions"].is_array()) cs.fail("expected a list of conditions");
        for (std::size_t i = 0; i < j["conditions"].size(); ++i)
            t.conditions.push_back(readCondition(c, j["conditions"][i], cs.sub(i)));
    }
    // An empty "conditions" list counts the same as a missing one. As an any-state transition
    // cannot have an exit time, it needs at least one condition to get past this test.
    if (t.conditions.empty() && !t.hasExitTime)
        at.fail("a transition needs conditions or an exit time (it would fire every frame)");
    return t;
}

/// The clips of a file being read: inline clips and clip files, each read once.
struct ClipReader {
    // The reader only borrows its three references. fromJson creates it on the stack beside
    // clipsDoc, so it must not be kept beyond that call.
    AnimatorController& controller;
    const std::string& file;
    const json& clipsDoc;              // the file's "clips"
    std::map<std::string, int> index;  // clip name -> index in controller.clips

    /// The index of the clip named `clipName` (at `cp`), read on its first use.
    int clip(const std::string& clipName, const anim::Place& cp) {
        // Two states that both name "idle" get the same index, so the clip is read and stored
        // once.
        if (auto found = index.find(clipName); found != index.end()) return found->second;
        std::shared_ptr<const AnimationClip> clip;
        // The file's own clips win over a clip file of the same name; only a name missing from
        // "clips" and ending in .json is loaded from the assets.
        if (clipsDoc.contains(clipName)) {
            clip = AnimationClip::fromJson(clipsDoc[clipName], file, "/clips/" + clipName, clipName);
        } else if (clipName.ends_with(".json")) {
            // An error in the clip file is raised again through cp, so that it is reported at the
            // "clip" entry that led there.
            try {
                clip = AnimationClip::load(clipName);
            } catch (const LoadError& e) { cp.fail(e.what()); }
        } else {
            cp.fail("unknown clip \"" + clipName + "\" (neither in \"clips\" nor a clip file)");
        }
        // Stored and indexed only after a successful read, so an index found in the map is valid
        // in controller.clips.
        controller.clips.push_back(clip);
        const int i = static_cast<int>(controller.clips.size() - 1);
        index[clipName] = i;
        return i;
    }

    /// Clips that no state plays are still checked: a typo in one is a fault of the file.
    void checkUnused() const {
        // Has to run after the states are read, as index then holds the played clips. The clips
        // read here are discarded, not added to the controller: the call is made for its errors
        // alone. Unplayed keys that start with an underscore are passed over.
        for (auto it = clipsDoc.begin(); it != clipsDoc.end(); ++it)
            if (!it.key().starts_with("_") && !index.count(it.key()))
                AnimationClip::fromJson(it.value(), file, "/clips/" + it.key(), it.key());
    }
};

// A file without "parameters" is valid and leaves the list empty; a condition in it then fails on
// an unknown parameter.
void readParameters(AnimatorController& c, const json& doc, const anim::Place& root) {
    if (!doc.contains("parameters")) return;
    const anim::Place ps = root.sub("parameters");
    if (!doc["parameters"].is_array()) ps.fail("expected a list of parameters");
    for (std::size_t i = 0; i < doc["parameters"].size(); ++i) readParameter(c, doc["parameters"][i], ps.sub(i));
}

/// A state without its transitions (they are read once every state's name is known).
AnimState readState(AnimatorController& c, const json& s, const anim::Place& sp, ClipReader& clips) {
    if (!s.is_object()) sp.fail("expected a state {\"name\": ..., \"clip\": ...}");
    sp.checkKeys(s, {"name", "clip", "speed", "transitions"});
    AnimState st;
    if (!s.contains("name")) sp.fail("a state needs a \"name\"");
    st.name = sp.sub("name").text(s["name"]);
    if (st.name.empty()) sp.sub("name").fail("expected a state name");
    // Earlier states are already in c.states, so the later of two equal names is the one reported.
    if (c.findState(st.name) >= 0) sp.sub("name").fail("a second state named \"" + st.name + "\"");
    if (s.contains("speed")) {
        st.speed = sp.sub("speed").number(s["speed"]);
        // A faster state would run its time past what a double counts exactly within a session.
        if (!(st.speed >= 0 && st.speed <= AnimState::kMaxSpeed))
            sp.sub("speed").fail("the speed must be 0 to " + anim::shortFloat(AnimState::kMaxSpeed) + ", found " +
                                 anim::shortFloat(st.speed));
    }
    // A null clip counts like a missing one: st.clip keeps its -1.
    if (s.contains("clip") && !s["clip"].is_null()) {
        const anim::Place cp = sp.sub("clip");
        st.clip = clips.clip(cp.text(s["clip"]), cp);
    }
    return st;
}

// Second pass over the states. states[i] and c.states[i] are the same state, because fromJson
// appended them in file order and a fault would have ended the read. The reference st stays valid
// as c.states no longer grows.
void readTransitions(AnimatorController& c, const json& states, const anim::Place& ss) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (!states[i].contains("transitions")) continue;
        const anim::Place tp = ss.sub(i).sub("transitions");
        if (!states[i]["transitions"].is_array()) tp.fail("expected a list of transitions");
        AnimState& st = c.states[i];
        for (std::size_t k = 0; k < states[i]["transitions"].size(); ++k)
            st.transitions.push_back(readTransition(c, static_cast<int>(i), states[i]["transitions"][k], tp.sub(k)));
    }
}

/// The per-state summaries the frame's quick tests read.
void summarizeStates(AnimatorController& c) {
    // Has to run after readTransitions, or the lists would still be empty. A state with exit times
    // 1 and 0.5 and a third transition on a condition alone gets firstExitTime 0.5 and the flag
    // set. A transition with both conditions and an exit time counts under its exit time only.
    for (AnimState& st : c.states) {
        st.firstExitTime = std::numeric_limits<float>::infinity();
        for (const AnimTransition& t : st.transitions) {
            if (!t.hasExitTime) st.hasTransitionWithoutExitTime = true;
            else st.firstExitTime = std::min(st.firstExitTime, t.exitTime);
        }
    }
}

// Passes -1 as from, which makes readTransition accept "toSelf" and refuse "exitTime".
void readAnyState(AnimatorController& c, const json& doc, const anim::Place& root) {
    if (!doc.contains("anyState")) return;
    const anim::Place ap = root.sub("anyState");
    if (!doc["anyState"].is_array()) ap.fail("expected a list of transitions");
    for (std::size_t k = 0; k < doc["anyState"].size(); ++k)
        c.anyStateTransitions.push_back(readTransition(c, -1, doc["anyState"][k], ap.sub(k)));
}

// Without the key, defaultState keeps its 0, the first state, which exists because fromJson
// refuses an empty list.
void readDefaultState(AnimatorController& c, const json& doc, const anim::Place& root) {
    if (!doc.contains("defaultState")) return;
    const std::string d = root.sub("defaultState").text(doc["defaultState"]);
    c.defaultState = c.findState(d);
    if (c.defaultState < 0) root.sub("defaultState").fail("unknown state \"" + d + "\"");
}

}  // namespace

// Fills a fresh controller that the caller sees only once the whole document has passed; a fault
// on the way throws, and the half-built object is dropped.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const json& doc, const std::string& file, std::string name) {
    const anim::Place root{file, ""};
    if (!doc.is_object()) root.fail("expected a controller {\"parameters\": ..., \"states\": ...}");
    root.checkKeys(doc, {"parameters", "states", "defaultState", "anyState", "clips"});
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    c->file = file;
    readParameters(*c, doc, root);
    // The keys point at characters of names held in the parameters vector, so they are made only
    // after its last push_back: a growing vector moves its strings, and a short name stored inside
    // its string object moves too. Adding or renaming a parameter later would leave them dangling.
    for (const AnimParameter& p : c->parameters)
        c->parameterKeys.push_back({p.name.data(), static_cast<std::uint32_t>(p.name.size()), p.type});

    const anim::Place ss = root.sub("states");
    if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty())
        ss.fail("expected a list of one or more states");
    const json& states = doc["states"];
    // A copy, or an empty object when the file has no "clips", so the reader can refer to an
    // object either way. Declared before the reader, it also outlives it.
    const json clipsDoc = doc.contains("clips") ? doc["clips"] : json::object();
    if (!clipsDoc.is_object()) root.sub("clips").fail("expected an object of clips by name");
    ClipReader clips{*c, file, clipsDoc, {}};
    // Names first, so that transitions may lead to states further down.
    for (std::size_t i = 0; i < states.size(); ++i) c->states.push_back(readState(*c, states[i], ss.sub(i), clips));
    clips.checkUnused();
    readTransitions(*c, states, ss);
    summarizeStates(*c);
    readAnyState(*c, doc, root);
    readDefaultState(*c, doc, root);
    return c;
}

// Failures throw before anything is stored, so the next call for that name reads the file afresh.
std::shared_ptr<const AnimatorController> AnimatorController::load(const std::string& assetName) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
    // The initialiser runs once, on the first call, and registers the clearing callback; the comma
    // gives the bool its value. Clearing drops only the cache's share, so a controller still held
    // elsewhere lives on.
    static const bool forgetOnReload = (Assets::addCache([] {
                                            std::lock_guard l(mutex);
                                            cache.clear();
                                        }),
                                        true);
    (void)forgetOnReload;
    if (!Assets::isSafeName(assetName)) throw LoadError("refused controller name \"" + assetName + "\"");
    // isSafeName refuses a zero byte in the name, so it can part folder from name: root "a" with
    // "b/c.json" and root "a/b" with "c.json" get different keys.
    const std::string key = Assets::root().native() + '\0' + assetName;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    const std::string file = "assets/" + assetName;
    auto text = Assets::tryReadText(assetName);
    if (!text) throw LoadError(file + ": no such controller file");
    const json doc = SceneLoader::parseJson(*text, file);
    std::shared_ptr<const AnimatorController> c = fromJson(doc, file, assetName);
    // The lock is not held while the file is read and parsed. Two threads that miss on the same
    // name may both read it; the later store replaces the earlier, and each caller still holds a
    // valid controller.
    std::lock_guard lock(mutex);
    cache[key] = c;
    return c;
}

}  // namespace tumblet

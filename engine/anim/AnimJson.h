#pragma once
// Helpers for reading controller and clip files: a place in a file (the file and a JSON pointer)
// whose failures read like the scene loader's, "assets/anim/hero.json: /states/2/clip: message".

#include "engine/core/Errors.h"
#include "engine/reflect/FieldTraits.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

namespace tumblet::anim {

/// A float as short text for messages (0.4, not 0.400000006).
inline std::string shortFloat(float v) { return jsonFloat(v).dump(); }

struct Place {
    std::string file;
    std::string pointer;

    [[noreturn]] void fail(const std::string& message) const {
        throw LoadError(file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + message);
    }
    Place sub(const std::string& key) const { return {file, pointer + "/" + key}; }
    Place sub(std::size_t index) const { return {file, pointer + "/" + std::to_string(index)}; }

    /// Fails on a key that is not in `known` (keys starting with "_" are comments).
    void checkKeys(const nlohmann::json& j, std::initializer_list<const char*> known) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key().starts_with("_")) continue;
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) sub(it.key()).fail("unknown key \"" + it.key() + "\"");
        }
    }
    std::string text(const nlohmann::json& j) const {
        if (!j.is_string()) fail("expected a text, found " + describeJson(j));
        return j.get<std::string>();
    }
    /// A number kept as a float: one beyond the range of a float (1e39) is refused, not made
    /// infinite.
    float number(const nlohmann::json& j) const {
        if (!j.is_number()) fail("expected a number, found " + describeJson(j));
        if (!fitsFloat(j.get<double>())) fail("expected a number within the range of a float, found " + describeJson(j));
        return static_cast<float>(j.get<double>());
    }
    bool boolean(const nlohmann::json& j) const {
        if (!j.is_boolean()) fail("expected true or false, found " + describeJson(j));
        return j.get<bool>();
    }
};

/// Values in controller files name no objects.
class NoReferences : public LoadContext {
public:
    GameObject& resolveObject(const std::string& path) override {
        throw FieldError("a controller file cannot refer to the object \"" + path + "\"");
    }
};

}  // namespace tumblet::anim

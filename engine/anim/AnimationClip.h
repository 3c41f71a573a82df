#pragma once
// An animation clip: a length in seconds, looping or not, key frames on properties of an object and
// of its children (by a path relative to the animated object), and events at given times that call
// a method by name on the animated object's behaviours.
//
// A clip is written in JSON, either inside a controller file ("clips": {"walk": {...}}) or as a file
// of its own under assets/ that several controllers share:
//
//   {"length": 0.4, "loop": true,
//    "curves": [{"path": "Body", "property": "sprite",
//                "keys": [{"time": 0, "value": "sprites/hero.png"}, {"time": 0.2, "value": "shape:box"}]},
//               {"property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.4, "value": [0, 1]}]}],
//    "events": [{"time": 0.4, "method": "quxiaoAtk"}, {"time": 0.1, "method": "tingdunGji", "argument": 3}]}
//
// Properties: "sprite" (a sprite name; the object's sprite renderer or UI image), "localPosition",
// "localScale" ([x, y] keeps z, or [x, y, z]), "localRotation" (degrees about z, or Euler degrees
// [x, y, z]), "active" (the object's active flag), "colliderEnabled" (the enabled flag of the
// object's first collider, or of the one of class "component"), "color" (the sprite renderer's or
// UI graphic's colour). Numbers, vectors and colours blend linearly between keys unless the curve
// says "interpolation": "step"; sprites and flags always hold a key's value until the next key.
// Before the first key a curve holds the first key's value, after the last key the last one's.
//
// Shapes are checked when the clip is read; child paths, components and methods are checked when a
// controller is bound to an object (Animator), since they depend on the object.

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tumblet {

enum class AnimProperty : std::uint8_t { Sprite, LocalPosition, LocalRotation, LocalScale, Active, ColliderEnabled, Color };

/// Key frames of one property of one object.
struct AnimCurve {
    std::string path;  ///< "" for the animated object itself, "Body/Arm" for a descendant
    AnimProperty property = AnimProperty::LocalPosition;
    std::string component;  ///< collider class for "colliderEnabled" (empty: the first collider)
    bool step = false;      ///< hold each key's value instead of blending
    int dims = 3;           ///< vectors written as [x, y] keep the target's z
    bool zOnly = false;     ///< rotation given as one number: degrees about z
    std::vector<float> times;
    std::vector<float> invSpans;               ///< 1 / (times[k + 1] - times[k]), for blending
    std::vector<std::array<float, 4>> values;  ///< numbers, vectors and colours
    std::vector<Sprite> sprites;               ///< "sprite" keys
    std::vector<char> flags;                   ///< "active" and "colliderEnabled" keys
    std::string place;                         ///< JSON place of the curve, for errors found when binding

    /// One key's span of clip time, worked out when the curve is read so that a frame samples
    /// with a few comparisons: the key is in effect in [from, to) (the first key from minus
    /// infinity, the last one to infinity); a blending span goes from `value` at `time` by
    /// `delta` (the next key's value minus this one's) over 1 / `invSpan` seconds.
    /// One cache line each, so that a frame finds a key's span with a shift.
    struct alignas(64) Span {
        float from = -std::numeric_limits<float>::infinity();
        float to = std::numeric_limits<float>::infinity();
        float time = 0;
        float invSpan = 0;
        std::array<float, 4> value{};
        std::array<float, 4> delta{};
        /// "sprite" keys: the key's picture, to tell whether a sprite shows it (the Sprite itself
        /// is sprites[k]; its asset lives as long as any copy of the curve).
        const SpriteAsset* asset = nullptr;
        bool blend = false;  ///< false: hold `value` (step curves, the last key)
    };
    std::vector<Span> spans;  ///< one per key, made by finish()

    /// Works out `spans` once the keys are read.
    void finish() {
        const std::size_t n = times.size();
        spans.assign(n, Span());
        for (std::size_t k = 0; k < n; ++k) {
            Span& s = spans[k];
            if (k > 0) s.from = times[k];
            if (k + 1 < n) s.to = times[k + 1];
            s.time = times[k];
            if (k < values.size()) s.value = values[k];
            if (k < sprites.size()) s.asset = sprites[k].asset();
            s.blend = !step && k + 1 < n && k + 1 < values.size();
            if (s.blend) {
                s.invSpan = invSpans[k];
                for (int i = 0; i < 4; ++i) s.delta[i] = values[k + 1][i] - values[k][i];
            }
        }
    }

    /// Index of the key in effect at `t` (the last key whose time is <= t; 0 before the first).
    std::size_t keyAt(float t) const {
        // Curves mostly hold a handful of keys: count the keys reached without branching (which
        // key is current differs from object to object, a branch on it is mispredicted half of
        // the time); long curves search.
        const std::size_t n = times.size();
        if (n > 16) {
            const std::size_t k = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
            return k == 0 ? 0 : k - 1;
        }
        std::size_t k = 0;
        for (std::size_t j = 1; j < n; ++j) k += times[j] <= t ? 1 : 0;
        return k;
    }
    /// keyAt(t), trying the key `hint` first (the one in effect at the last frame, mostly still
    /// in effect); `hint` must be a key's index.
    std::size_t keyAt(float t, std::size_t hint) const {
        const Span& s = spans[hint];
        return t >= s.from && t < s.to ? hint : keyAt(t);
    }
    /// The blended numeric value of key `k`'s span at `t` (`k` in effect at `t`).
    static std::array<float, 4> sample(const Span& s, float t) {
        if (!s.blend || t <= s.time) return s.value;
        const float u = (t - s.time) * s.invSpan;
        return {s.value[0] + s.delta[0] * u, s.value[1] + s.delta[1] * u, s.value[2] + s.delta[2] * u,
                s.value[3] + s.delta[3] * u};
    }
    /// The blended numeric value at `t`.
    std::array<float, 4> sample(float t) const { return sample(spans[keyAt(t)], t); }
};

struct AnimEvent {
    float time = 0;
    std::string method;
    /// The argument as written; null (or a null value) when the method is called without one. Behind
    /// a pointer so that this header needs only the forward declaration of the JSON library.
    std::shared_ptr<const nlohmann::json> argument;
    std::string place;
};

class AnimationClip {
public:
    /// Shortest and longest clip a file may give, in seconds.
    static constexpr float kMinLength = 0.001f;
    static constexpr float kMaxLength = 3600;
    std::string name;
    std::string file;  ///< "assets/anim/hero.json": the file the clip was written in, for errors
    float length = 1;
    bool loop = false;
    std::vector<AnimCurve> curves;
    std::vector<AnimEvent> events;  ///< sorted by time (stable: file order among equal times)

    /// Reads a clip from JSON at `place` of `file`; throws LoadError "<file>: <place>: <message>".
    static std::shared_ptr<AnimationClip> fromJson(const nlohmann::json& j, const std::string& file, const std::string& place,
                                                   std::string name);
    /// A clip file under assets/ ("anim/clips/walk.json"), read once per assets folder; throws LoadError.
    static std::shared_ptr<const AnimationClip> load(const std::string& assetName);
};

/// The property's name in files ("localPosition").
const char* animPropertyName(AnimProperty p);

}  // namespace tumblet

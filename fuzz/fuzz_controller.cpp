// The animation controller reader: the input is a controller file (parameters, states,
// transitions and clips inside it) read with AnimatorController::fromJson. Any input ends in a
// controller or in one LoadError naming the file and place; nothing else may escape. A controller
// that loads has only values a frame can play: finite, and clip lengths and state speeds within
// the reader's limits (so that no frame can hang on them).

#include "engine/anim/AnimatorController.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace tumblet;

namespace {
void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "a controller that loads has %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    try {
        const auto c = AnimatorController::fromJson(doc, "assets/anim/fuzz.json", "anim/fuzz.json");
        for (const AnimState& s : c->states) require(std::isfinite(s.speed) && s.speed >= 0, "a bad state speed");
        for (const auto& clip : c->clips) require(std::isfinite(clip->length) && clip->length > 0, "a bad clip length");
    } catch (const LoadError&) {}
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::setSilenced(true);
    return 0;
}

/*
 * Holds one process-wide settings object, filled from the data folder on first use. Callers change
 * it through current(); the file and the engine's volume follow only when save() and applySound()
 * are called.
 */
#include "game/phone/AppSettings.h"

#include "engine/assets/DataFiles.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace tumblet;

namespace {

std::optional<AppSettings> g_current;

AppSettings load() {
    std::optional<std::string> text;
    try {
        text = DataFiles::read(AppSettings::kFileName);
    } catch (const std::exception& e) { Log::format("settings: {}", e.what()); }
    if (!text) return {};
    // parse() would quietly return defaults for bad text, so the check is made here, where the
    // file can be set aside. Valid JSON that is not an object passes and gets the defaults with
    // the file left in place.
    if (!nlohmann::json::accept(*text)) {
        Log::format("settings: {} is not JSON; set aside, the defaults are used", AppSettings::kFileName);
        DataFiles::setAside(AppSettings::kFileName);
        return {};
    }
    return AppSettings::parse(*text);
}

}  // namespace

AppSettings AppSettings::parse(const std::string& text) {
    AppSettings s;
    // With exceptions turned off, bad text gives a discarded value, which is not an object.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return s;
    if (auto it = j.find("language"); it != j.end() && it->is_number_integer()) {
        const long long v = it->get<long long>();
        // Tested before the cast; 0, negatives, Unknown and anything above it leave the language
        // unset.
        if (v > 0 && v < static_cast<long long>(SystemLanguage::Unknown)) s.language = static_cast<SystemLanguage>(v);
    }
    if (auto it = j.find("sound"); it != j.end() && it->is_boolean()) s.soundOn = it->get<bool>();
    if (auto it = j.find("volume"); it != j.end() && it->is_number()) {
        const double v = it->get<double>();
        if (std::isfinite(v) && v >= 0 && v <= 1) s.volume = static_cast<float>(v);
    }
    return s;
}

std::string AppSettings::toJson() const {
    nlohmann::ordered_json j;
    if (language) j["language"] = static_cast<int>(*language);
    j["sound"] = soundOn;
    // Widened to double, a float 0.8 is about 0.800000012; rounding to two decimals writes 0.8.
    j["volume"] = std::round(static_cast<double>(volume) * 100.0) / 100.0;
    return j.dump();
}

AppSettings& AppSettings::current() {
    if (!g_current) g_current = load();
    return *g_current;
}

// Unsaved changes are dropped.
void AppSettings::reload() { g_current = load(); }

void AppSettings::save() { DataFiles::save(kFileName, current().toJson()); }

void AppSettings::applySound() { AudioSystem::get().setMasterVolume(current().effectiveVolume()); }

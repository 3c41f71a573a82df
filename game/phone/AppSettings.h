#pragma once
// AppSettings: the player's settings of the app itself, beside the save record: the language chosen
// on the settings screen, sound on or off, and the volume. Kept in "AppSettings.json" in the data
// folder, replaced atomically on each change (DataFiles). The save record keeps its own fields; the
// language is recorded there too, through the text table's ChangeLanguage.
//
// File: {"language": 10, "sound": true, "volume": 0.8}. Every member is optional; a member of the
// wrong type or out of range keeps its default, and a file that is not JSON is set aside and the
// defaults used, so a damaged file never stops the app.

#include "engine/core/Application.h"

#include <optional>
#include <string>

class AppSettings {
public:
    /// The language the player chose, if any (the device's language otherwise).
    std::optional<tumblet::SystemLanguage> language;
    bool soundOn = true;
    /// 0..1.
    float volume = 1;

    /// The settings as last loaded or changed (loaded from the data folder on first use).
    static AppSettings& current();
    /// Reads the file again (tests, a changed data folder).
    static void reload();
    /// Writes current() to the file.
    static void save();
    /// The volume the sound module plays at: `volume`, or 0 with sound off.
    float effectiveVolume() const { return soundOn ? volume : 0.0f; }
    /// Sets the current engine's master volume from current().
    static void applySound();

    /// Parses the file's text; damaged members keep their defaults.
    static AppSettings parse(const std::string& text);
    std::string toJson() const;

    static inline const std::string kFileName = "AppSettings.json";
};

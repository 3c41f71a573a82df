#pragma once
// DuoyuWenben: a label of the games' own whose words come from the text table, in the player's
// language: the language the player chose (recorded in the save record by a language switch),
// else the device's. A language without a column of its own reads the "English" column, as the
// text table's own reader does; a row whose column is empty reads its "English" text, and a key
// the table lacks shows the key itself (and logs it once), so a label is never blank.
//
// Scene file, beside a Text or a TextMesh:
//   {"type": "DuoyuWenben", "key": "HintPlatformer"}          ("group", the row's type, defaults to "UI")
// The label is set when it is enabled and again whenever the player's language changes.
// Code asks DuoyuWenben::text("UI", "NetErrorConnect") (or text("NetErrorConnect")) for a text of
// its own, and textWithNumber("PlatformerCheckpoint", 2) for one that holds a number.

#include "engine/core/Application.h"
#include "game/foundation/Mono.h"

#include <string>

class DuoyuWenben : public Mono {
    TUMBLET_COMPONENT(DuoyuWenben)

    /// The row's type (its group in the table); "UI" for every label of the games.
    std::string group = "UI";
    std::string key;

    /// The text of the row [type, key] in `language`'s column (fallbacks above).
    static std::string text(const std::string& type, const std::string& key, tumblet::SystemLanguage language);
    /// The same in the player's language.
    static std::string text(const std::string& type, const std::string& key) { return text(type, key, playerLanguage()); }
    /// A row of the "UI" type (every label of the games) in the player's language.
    static std::string text(const std::string& key) { return text("UI", key); }
    /// The same with each "{0}" of the text replaced by `n` ("{0} combo" -> "12 combo").
    static std::string textWithNumber(const std::string& key, int n);
    /// The language recorded in the save record, or the device's when none has been chosen.
    static tumblet::SystemLanguage playerLanguage();

    /// Sets the label now.
    void apply();

protected:
    void onEnable() override;
    void onUpdate() override;

private:
    tumblet::SystemLanguage m_language = tumblet::SystemLanguage::Unknown;
};

#pragma once
// The texts of the app's own screens (the "games" list, the pause layer, hints, the settings), read
// from the text table's "UI" rows in the player's language.

#include "engine/core/Application.h"

#include <string>

class ReadTextConfig;

namespace phone {

/// The language the player chose: the one recorded in the save record by ChangeLanguage (the
/// settings screen or another language switch), else the settings file's, else the device's.
tumblet::SystemLanguage playerLanguage();
/// The live text table. Where no scene brought one, one is made and kept across scene loads, in the
/// player's language.
ReadTextConfig& textTable();
/// textTable().GetText("UI", key).
std::string uiText(const std::string& key);
/// Sets the table to the player's language if it reads another.
void followPlayerLanguage();

}  // namespace phone

#pragma once
// The texts of the app's own screens (the "games" list, the pause layer, hints, the settings), read
// from the text table's "UI" rows in the player's language.

#include <string>

class ReadTextConfig;

namespace phone {

/// The live text table. Where no scene brought one, one is made and kept across scene loads, in the
/// language the player chose on the settings screen, else the device's language.
ReadTextConfig& textTable();
/// textTable().GetText("UI", key).
std::string uiText(const std::string& key);
/// The language in use where no choice of the player says otherwise: the chosen one, else the
/// device's. Applies it to the table if it reads another.
void followPlayerLanguage();

} // namespace phone

/*
 * Keeps the save record non-null from construction on, so Data() and SaveData() can dereference it
 * without a check.
 */
#include "game/foundation/PlayerDataManager.h"

#include "game/foundation/ReadWriteJson.h"

PlayerDataManager::PlayerDataManager() {
    ReadWriteJson::ReadJson<PlayerSave>(jsonName, data);
    // ReadJson leaves data empty when the file is absent or unreadable.
    if (!data) data = std::make_unique<PlayerSave>();
}

void PlayerDataManager::SaveData() { ReadWriteJson::WriteJson(jsonName, *data); }

void PlayerDataManager::SetGameingLanuage(tumblet::SystemLanguage language) {
    data->savelanguage = language;
    SaveData();
}

#pragma once
// PlayerDataManager: owner of the one in-memory save record. Its construction (the first read of
// Instance()) loads "PlayerDataManger.Json" from the persistent data folder, or starts a fresh record
// without writing it; every change is followed by a whole-file write.

#include "game/foundation/NodeInstance.h"
#include "game/foundation/PlayerSave.h"

#include <memory>
#include <string>

class PlayerDataManager : public NodeInstance<PlayerDataManager> {
public:
    PlayerDataManager();

    /// The live record; callers change its fields in place and then call SaveData().
    PlayerSave& Data() { return *data; }
    /// Writes the record to the save file.
    void SaveData();
    /// Stores `language` in savelanguage, then writes the record.
    void SetGameingLanuage(tumblet::SystemLanguage language);

    /// The file's base name (spelled "Manger").
    static inline const std::string jsonName = "PlayerDataManger";

private:
    std::unique_ptr<PlayerSave> data;
};

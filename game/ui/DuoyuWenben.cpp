/*
 * Looks up label text by row type, key and language column, and writes it to the Text or TextMesh
 * on the same object. The lookup goes through parsed tables shared by all labels, then falls back
 * to the English column and finally to the key. Enabling a label applies its text, and the
 * per-frame update applies it again only when the player's language differs from the one last
 * applied.
 */
#include "game/ui/DuoyuWenben.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Text.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/ui/ReadTextConfig.h"
#include "game/ui/TextTable.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <set>

using namespace tumblet;

TUMBLET_REFLECT(DuoyuWenben) {
    t.base<Mono>();
    t.field("group", &DuoyuWenben::group);
    t.field("key", &DuoyuWenben::key);
}

namespace {

/// One column of the table, parsed once per table contents and column (labels ask only when they
/// are enabled or the language changes, so reading the file each time costs little, and a table
/// replaced on disk, a test's own for example, is read afresh).
const TextTable& columnTable(const char* column) {
    static std::mutex mutex;
    // Tables are keyed by a hash of the file's contents plus the column, so changed contents get a
    // new entry. Entries are never erased, which keeps the returned references valid after the
    // lock is released.
    static std::map<std::pair<std::size_t, std::string>, std::unique_ptr<TextTable>> tables;
    static const TextTable empty;
    const std::string file = ReadTextConfig::ResourceFile(ReadTextConfig::kTablePath);
    std::optional<std::string> xml;
    try {
        xml = Assets::tryReadText(file);
    } catch (const std::exception&) {}
    // A failed read is not cached, so the next request tries the file again.
    if (!xml) {
        Log::format("text table {}: cannot be read; labels show their keys", file);
        return empty;
    }
    std::lock_guard lock(mutex);
    auto& slot = tables[{std::hash<std::string>{}(*xml), column}];
    if (slot) return *slot;
    // The slot is filled before parsing, so contents that are not valid XML leave an empty table
    // behind and are neither parsed nor logged again for this column.
    slot = std::make_unique<TextTable>();
    pugi::xml_document doc;
    if (!doc.load_buffer(xml->data(), xml->size(), pugi::parse_default, pugi::encoding_auto)) {
        Log::format("text table {}: not an XML document; labels show their keys", file);
        return *slot;
    }
    // Only element nodes count as rows, which skips comments. A missing attribute reads as an
    // empty string in pugixml, so a row without this column is stored with empty text.
    for (const pugi::xml_node row : doc.child("root").children())
        if (row.type() == pugi::node_element)
            slot->add({row.attribute("Type").value(), row.attribute("KEY").value()}, row.attribute(column).value());
    return *slot;
}

}  // namespace

std::string DuoyuWenben::text(const std::string& type, const std::string& key, SystemLanguage language) {
    // Empty text counts as missing, which is what sends a row with a blank column on to English.
    if (const std::string* t = columnTable(ReadTextConfig::ColumnFor(language)).find(type, key); t && !t->empty()) return *t;
    if (const std::string* t = columnTable("English").find(type, key); t && !t->empty()) return *t;
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard lock(mutex);
        // The insert succeeds only the first time a type and key pair is seen, so a label asking
        // repeatedly logs one line.
        if (reported.insert(type + ':' + key).second) Log::format("text table: no row {}:{}", type, key);
    }
    return key;
}

SystemLanguage DuoyuWenben::playerLanguage() {
    const SystemLanguage chosen = PlayerDataManager::Instance().Data().savelanguage;
    // Afrikaans in the save record is treated as no choice made, so the device's language is used
    // in that case.
    return chosen != SystemLanguage::Afrikaans ? chosen : Application::systemLanguage();
}

void DuoyuWenben::apply() {
    // The language is stored before the lookup, so onUpdate sees no difference afterwards and does
    // not repeat the work every frame.
    m_language = playerLanguage();
    const std::string words = text(group, key, m_language);
    if (auto* label = gameObject().getComponent<Text>()) label->setText(words);
    if (auto* mesh = gameObject().getComponent<TextMesh>()) mesh->setText(words);
}

void DuoyuWenben::onEnable() {
    Mono::onEnable();
    apply();
}

void DuoyuWenben::onUpdate() {
    Mono::onUpdate();
    if (playerLanguage() != m_language) apply();
}

std::string DuoyuWenben::textWithNumber(const std::string& key, int n) {
    std::string s = text(key);
    const std::string v = std::to_string(n);
    // The search resumes just past the inserted number. With n = 12, "{0}/{0}" becomes "12/{0}",
    // the next search starts at index 2, and the result is "12/12".
    for (std::size_t at = s.find("{0}"); at != std::string::npos; at = s.find("{0}", at + v.size())) s.replace(at, 3, v);
    return s;
}

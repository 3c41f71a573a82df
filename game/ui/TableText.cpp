/*
 * Finds a "UI" text first in the live table and then in a private copy of the same resource,
 * ending with the key itself. The private copy holds one column at a time and is refilled when the
 * player's column or the assets folder changes. Filling it needs no ReadTextConfig object, only
 * that class's static helpers.
 */
#include "game/ui/TableText.h"

#include "engine/assets/Assets.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/ui/ReadTextConfig.h"
#include "game/ui/TextTable.h"

#include <pugixml.hpp>

#include <optional>

using namespace tumblet;

namespace tabletext {
namespace {

struct Cache {
    std::string column;
    std::string root;  // the assets folder it was read from (tests switch folders)
    TextTable rows;
};

const char* playerColumn() {
    const SystemLanguage saved = PlayerDataManager::Instance().Data().savelanguage;
    // Afrikaans is the save record's "never chosen": no language switch offers it.
    return ReadTextConfig::ColumnFor(saved != SystemLanguage::Afrikaans ? saved : Application::systemLanguage());
}

const TextTable& rowsFor(const char* column) {
    // The returned reference points into this one cache, which a later call may refill, so callers
    // copy the text out, as get does.
    static Cache cache;
    const std::string root = Assets::root().string();
    if (cache.column == column && cache.root == root) return cache.rows;
    // Both marks are set before the read, so a failed read also counts as cached: it leaves no
    // rows and is not tried again until the column or folder changes.
    cache.column = column;
    cache.root = root;
    cache.rows.clear();
    std::optional<std::string> text;
    try {
        text = Assets::tryReadText(ReadTextConfig::ResourceFile(ReadTextConfig::kTablePath));
    } catch (const std::exception& e) {
        Log::format("text table: {}", e.what());
    }
    pugi::xml_document doc;
    if (!text || !doc.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_auto)) return cache.rows;
    // Only "item" elements are taken and other children are skipped, whereas ReadTextConfig takes
    // elements of any name and stops at a non-element.
    for (const pugi::xml_node row : doc.child("root").children("item"))
        cache.rows.add({row.attribute("Type").value(), row.attribute("KEY").value()}, row.attribute(column).value());
    return cache.rows;
}

} // namespace

std::string get(const std::string& key) {
    if (ReadTextConfig::_instance) {
        const std::string text = ReadTextConfig::_instance->GetText("UI", key);
        // A miss in the live table falls through to the private copy, whose column follows the
        // saved language and not the live table's TextLanguage.
        if (!text.starts_with(ReadTextConfig::kErrorText)) return text;
    }
    const std::string* text = rowsFor(playerColumn()).find("UI", key);
    return text && !text->empty() ? *text : key;
}

std::string format(const std::string& key, const std::string& value) {
    std::string s = get(key);
    // The search resumes behind the inserted value, so a value that itself contains "{0}" is not
    // expanded again and the loop ends. With "2", "{0}/{0}" becomes "2/{0}" and then "2/2".
    for (std::size_t at = s.find("{0}"); at != std::string::npos; at = s.find("{0}", at + value.size()))
        s.replace(at, 3, value);
    return s;
}

} // namespace tabletext

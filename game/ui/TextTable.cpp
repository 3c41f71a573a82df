#include "game/ui/TextTable.h"

void TextTable::clear() {
    m_entries.clear();
    m_first.clear();
}

void TextTable::add(Key key, std::string text) {
    // try_emplace leaves an existing index alone: the first row of a key wins.
    m_first.try_emplace(indexKey(key[0], key[1]), m_entries.size());
    m_entries.push_back({std::move(key), std::move(text)});
}

const std::string* TextTable::find(std::string_view type, std::string_view key) const {
    auto it = m_first.find(indexKey(type, key));
    return it == m_first.end() ? nullptr : &m_entries[it->second].text;
}

std::string TextTable::indexKey(std::string_view type, std::string_view key) {
    // The type's length first, so that ("ab", "c") and ("a", "bc") never share an index key.
    std::string out = std::to_string(type.size());
    out += ':';
    out += type;
    out += key;
    return out;
}

#pragma once
// TextTable: the rows of the text table in file order, each keyed by the list [type, key]. Rows with
// the same type and key are all kept; a lookup answers with the first of them in file order. Lookups
// go through a hash index of the first row per key, so they do not walk the table.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TextTable {
public:
    /// [type, key], compared exactly (case-sensitive).
    using Key = std::array<std::string, 2>;
    struct Entry {
        Key key;
        std::string text;
    };

    /// Forgets every row.
    void clear();
    /// Appends a row; an earlier row with the same key keeps answering lookups.
    void add(Key key, std::string text);
    /// The text of the first row with this type and key, or nullptr.
    const std::string* find(std::string_view type, std::string_view key) const;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    /// The rows in the order they were added.
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    static std::string indexKey(std::string_view type, std::string_view key);

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_first;  // indexKey -> index of the first row
};

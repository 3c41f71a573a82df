#pragma once
// TableText: a text of the text table for scenes that carry no text table object of their own (the
// rhythm game, the platformer). It answers with the live text table's text when one is kept from an
// earlier scene, else reads the table's resource once in the player's language (the one chosen with
// the language switch, else the device's) and keeps that column. A row that is missing answers with
// its key, so a label never shows an error string to the player.

#include <string>

namespace tabletext {

/// The text of the row ("UI", key) in the player's language, or `key` when there is no such row.
std::string get(const std::string& key);

/// `get(key)` with every "{0}" replaced by `value` ("checkpoint {0}" -> "checkpoint 2").
std::string format(const std::string& key, const std::string& value);

} // namespace tabletext

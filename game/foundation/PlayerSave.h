#pragma once
// PlayerSave: the one piece of game state that outlives scenes and app runs. Stored as one JSON line
// with the members "currPos", "fenshu", "savelanguage", in that order.

#include "engine/core/Application.h"

#include <nlohmann/json_fwd.hpp>

struct PlayerSave {
    /// Index of the last checkpoint reached in the platformer.
    int currPos = 0;
    /// Score of the box-drop level being played.
    int fenshu = 0;
    /// The language last chosen through the language switch (stored as its number; 0 = never chosen).
    tumblet::SystemLanguage savelanguage = tumblet::SystemLanguage::Afrikaans;
};

/// Writes the members in declaration order.
void to_json(nlohmann::ordered_json& j, const PlayerSave& s);
/// Reads the members of the same names; a missing member keeps its default (0). Unknown members are
/// ignored. Throws std::runtime_error when a member is not a 32-bit integer or the text is not an
/// object.
void from_json(const nlohmann::json& j, PlayerSave& s);

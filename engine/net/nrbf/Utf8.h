#pragma once
// Strict UTF-8 checks shared by the stream reader and writer: no overlong forms, no surrogates,
// nothing above U+10FFFF.

#include <string>
#include <string_view>

namespace tumblet::net::nrbf {

bool isValidUtf8(std::string_view s);
/// Decodes `s` when it is exactly one well-formed UTF-8 sequence.
bool decodeSingleUtf8(std::string_view s, char32_t& cp);
/// Appends the UTF-8 form of `cp` (which must not be a surrogate).
void appendUtf8(std::string& out, char32_t cp);

}  // namespace tumblet::net::nrbf

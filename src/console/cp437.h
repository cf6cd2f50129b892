#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// The character the console shows for a byte: its glyph in the PC character set, encoded in
// UTF-8 (one to three bytes, one column wide). Control bytes show as their pictures, so no
// byte of a text ever reaches a device as a control character.
std::string_view glyphOf(std::uint8_t byte);

}  // namespace qv

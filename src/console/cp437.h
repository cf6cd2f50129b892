#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// The character the console shows for a byte: its glyph in the PC character set, encoded in
// UTF-8 (one to three bytes, one column wide). Control bytes show as their pictures, so no
// byte of a text ever reaches a device as a control character.
std::string_view glyphOf(std::uint8_t byte);

// The byte 128..255 whose glyph is the character, if CP437 has it there. Characters CP437
// shows only for control bytes (such as U+263A) and ASCII have none: they are not typed as
// PC characters.
std::optional<std::uint8_t> upperByteOf(char32_t codePoint);

}  // namespace qv

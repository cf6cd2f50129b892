#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The PC character set (CP437) that every text of the program is written in, and its meeting
// with UTF-8, which the screen, the keyboard and the file system speak.

// The character the console shows for a byte: its glyph in the PC character set, encoded in
// UTF-8 (one to three bytes, one column wide). Control bytes show as their pictures, so no
// byte of a text ever reaches a device as a control character.
std::string_view glyphOf(std::uint8_t byte);

// The byte 128..255 whose glyph is the character, if CP437 has it there. Characters CP437
// shows only for control bytes (such as U+263A) and ASCII have none: they are not typed as
// PC characters.
std::optional<std::uint8_t> upperByteOf(char32_t codePoint);

// A text that came as UTF-8, in PC characters: each well-formed UTF-8 sequence of a character
// that upperByteOf knows becomes that one byte; every other byte (ASCII, a sequence of any
// other character, a byte that is no part of well-formed UTF-8) stays as it is, so bytes that
// spell no such character pass unchanged.
std::string pcTextOf(std::string_view utf8);

// The name the file system is given for a text naming a file: bytes below 128 as they are,
// every other byte the UTF-8 of its glyph. No byte below 128 is ever produced from one above,
// so the name keeps its slashes and zero bytes, and gains none.
std::string fileSystemNameOf(std::string_view name);

// The byte-order mark some editors write at the start of a UTF-8 file: skipped where a file or
// an input starts with it.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether the bytes start with a byte-order mark of UTF-16, in either byte order: a text saved
// so would be misread from end to end, so it is refused whole.
bool startsWithUtf16Mark(std::string_view bytes);

}  // namespace qv

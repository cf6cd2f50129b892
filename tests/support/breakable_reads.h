#pragma once

namespace qv::platform {

// readSome's breakable argument, named for the tests that call it directly. The program says
// it with kBreakable and kNotBreakable of console/answer_source.h.
inline constexpr bool kBreakableRead = true;
inline constexpr bool kUnbreakableRead = false;

}  // namespace qv::platform

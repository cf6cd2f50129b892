#pragma once

namespace qv::test {

// Whether the tests run in the address sanitizer's build, whose own handlers, address space
// and descriptors change what a crash or a limit shows.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace qv::test

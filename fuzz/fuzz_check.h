#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding like a crash: it aborts with the condition and its place,
// and libFuzzer keeps the input that did it.
#define QV_FUZZ_CHECK(condition)                                                               \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)

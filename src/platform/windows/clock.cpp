#include "platform/clock.h"

#include <windows.h>

namespace qv::platform {

std::chrono::microseconds monotonicNow() {
  static const LONGLONG perSecond = [] {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const LONGLONG seconds = now.QuadPart / perSecond;
  const LONGLONG rest = now.QuadPart % perSecond;
  return std::chrono::microseconds(seconds * 1'000'000 + rest * 1'000'000 / perSecond);
}

void sleepUntil(std::chrono::microseconds instant) {
  // Sleep may wake a little early by the timer's granularity: slept again until it is there.
  for (;;) {
    const std::chrono::microseconds left = instant - monotonicNow();
    if (left.count() <= 0) {
      return;
    }
    Sleep(static_cast<DWORD>((left.count() + 999) / 1000));
  }
}

}  // namespace qv::platform

#pragma once

namespace qv::platform {

// The descriptors of the standard streams, on both systems.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that no file the
// run opens later can land on one of them and receive the console's output. Returns false
// when one of them could not be opened; the run must not go on then.
bool openClosedStandardStreams();

}  // namespace qv::platform

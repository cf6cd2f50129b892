#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// The numeric failure codes with which the services fail. 0 means none.
enum class Failure : std::uint16_t {
  none = 0,
  illegalFunctionCall = 5,
  overflow = 6,
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEndOfFile = 62,
  badRecordNumber = 63,
  badFileName = 64,
  tooManyFiles = 67,
  permissionDenied = 70,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

constexpr std::uint16_t codeOf(Failure failure) { return static_cast<std::uint16_t>(failure); }

// The message text of a code, "Unprintable error" for a code without one of its own.
std::string_view messageText(Failure failure);

// A service's result: the value, or the failure that kept the service from completing.
template <class T>
struct [[nodiscard]] Outcome {
  T value{};
  Failure failure = Failure::none;

  static Outcome failed(Failure why) { return Outcome{T{}, why}; }
  bool ok() const { return failure == Failure::none; }
};

}  // namespace qv

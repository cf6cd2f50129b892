#pragma once

#include <cstddef>
#include <optional>

#include "console/answer_source.h"

namespace qv {

// The process's standard input as the answers read it, through the platform's reads.
// readSize: how many bytes one read may take. Keys are read one byte at a time, so that the
// bytes typed past the last one the run uses stay for the shell.
class StandardInput : public ByteInput {
 public:
  explicit StandardInput(std::size_t readSize) : readSize_(readSize) {}
  InputChunk read(std::optional<Duration> timeout, bool breakable) override;
  void expectBreakableRead() override;

 private:
  std::size_t readSize_;
};

}  // namespace qv

// A redirected standard input as the line editor takes it, one byte at a
// time, read from the side's own source a block at a time: the record that
// the POSIX and Windows sides share around their reads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace platform {

class InputBlock {
 public:
  static constexpr std::size_t size = 4096;

  // The next byte; endOfInputByte once the source has ended, and from then
  // on without asking it again; inputBreak when a break came while the read
  // waited, after which the input goes on.
  //
  // `read` is the side's read of its source: it is called only when every
  // byte read before has been taken, puts what it got at the start of the
  // span it is given and answers how many bytes that was, 0 for the end of
  // the input (an error ends it the same way), or nothing for a break. A
  // read interrupted and retried is the side's business.
  template <typename Read>
  int next(Read&& read) {
    if (position_ == length_) {
      if (ended_) return endOfInputByte;
      const std::optional<std::size_t> got = read(std::span<std::uint8_t>(bytes_));
      if (!got) return inputBreak;
      if (*got == 0) {
        ended_ = true;
        return endOfInputByte;
      }
      length_ = std::min(*got, bytes_.size());
      position_ = 0;
    }
    return bytes_[position_++];
  }

  // Whether next() answers without a read: a byte is held, or the input has
  // ended.
  bool answersAtOnce() const { return position_ < length_ || ended_; }

 private:
  std::array<std::uint8_t, size> bytes_{};
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace platform

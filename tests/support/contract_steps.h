// What a case's body and the side that runs it tell each other, shared by
// the contracts that every platform side passes (platform_contract.h,
// input_contract.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::contract {

// What the body tells the side while it runs.
class Steps {
 public:
  virtual ~Steps() = default;
  // The platform is ready for the keys of the case to be typed.
  virtual void ready() = 0;
  // A line of what the body saw, for the test to check.
  virtual void note(const std::string& line) = 0;
};

using Body = std::function<void(Platform&, Steps&)>;

// The steps of a side that runs the body in its own process: the notes
// gathered, `ready` nothing to do.
class GatheredSteps final : public Steps {
 public:
  void ready() override {}
  void note(const std::string& line) override { notes.push_back(line); }
  std::vector<std::string> notes;
};

// The text of a row of glyphs, trailing blanks removed.
inline std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace platform::contract

// The three ways out of the quiz flow. None returns to its caller: each
// unwinds to the frame, which writes the report and ends the run. Any
// operation may raise a run-time error; the line editor breaks off; the quiz
// flow ends normally.
#pragma once

#include <cstdint>

namespace base {

// A numbered run-time error on its way to the frame. `place` is the quiz
// flow's call through which the failing operation was entered; 0 until the
// quiz flow's call site fills it in.
struct RuntimeError {
  std::uint16_t code = 0;
  std::uint16_t place = 0;
};

// Ctrl+C or Ctrl+Break while a line was typed.
struct BreakRequest {};

// The quiz flow's own end.
struct NormalEnd {};

[[noreturn]] inline void runtimeError(std::uint16_t code) {
  throw RuntimeError{code, 0};
}
[[noreturn]] inline void reportBreak() {
  throw BreakRequest{};
}
[[noreturn]] inline void endProgram() {
  throw NormalEnd{};
}

// Error numbers the system raises.
namespace error {
inline constexpr std::uint16_t syntaxError = 2;
inline constexpr std::uint16_t outOfData = 4;
inline constexpr std::uint16_t illegalFunctionCall = 5;
inline constexpr std::uint16_t overflow = 6;
inline constexpr std::uint16_t divisionByZero = 11;
inline constexpr std::uint16_t outOfStringSpace = 14;
inline constexpr std::uint16_t stringFormulaTooComplex = 16;
inline constexpr std::uint16_t inputPastEndOfFile = 62;
}  // namespace error

}  // namespace base

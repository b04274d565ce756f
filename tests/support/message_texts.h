// The program's texts from its message table, for the tests that are about
// where a text goes (a row, a byte stream, an order), not what it says: a
// changed text then breaks only the test that pins each one
// (tests/base/messages_test.cpp), and the report's make-up stays pinned to
// the byte by the frame's test of its pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "base/unwind.h"

namespace test_support {

inline std::string messageText(std::uint16_t code) {
  const std::optional<std::string_view> text = base::messageText(code);
  if (!text) return "<no message " + std::to_string(code) + " in the table>";
  return std::string(*text);
}

inline const std::string hitAnyKey = messageText(base::message::hitAnyKey);
inline const std::string breakText = messageText(base::message::breakText);
inline const std::string redoFromStart = messageText(base::message::redoFromStart);

// The line of a run-time error's report, without its line ends: the error's
// text, then " in module MV_QUIZ  at address " from the table's pieces and
// the module's name, then `address` ("0F3D:00A1", or only the segment).
inline std::string reportLine(std::uint16_t error, std::string_view address) {
  return messageText(base::messageCodeOf(error)) + messageText(base::message::in) +
         messageText(base::message::module) + "MV_QUIZ " + messageText(base::message::atAddress) +
         std::string(address);
}

}  // namespace test_support

// The table of run-time messages: the tag "<<FMSG>>", then records of a
// 16-bit code (least significant byte first), the text's bytes and a 0 byte,
// ended by the record 0xFFFF.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace base {

namespace message {
inline constexpr std::uint16_t unprintableError = 0x10FF;
inline constexpr std::uint16_t redoFromStart = 0x8000;
inline constexpr std::uint16_t hitAnyKey = 0x8007;
inline constexpr std::uint16_t in = 0x8008;
inline constexpr std::uint16_t module = 0x800B;
inline constexpr std::uint16_t atAddress = 0x800C;
inline constexpr std::uint16_t breakText = 0x800D;
inline constexpr std::uint16_t requiresNewerSystem = 0x9800;
}  // namespace message

// The stored table, as bytes.
std::span<const std::uint8_t> messageTable();

// The text of the first record with `code`, or none.
std::optional<std::string_view> messageText(std::uint16_t code);

// The code under which a raised code's text is kept: a run-time error number
// (class 0x00) is looked up under class 0x10.
constexpr std::uint16_t messageCodeOf(std::uint16_t raised) {
  return (raised >> 8) == 0 ? static_cast<std::uint16_t>(0x1000 | raised) : raised;
}

}  // namespace base

// The program frame: start-up checks and settings, the three ends of a run
// (normal end, run-time error, break), their reports, the exit prompt and the
// closing sequence that gives every setting back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"
#include "platform/platform.h"

namespace frame {

// The program unit's name as the reports show it, all 8 characters.
inline constexpr std::string_view moduleName = "MV_QUIZ ";

// What a run may be given besides the platform; tests replace the question
// table and shrink the text storage.
struct ProgramOptions {
  std::span<const std::uint8_t> questionData;  // empty: the program's own table
  std::size_t stringSpace = 65535;
};

// The frame's own state for the run.
struct FrameState {
  std::uint16_t endCode = 0;
  bool savedBreakCheck = false;
  // A report or prompt went to the display's teletype since the console
  // was opened: the teletype's cursor, not the model's, is where the
  // display is given back.
  bool teletypeUsed = false;
};

// The program's entry. Returns the exit status, or none when the system is
// too old to be given one.
std::optional<int> startProgram(platform::Platform& platform, const ProgramOptions& options = {});

// The report of a run-time error, as the bytes it writes (CR LF, message,
// place, CR LF).
std::string reportText(std::uint16_t code, std::uint16_t place);

}  // namespace frame

// The simulated PC's screen as a failure message shows it: the rows that
// hold anything, by number, and the cursor.
#pragma once

#include <string>

#include "platform/sim/sim_pc.h"

namespace test_support {

inline std::string screenOf(const platform::sim::SimPc& pc) {
  std::string shown = "\n";
  for (int row = 1; row <= pc.displaySize().height; ++row) {
    const std::string text = pc.rowTrimmed(row);
    if (!text.empty()) shown += "row " + std::to_string(row) + ": " + text + "\n";
  }
  const platform::CellPlace cursor = pc.cursor();
  shown += "cursor " + std::to_string(cursor.row) + "," + std::to_string(cursor.column) +
           (pc.cursorVisible() ? "" : " (hidden)") + "\n";
  return shown;
}

}  // namespace test_support

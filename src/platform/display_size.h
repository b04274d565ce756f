// The display that a screen of a given size shows: the same decision for a
// terminal and for a console window.
#pragma once

#include <optional>

#include "platform/platform.h"

namespace platform {

// 80 columns on a screen of 80 or more, 40 on one of 40 to 79; 50, 43 or 25
// rows, the largest that fits, or the screen's own height below 25. None for
// a screen smaller than 40 x 5, which cannot show the quiz.
std::optional<DisplaySize> displaySizeFor(int columns, int rows);

}  // namespace platform

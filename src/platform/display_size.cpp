/*
 * Picks width and height independently of each other, so a 79 x 60 screen gives 40 x 50.
 */
#include "platform/display_size.h"

namespace platform {

std::optional<DisplaySize> displaySizeFor(int columns, int rows) {
  if (columns < 40 || rows < 5) return std::nullopt;
  DisplaySize size;
  size.width = columns >= 80 ? 80 : 40;
  if (rows >= 50) {
    size.height = 50;
  } else if (rows >= 43) {
    size.height = 43;
  } else if (rows >= 25) {
    size.height = 25;
  } else {
    // The guard above leaves only 5 to 24 here.
    size.height = rows;
  }
  return size;
}

}  // namespace platform

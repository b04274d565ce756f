// The constants that the program and the page's script (page.js) share: the
// grid's size, the modifier flags of a keyboard event and the kinds of event
// the page hands over. This header is their one source: the web build writes
// each `inline constexpr` line below into the script as `const name = value;`
// (page/constants.cjs), so both sides read the same names and values. A
// constant here is one line of that form, its value a plain number.
#pragma once

namespace platform::web {

// The grid of cells that the page shows: the display's columns and rows.
inline constexpr int gridColumns = 80;
inline constexpr int gridRows = 25;

// The modifier flags of a keyboard event, as the page passes them.
inline constexpr unsigned eventModShift = 1;
inline constexpr unsigned eventModCtrl = 2;
inline constexpr unsigned eventModAlt = 4;
inline constexpr unsigned eventModAltGraph = 8;
inline constexpr unsigned eventModMeta = 16;

// The page's next queued event as one number: a keydown's modifier flags
// (its key and code written into buffers); deletionEvent for a deletion
// through the text field (its input type written into the key buffer);
// textEvent plus the code point of a character typed as text; noEvent when
// nothing is queued.
inline constexpr int noEvent = -1;
inline constexpr int deletionEvent = 64;
inline constexpr int textEvent = 256;

// Every set of modifier flags is a keydown, below the other kinds.
static_assert((eventModShift | eventModCtrl | eventModAlt | eventModAltGraph | eventModMeta) <
                  deletionEvent &&
              deletionEvent < textEvent && noEvent < 0);

}  // namespace platform::web

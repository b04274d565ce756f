// What the terminal database (terminfo) says of a terminal: whether its
// entry can place the cursor (the cursor_address capability, "cup"). The
// compiled entries are read directly, as term(5) lays them out, from the
// folders the terminal library searches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// Whether the compiled entry `entry` (a whole file) has cursor_address;
// none when it is no compiled entry.
std::optional<bool> entryHasCursorAddress(std::string_view entry);

// The folders searched for `environment`'s entries, in order: TERMINFO,
// $HOME/.terminfo, each of TERMINFO_DIRS (an empty one standing for the
// system's folders), then the system's folders.
std::vector<std::string> terminfoFolders(const std::vector<std::string>& environment);

// Whether the entry of the terminal named `term` has cursor_address; none
// when no entry of that name is found or it cannot be read.
std::optional<bool> terminfoHasCursorAddress(std::string_view term,
                                             const std::vector<std::string>& environment);

// Whether the terminal named `term` can place the cursor: not when TERM is
// unset or "dumb", nor when its entry lacks cursor_address. A name without
// an entry here is taken as one that can (a terminal's own entry is often
// installed only where it runs).
bool terminalPlacesCursor(std::string_view term, const std::vector<std::string>& environment);

}  // namespace platform::posix

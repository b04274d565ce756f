// The run on a terminal that cannot place the cursor: nothing is drawn (the
// quiz writes its texts as a transcript, as to a redirected output), and
// the replies are read from the terminal as lines that its own line editing
// made. The session puts the terminal into that mode, takes it again after
// a stop, and gives the mode back as found at the end or when a signal ends
// the run.
#pragma once

#include <memory>

#include "platform/display.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_session.h"

namespace platform::posix {

// `keyboard`: standard input is the terminal, whose mode becomes the
// transcript's (transcriptMode); otherwise the terminal is only written to
// and its mode is left alone. `display` must outlive the session.
std::unique_ptr<Session> transcriptSession(std::unique_ptr<Terminal> terminal, bool keyboard,
                                           Display& display);

}  // namespace platform::posix

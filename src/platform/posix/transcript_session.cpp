#include "platform/posix/transcript_session.h"

#include <poll.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/posix/signals.h"
#include "platform/posix/undo_stack.h"

namespace platform::posix {

namespace {

class TranscriptSession final : public Session {
 public:
  TranscriptSession(std::unique_ptr<Terminal> terminal, bool keyboard, Display& display)
      : terminal_(std::move(terminal)), display_(display), undo_(terminal_->readFd()) {
    // As on a terminal that is drawn on: the handlers first, so that an end
    // from outside the moment the mode changes finds its give-back armed.
    installSignalHandlers();
    if (keyboard) foundMode_ = terminal_->mode();
    if (foundMode_) {
      undo_.pushMode(*foundMode_);
      terminal_->setMode(transcriptMode(*foundMode_));
    }
  }
  ~TranscriptSession() override { giveBack(); }

  // Nothing is drawn: the display is text memory with nothing behind it.
  void flush() override { display_.changes().clear(); }
  Key waitKey() override { return namedKey(KeyName::endOfInput); }
  bool keyWaiting() override { return false; }
  void discardTypedAhead() override {}

  const sigset_t* waitMask() const override { return posix::waitMask(); }
  void noticeSignals() override { handleSignals(); }

  // The wait of a redirected input: a SIGINT let in (Ctrl+C, which the
  // terminal's line editing turns into it) is the break.
  bool awaitInput(int fd) override {
    for (;;) {
      pollfd readable = {fd, POLLIN, 0};
      setWaitingForKey(true);
      const int ready = ppoll(&readable, 1, nullptr, posix::waitMask());
      setWaitingForKey(false);
      if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
      if (handleSignals()) return false;
    }
  }

  void giveBack() override {
    if (givenBack_) return;
    givenBack_ = true;
    if (!undo_.empty()) undo_.run({});
    releaseSignalHandlers();
  }

 private:
  // After a stop the terminal gets the transcript's mode again (a stop gives
  // it back, and a shell may have set its own meanwhile). Returns whether a
  // SIGINT came.
  bool handleSignals() {
    if (!signalNoted()) return false;
    const SignalNotes notes = takeSignalNotes();
    if (notes.continued && foundMode_) {
      undo_.rearm();
      terminal_->setMode(transcriptMode(*foundMode_));
    }
    return notes.interrupted;
  }

  std::unique_ptr<Terminal> terminal_;
  Display& display_;
  std::optional<termios> foundMode_;
  UndoStack undo_;
  bool givenBack_ = false;
};

}  // namespace

std::unique_ptr<Session> transcriptSession(std::unique_ptr<Terminal> terminal, bool keyboard,
                                           Display& display) {
  return std::make_unique<TranscriptSession>(std::move(terminal), keyboard, display);
}

}  // namespace platform::posix

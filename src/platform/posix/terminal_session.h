// The run's use of a terminal: it is taken over at start-up (raw input, the
// signal handlers, the start-up questions), drawn on through the painter,
// read from and decoded into keys, and given back at the end by the undo
// stack. The platform talks to it through `Session`, whose null form stands
// in when no terminal is in use: then nothing is drawn and no key comes.
#pragma once

#include <termios.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/posix/cp437.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/painter.h"
#include "platform/posix/terminal.h"
#include "platform/posix/undo_stack.h"
#include "platform/text_memory.h"

namespace platform::posix {

// What the platform asks of the terminal it draws on and reads keys from.
class Session {
 public:
  virtual ~Session() = default;

  // Draws what changed on the display, in one write, and takes the changes.
  virtual void flush() = 0;

  virtual Key waitKey() = 0;
  virtual bool keyWaiting() = 0;
  virtual void discardTypedAhead() = 0;

  // The signal mask of a wait that lets the session's signals in (null:
  // the mask as it is), and what to do once such a wait was woken: a resize
  // is drawn at once, a continue after a stop takes the terminal again.
  virtual const sigset_t* waitMask() const = 0;
  virtual void noticeSignals() = 0;
  // Waits until `fd` (a redirected standard input) has bytes, its end or an
  // error, as a wait for keys: a resize is drawn at once, and false means
  // that a SIGINT (Ctrl+C on a terminal that is only the screen) came: the
  // break.
  virtual bool awaitInput(int fd) = 0;

  // The last drawing, every setting given back, the cursor at the text
  // memory's cursor.
  virtual void giveBack() = 0;
};

// The form without a terminal: the display's changes are taken and dropped,
// and the signals are taken over (a SIGINT while the redirected input is
// awaited is the break) until the give-back.
std::unique_ptr<Session> noTerminal(Display& display);

struct SessionOptions {
  LocaleCharacters characters = LocaleCharacters("UTF-8");
  CursorStyle cursorStyle = CursorStyle::decscusr;
  bool keyboard = false;  // keys are read from it (standard input is the terminal)
};

class TerminalSession final : public Session {
 public:
  // Takes the terminal over: raw input (its undo at the bottom of the
  // stack), the signal handlers, and the keypad's application mode when keys
  // are read from it. `display`, what the terminal is to show, must outlive
  // the session, which takes its changes as it draws them; `environment`
  // gives the terminal's size when it reports none.
  TerminalSession(std::unique_ptr<Terminal> terminal, TerminalSize size, SessionOptions options,
                  Display& display, std::vector<std::string> environment);
  // A run that ends without the give-back (an exception past the frame)
  // still gives the terminal back.
  ~TerminalSession() override;

  // Whether the terminal's mode had its interrupt keys on (ISIG).
  bool breakCheckingFound() const { return !foundMode_ || (foundMode_->c_lflag & ISIG) != 0; }

  // The start-up questions, sent with the first drawing and not waited for:
  // the answers are taken as they come, while the quiz runs.
  void askTerminal();

  void flush() override;

  Key waitKey() override;
  bool keyWaiting() override;
  void discardTypedAhead() override;

  const sigset_t* waitMask() const override;
  void noticeSignals() override;
  bool awaitInput(int fd) override;

  void giveBack() override;

 private:
  // Reads what the terminal sent, waiting up to `timeoutMs` (-1: no limit),
  // and decodes it. `forKeys`: a SIGINT let in is the break key, else it
  // ends the run.
  Terminal::Input pump(int timeoutMs, bool forKeys = true);
  void takeKeys();
  int settleHeldBytes();
  bool handleSignals();
  void draw(const CursorWish& cursor);
  void pushUndoOf(const TakenSettings& taken);
  void switchOn(std::string_view on, std::string_view off, bool stacked = false);
  bool answersOutstanding() const {
    return decoder_.conversation().answersOutstanding() && !hungUp_;
  }
  void ask(std::string_view questions, const std::vector<Question>& asked);
  void sendWithHeld(std::string_view bytes);
  void readAnswers();
  void awaitAnswers();
  void noteAnswersForSignals();
  void takeAnswers();
  void takeCursorStyle();
  void takeAgain(bool givenBack);

  std::unique_ptr<Terminal> terminal_;
  std::optional<termios> foundMode_;  // the mode the terminal had at start-up
  termios runMode_ = {};              // the mode of the run
  Display& display_;
  std::vector<std::string> environment_;
  SessionOptions options_;
  UndoStack undo_;
  Painter painter_;
  KeyDecoder decoder_;
  // When what the decoder holds is to be decided, as it last told.
  std::optional<Moment> heldUntil_;

  std::deque<Key> keys_;
  bool interrupted_ = false;
  bool hungUp_ = false;
  // When the last read of the terminal returned: bytes found waiting at the
  // next look arrived at some time since.
  Moment lastLook_;
  bool drained_ = false;  // the last read took all there was, and nothing was drawn since
  bool givenBack_ = false;
  // Until the first drawing, the settings switched on and the start-up
  // questions are held, so that the first screen goes out in one write with
  // them ahead of it; the questions are outstanding once sent.
  bool drawn_ = false;
  std::string heldBytes_;
  std::vector<Question> heldQuestions_;
  // Bytes typed before the start, in the terminal's own mode, still to be read.
  int typedBeforeStart_ = 0;
  bool enterWasLineFeed_ = false;  // that mode turned Enter (CR) into LF
  // What the run switched on, in order, to be switched on again after a
  // stop; a setting kept on a stack of the terminal's (the kitty protocol's
  // flags) only when the stop gave it back.
  std::string switchedOn_;
  std::string stackedOn_;
  bool kittyOn_ = false;
  bool metaAnswered_ = false;
  // The cursor style to give back: the terminal's answer, or DECSCUSR 0.
  std::string cursorStyleUndo_{sequence::defaultCursorShape};
  bool cursorStyleAnswered_ = false;
  std::optional<std::size_t> cursorStyleStep_;
  // What a give-back from a signal handler was last told to wait for.
  int batchesNoted_ = 0;
  bool styleNoted_ = false;
};

}  // namespace platform::posix

// A pseudo-terminal with a real terminal emulator (libvterm) on its master
// side: a program runs on the slave side as it would in a terminal window,
// and the test reads what it drew (rows, cursor, cursor shape) from the
// emulator, types keys, resizes the window and sends signals.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace pty_test {

// Who answers the program's questions (the kitty keyboard protocol's CSI ? u,
// DECRQSS for the cursor style, DECRQM for metaSendsEscape, XTQMODKEYS and
// the device attributes): the emulator (libvterm, with the two options
// below), or the harness in its stead, as each of these terminals answers
// them; `none` answers nothing, as a terminal that knows none of them.
enum class Answerer : std::uint8_t { emulator, xterm, kitty, vte, linuxConsole, none };

// When the answers reach the program: `delayMs` after their question came
// (a distant or slow terminal), each cut after `cutAfter` bytes (0: whole)
// with the rest `gapMs` later (a link that splits them), or, with
// `byteGapMs`, a byte at a time that far apart (a relay that slows the
// terminal's bytes). The answers keep their order, as on one connection.
struct AnswerTiming {
  int delayMs = 0;
  std::size_t cutAfter = 0;
  int gapMs = 0;
  int byteGapMs = 0;
};

struct TerminalOptions {
  int rows = 25;
  int columns = 80;
  // Answer the kitty keyboard protocol's query (CSI ? u) as kitty does.
  bool kittyKeyboard = false;
  // Answer DECRQM for metaSendsEscape (CSI ? 1036 $ p) as xterm does, with
  // the mode reset (2) or set (1); 0 leaves it to libvterm.
  int metaSendsEscapeState = 0;
  // Set the slave side to raw mode before the program starts (for `cat`).
  bool rawMode = false;
  // Keep the terminal's answers to the program's questions until
  // releaseAnswers(), as a slow terminal or connection would.
  bool holdAnswers = false;
  Answerer answerer = Answerer::emulator;
  AnswerTiming timing = {};
};

// How a program is started on the terminal.
struct Launch {
  std::vector<std::string> arguments = {};    // the program first
  std::vector<std::string> environment = {};  // empty: standardEnvironment()
  std::string inputFile = {};                 // standard input from this file instead
  std::string outputFile = {};                // standard output to this file instead
  bool ignoreHangUp = false;                  // started with SIGHUP ignored, as by nohup
  // Started as a shell with job control starts a job: in a process group of
  // its own, the terminal's foreground, under a parent in the terminal's
  // session, so that SIGTSTP stops it (a session leader's group is orphaned
  // and ignores the stop). The parent ends as the program ends.
  bool asJob = false;
  // When set, the child process runs this instead of a program (arguments
  // and environment are then not used) and ends with its result.
  std::function<int()> run = {};
};

// TERM=xterm-256color and a UTF-8 locale.
std::vector<std::string> standardEnvironment();

struct Cursor {
  int row = 1;  // from 1
  int column = 1;
  bool visible = true;
  int shape = 1;  // VTERM_PROP_CURSORSHAPE_*: 1 block, 2 underline, 3 bar
  bool blink = true;
};

// What a wait ended with: whether the state waited for came, and, when it
// did not, the terminal as it was at the deadline (PtyTerminal::describe()).
// It is the bool it was before; in a GoogleTest assertion
// (ASSERT_TRUE(t.waitUntil(...))) it becomes an assertion result whose
// failure message is that picture, so that every test that asserts a wait
// prints the screen, the cursor and the keys typed. The harness does not
// depend on GoogleTest: the conversion is to any result that is made from a
// bool and takes text by <<, as ::testing::AssertionResult is.
class Waited {
 public:
  Waited(bool met, std::string picture) : met_(met), picture_(std::move(picture)) {}
  operator bool() const { return met_; }  // NOLINT(google-explicit-constructor): a bool as before
  // Empty when the state came.
  const std::string& picture() const { return picture_; }

  template <typename Result>
  requires(!std::same_as<Result, bool> && std::constructible_from<Result, bool> &&
           requires(Result & result, const std::string& text) { result << text; })
  operator Result() const {  // NOLINT(google-explicit-constructor): for ASSERT_TRUE
    Result result(met_);
    if (!met_) result << "the wait ended at its deadline; " << picture_;
    return result;
  }

 private:
  bool met_;
  std::string picture_;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(TerminalOptions options = {});
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts a program; a later start on the same terminal, after the first
  // program ended, is allowed.
  void start(const Launch& launch);

  // Types `bytes`; the last few typings are kept for describe().
  void type(std::string_view bytes);
  // Sends the answers held so far and answers at once from now on.
  void releaseAnswers();
  // Answers given and not sent yet, by their timing; pump() sends them when
  // their time comes.
  bool answersScheduled() const { return !scheduled_.empty(); }
  // Reads and emulates what the program writes until `done` holds; false
  // when `timeoutMs` passed first, with the terminal's picture then.
  Waited waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  // Until `text` shows on some row.
  Waited waitForText(std::string_view text, int timeoutMs = 5000);
  // Until the program has written nothing for `quietMs`. A program still
  // writing after `timeoutMs` fails the test: std::runtime_error says so.
  void settle(int quietMs = 100, int timeoutMs = 10000);
  // Until the program ends; false on timeout. Its output is read to the end.
  Waited waitForExit(int timeoutMs = 5000);
  bool exited() const { return exited_; }
  int waitStatus() const { return waitStatus_; }

  // What the emulator shows: a row's text in UTF-8 (rows from 1), without
  // trailing blanks, and the cursor.
  std::string row(int row) const;
  std::vector<std::string> rows() const;
  bool screenContains(std::string_view text) const;
  Cursor cursor() const;
  int bells() const { return bells_; }
  // The terminal as a reader of a failed test needs it: every row by its
  // number (a run of blank rows in one line), the cursor's place, shape and
  // visibility, the bells, whether the program ended, and the last keys
  // typed by their names (typed_keys.h) and the terminal's answers among
  // them, oldest first.
  std::string describe() const;
  // The character code points of one cell, and whether its colours are the
  // terminal's defaults.
  char32_t cellCharacter(int row, int column) const;
  bool cellHasDefaultColours(int row, int column) const;

  // Everything the program wrote, and how much of it so far.
  const std::string& output() const { return output_; }
  std::size_t outputSize() const { return output_.size(); }

  void resize(int rows, int columns);
  // The bytes the emulator sends for a key pressed at its keyboard, as the
  // modes the program set make it (the cursor keys' and the keypad's
  // application modes). VTermKey values; the key is not sent to the program.
  std::string keySent(int vtermKey);
  // The process group that the terminal's keys signal (the foreground job).
  pid_t foregroundGroup() const;
  // Bytes the emulator takes as if the terminal did something on its own
  // (they are not the program's output).
  void scribble(std::string_view bytes);
  // To the program (the job, when started as one).
  void signal(int number);
  // Whether the program is stopped, by its state in /proc.
  bool programStopped() const;
  // Closes the master side: the terminal hangs up, as when its window closes.
  void hangUp();
  pid_t pid() const { return pid_; }
  // The program's process: pid(), or the job started under it.
  pid_t programPid() const { return job_ > 0 ? job_ : pid_; }
  // Bytes typed that the program has not read yet. The pseudo-terminal hands
  // typed bytes on a little after type() returns: 0 right after typing does
  // not mean they were read (programBytesRead() tells that).
  int unreadInput() const;
  // How many bytes the program has read so far, from every file, by its
  // /proc/PID/io; -1 when that cannot be read. Taken before typing, it tells
  // when the program has read what was typed.
  long long programBytesRead() const;
  // Until everything written to the terminal before this call (by the
  // program, or echoed by the terminal's own mode) has been read and
  // emulated: a mark written to the terminal behind it comes back. Once the
  // program waits for a key, its screen is then complete. The mark is not
  // kept in output().
  Waited catchUp(int timeoutMs = 5000);
  // The slave side's terminal mode, as `stty -g` would show it.
  termios slaveMode() const;
  int masterFd() const { return master_; }
  int rowsCount() const { return options_.rows; }
  int columnsCount() const { return options_.columns; }

  // Reads what is there, waiting up to `timeoutMs` for the first byte;
  // returns the number of bytes read.
  std::size_t pump(int timeoutMs = 0);
  // Bytes the caller read from masterFd() itself (to time their arrival),
  // handed on to the emulator as the program's output.
  void emulate(std::string_view bytes) { feed(bytes); }
  void setSlaveMode(const termios& mode);

 private:
  friend struct EmulatorCallbacks;
  void runJobParent(const int jobPipe[2]);
  void feed(std::string_view bytes);
  void answerProgram(std::string_view bytes);
  void send(std::string_view bytes, bool answer);

  TerminalOptions options_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;
  bool exited_ = false;
  int waitStatus_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  void sendDueAnswers();
  int msUntilNextAnswer(int timeoutMs) const;

  struct Scheduled {
    std::chrono::steady_clock::time_point at;
    std::string bytes;
  };
  std::string heldQuery_;  // the start of a query not yet complete
  bool feeding_ = false;
  std::deque<Scheduled> scheduled_;  // answers to send, in order
  bool capturing_ = false;
  std::string captured_;
  std::string heldAnswers_;
  Cursor cursor_;
  int bells_ = 0;
  // The last few typings and answers, oldest first, for describe().
  struct Sent {
    bool answer;  // the terminal's answer to the program, not keys
    std::string bytes;
  };
  std::deque<Sent> lastSent_;
};

// The system call that a process is in, from /proc/PID/syscall: its number
// (-1 while it runs, outside one, or when the file cannot be read) and its
// six arguments.
struct BlockedCall {
  long number = -1;
  std::vector<unsigned long long> arguments = {};
  // In poll() or ppoll(), and whether that wait has a time limit.
  bool polls() const;
  bool pollHasTimeLimit() const;
};
BlockedCall blockedCall(pid_t pid);
// Whether process `pid` is blocked in poll() or ppoll() with no time limit
// (waiting for a key, holding no part of one), or with one (holding the
// beginning of a key for the escape delay, or pausing).
bool waitsWithoutTimeLimit(pid_t pid);
bool waitsWithTimeLimit(pid_t pid);

// Whether two terminal modes are the same in every field `stty -g` shows.
bool sameMode(const termios& a, const termios& b);

}  // namespace pty_test

#include "pty/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "pty/typed_keys.h"

namespace pty_test {

namespace {

using Clock = std::chrono::steady_clock;

void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t put = write(fd, data, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put;
    length -= static_cast<std::size_t>(put);
  }
}

void appendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | (c >> 18)));
    text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

// The emulator's callbacks: its answers to the program's questions go back
// to the program; cursor properties and the bell are recorded.
struct EmulatorCallbacks {
  static void answer(const char* bytes, std::size_t length, void* user) {
    static_cast<PtyTerminal*>(user)->answerProgram({bytes, length});
  }
  static int termProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursor_.visible = value->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE: self->cursor_.shape = value->number; break;
      case VTERM_PROP_CURSORBLINK: self->cursor_.blink = value->boolean != 0; break;
      default: break;
    }
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<PtyTerminal*>(user)->bells_;
    return 1;
  }
};

namespace {

const VTermScreenCallbacks screenCallbacks = {
    nullptr,                       // damage
    nullptr,                       // moverect
    nullptr,                       // movecursor
    &EmulatorCallbacks::termProp,  // settermprop
    &EmulatorCallbacks::bell,      // bell
    nullptr,                       // resize
    nullptr,                       // sb_pushline
    nullptr,                       // sb_popline
};

}  // namespace

std::vector<std::string> standardEnvironment() {
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
}

PtyTerminal::PtyTerminal(TerminalOptions options) : options_(options) {
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (options_.rawMode) {
    termios mode = {};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
  }
  vterm_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatorCallbacks::answer, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exited_) {
    if (job_ > 0) kill(job_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (vterm_ != nullptr) vterm_free(vterm_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// The child becomes a session leader with the slave as its controlling
// terminal, as a shell in a terminal window starts a program.
void PtyTerminal::start(const Launch& launch) {
  std::vector<std::string> environment =
      launch.environment.empty() ? standardEnvironment() : launch.environment;
  std::vector<char*> argv;
  for (const std::string& argument : launch.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  exited_ = false;
  job_ = -1;
  int jobPipe[2] = {-1, -1};
  if (launch.asJob && pipe(jobPipe) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    if (launch.asJob) runJobParent(jobPipe);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    if (!launch.inputFile.empty()) {
      int fd = open(launch.inputFile.c_str(), O_RDONLY);
      if (fd >= 0) dup2(fd, STDIN_FILENO);
    }
    if (!launch.outputFile.empty()) {
      int fd = open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, STDOUT_FILENO);
    }
    ::signal(SIGPIPE, SIG_DFL);
    if (launch.ignoreHangUp) ::signal(SIGHUP, SIG_IGN);
    if (launch.run) _exit(launch.run());
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (launch.asJob) {
    close(jobPipe[1]);
    pid_t job = -1;
    while (read(jobPipe[0], &job, sizeof job) < 0 && errno == EINTR) {
    }
    close(jobPipe[0]);
    job_ = job;
  }
}

// In the session leader of a job start: the job is forked into a process
// group of its own, made the terminal's foreground as a shell makes it, and
// goes on to start the program; the leader tells the test the job's process,
// waits for its end and ends the same way.
void PtyTerminal::runJobParent(const int jobPipe[2]) {
  close(jobPipe[0]);
  const pid_t job = fork();
  if (job < 0) _exit(127);
  if (job == 0) {
    close(jobPipe[1]);
    setpgid(0, 0);
    ::signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(slave_, getpid());
    ::signal(SIGTTOU, SIG_DFL);
    return;
  }
  setpgid(job, job);
  while (write(jobPipe[1], &job, sizeof job) < 0 && errno == EINTR) {
  }
  close(jobPipe[1]);
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

void PtyTerminal::type(std::string_view bytes) {
  send(bytes, false);
}

void PtyTerminal::send(std::string_view bytes, bool answer) {
  constexpr std::size_t sendsKept = 10;
  lastSent_.push_back({answer, std::string(bytes)});
  if (lastSent_.size() > sendsKept) lastSent_.pop_front();
  writeAll(master_, bytes.data(), bytes.size());
}

// The answers go out by the options' timing: the first piece `delayMs` after
// the question, after the answers before it; a cut answer's rest `gapMs`
// after its first piece, or each byte `byteGapMs` after the one before. While the program's output
// is fed to the emulator the answers wait for the end of the feed, so that a reply that libvterm
// hands over in pieces goes out whole, as a terminal sends it.
void PtyTerminal::answerProgram(std::string_view bytes) {
  if (capturing_) {
    captured_.append(bytes);
    return;
  }
  if (options_.holdAnswers) {
    heldAnswers_.append(bytes);
    return;
  }
  const AnswerTiming& timing = options_.timing;
  const Clock::time_point now = Clock::now();
  Clock::time_point at = now + std::chrono::milliseconds(timing.delayMs);
  if (!scheduled_.empty()) at = std::max(at, scheduled_.back().at);
  const bool joins = feeding_ && !scheduled_.empty() && scheduled_.back().at == at &&
                     timing.cutAfter == 0 && timing.byteGapMs == 0;
  if (timing.byteGapMs > 0) {
    for (char byte : bytes) {
      scheduled_.push_back({at, std::string(1, byte)});
      at += std::chrono::milliseconds(timing.byteGapMs);
    }
  } else if (joins) {
    scheduled_.back().bytes.append(bytes);
  } else if (timing.cutAfter == 0 || timing.cutAfter >= bytes.size()) {
    scheduled_.push_back({at, std::string(bytes)});
  } else {
    scheduled_.push_back({at, std::string(bytes.substr(0, timing.cutAfter))});
    scheduled_.push_back(
        {at + std::chrono::milliseconds(timing.gapMs), std::string(bytes.substr(timing.cutAfter))});
  }
  if (!feeding_) sendDueAnswers();
}

void PtyTerminal::sendDueAnswers() {
  const Clock::time_point now = Clock::now();
  while (!scheduled_.empty() && scheduled_.front().at <= now) {
    send(scheduled_.front().bytes, true);
    scheduled_.pop_front();
  }
}

// A wait of `timeoutMs` (-1: none), shortened to the next answer's time.
int PtyTerminal::msUntilNextAnswer(int timeoutMs) const {
  if (scheduled_.empty()) return timeoutMs;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(scheduled_.front().at - Clock::now()).count();
  const int next = static_cast<int>(std::max<long long>(left, 0));
  return timeoutMs < 0 ? next : std::min(timeoutMs, next);
}

void PtyTerminal::releaseAnswers() {
  options_.holdAnswers = false;
  send(heldAnswers_, true);
  heldAnswers_.clear();
}

namespace {

// The questions the harness may answer in the emulator's stead, and what
// each terminal answers to them (nothing where a terminal has no row).
constexpr std::string_view kittyQuery = "\x1b[?u";
constexpr std::string_view cursorStyleQuery = "\x1bP$q q\x1b\\";
constexpr std::string_view metaQuery = "\x1b[?1036$p";
constexpr std::string_view modifyOtherKeysQuery = "\x1b[?4m";
constexpr std::string_view attributesQuery = "\x1b[c";
constexpr std::string_view questions[] = {kittyQuery, cursorStyleQuery, metaQuery,
                                          modifyOtherKeysQuery, attributesQuery};

struct Reply {
  Answerer answerer;
  std::string_view question;
  std::string_view answer;
};
// clang-format off
constexpr Reply replies[] = {
    // xterm 379: a steady block cursor, metaSendsEscape reset, modifyOtherKeys
    // at the level asked for.
    {Answerer::xterm, cursorStyleQuery, "\x1bP1$r2 q\x1b\\"},
    {Answerer::xterm, metaQuery, "\x1b[?1036;2$y"},
    {Answerer::xterm, modifyOtherKeysQuery, "\x1b[>4;2m"},
    {Answerer::xterm, attributesQuery, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
    // kitty 0.26: its keyboard protocol, a blinking block, no metaSendsEscape.
    {Answerer::kitty, kittyQuery, "\x1b[?0u"},
    {Answerer::kitty, cursorStyleQuery, "\x1bP1$r1 q\x1b\\"},
    {Answerer::kitty, metaQuery, "\x1b[?1036;0$y"},
    {Answerer::kitty, attributesQuery, "\x1b[?62;c"},
    // VTE 0.70: metaSendsEscape known, neither the cursor style nor
    // modifyOtherKeys answered.
    {Answerer::vte, metaQuery, "\x1b[?1036;2$y"},
    {Answerer::vte, attributesQuery, "\x1b[?65;1;9c"},
    // The Linux console: the device attributes only.
    {Answerer::linuxConsole, attributesQuery, "\x1b[?6c"},
};
// clang-format on

}  // namespace

// The emulator gets the bytes in order. The questions that the harness
// answers (all of them for a terminal of a known kind; the kitty query and
// the DECRQM for metaSendsEscape, when the options say so, in the
// emulator's place) are answered right where they stand, after what the
// emulator answers for the bytes before them, and never reach the emulator,
// so that the program gets one answer; the bytes that may begin one wait for
// the next read.
void PtyTerminal::feed(std::string_view bytes) {
  output_.append(bytes);
  feeding_ = true;
  const bool scripted = options_.answerer != Answerer::emulator;
  const auto answerOf = [&](std::string_view question) -> std::optional<std::string> {
    if (scripted) {
      for (const Reply& r : replies) {
        if (r.answerer == options_.answerer && r.question == question) return std::string(r.answer);
      }
      return std::string();
    }
    if (question == kittyQuery && options_.kittyKeyboard) return std::string("\x1b[?0u");
    if (question == metaQuery && options_.metaSendsEscapeState != 0) {
      return "\x1b[?1036;" + std::to_string(options_.metaSendsEscapeState) + "$y";
    }
    return std::nullopt;  // the emulator's to answer
  };
  std::vector<std::string_view> taken;
  for (std::string_view q : questions) {
    if (answerOf(q)) taken.push_back(q);
  }
  std::string data = std::move(heldQuery_);
  heldQuery_.clear();
  data.append(bytes);
  std::size_t from = 0;
  for (std::size_t end = 1; end <= data.size(); ++end) {
    for (std::string_view q : taken) {
      if (end - from < q.size() || data.compare(end - q.size(), q.size(), q) != 0) continue;
      vterm_input_write(vterm_, data.data() + from, end - q.size() - from);
      from = end;
      const std::string answer = *answerOf(q);
      if (!answer.empty()) answerProgram(answer);
      break;
    }
  }
  std::size_t to = data.size();
  for (std::string_view q : taken) {
    for (std::size_t length = std::min(q.size() - 1, data.size() - from); length > 0; --length) {
      if (data.compare(data.size() - length, length, q.substr(0, length)) == 0) {
        to = std::min(to, data.size() - length);
        break;
      }
    }
  }
  if (from < to) vterm_input_write(vterm_, data.data() + from, to - from);
  heldQuery_ = data.substr(to);
  vterm_screen_flush_damage(screen_);
  feeding_ = false;
  sendDueAnswers();
}

std::string PtyTerminal::keySent(int vtermKey) {
  capturing_ = true;
  captured_.clear();
  vterm_keyboard_key(vterm_, static_cast<VTermKey>(vtermKey), VTERM_MOD_NONE);
  capturing_ = false;
  return captured_;
}

pid_t PtyTerminal::foregroundGroup() const {
  return tcgetpgrp(master_);
}

std::size_t PtyTerminal::pump(int timeoutMs) {
  std::size_t total = 0;
  pollfd watched = {master_, POLLIN, 0};
  int ready = poll(&watched, 1, msUntilNextAnswer(timeoutMs));
  sendDueAnswers();
  if (ready <= 0) return 0;
  char buffer[8192];
  for (;;) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    feed({buffer, static_cast<std::size_t>(got)});
    total += static_cast<std::size_t>(got);
  }
  return total;
}

Waited PtyTerminal::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return {true, {}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return {false, describe()};
    pump(static_cast<int>(std::min<long long>(left, 5)));
    if (!exited_ && pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        waitStatus_ = status;
        while (pump(0) > 0) {
        }
      }
    }
  }
}

Waited PtyTerminal::waitForText(std::string_view text, int timeoutMs) {
  return waitUntil([&] { return screenContains(text); }, timeoutMs);
}

void PtyTerminal::settle(int quietMs, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t written = 0;
  while (std::size_t got = pump(quietMs)) {
    written += got;
    if (Clock::now() >= deadline) {
      throw std::runtime_error("settle: the program was still writing after " +
                               std::to_string(timeoutMs) + " ms (" + std::to_string(written) +
                               " bytes), never quiet for " + std::to_string(quietMs) + " ms");
    }
  }
}

Waited PtyTerminal::waitForExit(int timeoutMs) {
  return waitUntil([&] { return exited_; }, timeoutMs);
}

std::string PtyTerminal::row(int row) const {
  std::string text;
  for (int column = 0; column < options_.columns; ++column) {
    VTermScreenCell cell = {};
    vterm_screen_get_cell(screen_, {row - 1, column}, &cell);
    appendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    if (cell.width > 1) column += cell.width - 1;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> PtyTerminal::rows() const {
  std::vector<std::string> all;
  for (int r = 1; r <= options_.rows; ++r) all.push_back(row(r));
  return all;
}

bool PtyTerminal::screenContains(std::string_view text) const {
  for (int r = 1; r <= options_.rows; ++r) {
    if (row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

Cursor PtyTerminal::cursor() const {
  VTermPos place = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &place);
  Cursor c = cursor_;
  c.row = place.row + 1;
  c.column = place.col + 1;
  return c;
}

std::string PtyTerminal::describe() const {
  std::string picture = "the terminal shows (" + std::to_string(options_.rows) + " rows of " +
                        std::to_string(options_.columns) + " columns, trailing blanks left out):\n";
  auto number = [](int r) {
    std::string n = std::to_string(r);
    return std::string(n.size() < 5 ? 5 - n.size() : 0, ' ') + n;
  };
  for (int r = 1; r <= options_.rows; ++r) {
    const std::string text = row(r);
    int last = r;
    while (text.empty() && last < options_.rows && row(last + 1).empty()) ++last;
    if (last > r) {
      picture += number(r) + " to " + std::to_string(last) + " blank\n";
      r = last;
    } else {
      picture += number(r) + " |" + text + "\n";
    }
  }
  const Cursor c = cursor();
  static constexpr const char* shapes[] = {"a block", "an underline", "a bar"};
  const bool known = c.shape >= 1 && c.shape <= 3;
  picture += "the cursor at row " + std::to_string(c.row) + ", column " + std::to_string(c.column) +
             ": " + (known ? shapes[c.shape - 1] : "shape " + std::to_string(c.shape)) +
             (c.blink ? ", blinking" : ", steady") + (c.visible ? "" : ", hidden") + "\n";
  picture += "bells rung: " + std::to_string(bells_) + "; the program ";
  if (!exited_) {
    picture += "runs\n";
  } else if (WIFEXITED(waitStatus_)) {
    picture += "ended with status " + std::to_string(WEXITSTATUS(waitStatus_)) + "\n";
  } else if (WIFSIGNALED(waitStatus_)) {
    picture += "was ended by signal " + std::to_string(WTERMSIG(waitStatus_)) + "\n";
  } else {
    picture += "ended\n";
  }
  if (lastSent_.empty()) {
    picture += "no keys typed\n";
    return picture;
  }
  // A long typing (a whole run's replies) is cut, keeping its end: the keys
  // typed last are the ones a reader looks for. The terminal's answers
  // show as their bytes, among the keys in the order they were sent.
  constexpr std::size_t shownLength = 240;
  picture += "the last keys typed, oldest first, one typing a line:\n";
  for (const Sent& sent : lastSent_) {
    std::string shown =
        sent.answer ? "the terminal's answer " + bytesShown(sent.bytes) : keyNamesOf(sent.bytes);
    if (shown.size() > shownLength) shown = "... " + shown.substr(shown.size() - shownLength);
    picture += "    " + shown + "\n";
  }
  return picture;
}

char32_t PtyTerminal::cellCharacter(int row, int column) const {
  VTermScreenCell cell = {};
  vterm_screen_get_cell(screen_, {row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

bool PtyTerminal::cellHasDefaultColours(int row, int column) const {
  VTermScreenCell cell = {};
  vterm_screen_get_cell(screen_, {row - 1, column - 1}, &cell);
  return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

// The kernel tells the foreground process group with SIGWINCH.
void PtyTerminal::resize(int rows, int columns) {
  options_.rows = rows;
  options_.columns = columns;
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  vterm_set_size(vterm_, rows, columns);
  vterm_screen_flush_damage(screen_);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::scribble(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void PtyTerminal::hangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyTerminal::signal(int number) {
  if (programPid() > 0) kill(programPid(), number);
}

bool PtyTerminal::programStopped() const {
  std::ifstream file("/proc/" + std::to_string(programPid()) + "/stat");
  std::string stat;
  std::getline(file, stat);
  const std::size_t name = stat.rfind(')');
  return name != std::string::npos && stat.compare(name, 3, ") T") == 0;
}

void PtyTerminal::setSlaveMode(const termios& mode) {
  tcsetattr(slave_, TCSANOW, &mode);
}

int PtyTerminal::unreadInput() const {
  int count = 0;
  if (ioctl(slave_, FIONREAD, &count) != 0) return -1;
  return count;
}

long long PtyTerminal::programBytesRead() const {
  std::ifstream file("/proc/" + std::to_string(programPid()) + "/io");
  for (std::string name; file >> name;) {
    long long count = -1;
    if (!(file >> count)) break;
    if (name == "rchar:") return count;
  }
  return -1;
}

// The mark is an operating system command that no program sends; it is
// written on the program's side of the terminal, so it comes after all the
// program wrote before, and is taken out before the emulator sees it.
Waited PtyTerminal::catchUp(int timeoutMs) {
  constexpr std::string_view mark = "\x1b]7777;pty-harness-mark\x07";
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  writeAll(slave_, mark.data(), mark.size());
  std::string got;
  for (;;) {
    if (const std::size_t at = got.find(mark); at != std::string::npos) {
      got.erase(at, mark.size());
      feed(got);
      return {true, {}};
    }
    // What cannot be the mark's beginning goes on to the emulator at once,
    // so that the answers to questions in it are not held up.
    const std::size_t keep = std::min(got.size(), mark.size() - 1);
    feed(std::string_view(got).substr(0, got.size() - keep));
    got.erase(0, got.size() - keep);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      feed(got);
      return {false, describe()};
    }
    pollfd watched = {master_, POLLIN, 0};
    const int ready =
        poll(&watched, 1, msUntilNextAnswer(static_cast<int>(std::min<long long>(left, 5))));
    sendDueAnswers();
    if (ready <= 0) continue;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
}

termios PtyTerminal::slaveMode() const {
  termios mode = {};
  tcgetattr(slave_, &mode);
  return mode;
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

bool BlockedCall::polls() const {
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// poll()'s third argument is its limit in milliseconds (-1: none, shown in
// either width), ppoll()'s a pointer to it (null: none).
bool BlockedCall::pollHasTimeLimit() const {
  if (arguments.size() < 3) return false;
  const unsigned long long limit = arguments[2];
  if (number == SYS_ppoll) return limit != 0;
  return limit != 0xffffffffULL && limit != ~0ULL;
}

BlockedCall blockedCall(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  std::getline(file, line);
  std::istringstream fields(line);
  BlockedCall call;
  if (!(fields >> call.number)) return {};  // "running", or no file
  for (std::string argument; call.arguments.size() < 6 && fields >> argument;) {
    call.arguments.push_back(std::stoull(argument, nullptr, 16));
  }
  return call;
}

bool waitsWithoutTimeLimit(pid_t pid) {
  const BlockedCall call = blockedCall(pid);
  return call.polls() && call.arguments.size() >= 3 && !call.pollHasTimeLimit();
}

bool waitsWithTimeLimit(pid_t pid) {
  const BlockedCall call = blockedCall(pid);
  return call.polls() && call.pollHasTimeLimit();
}

}  // namespace pty_test

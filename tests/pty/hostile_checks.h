// What the tests that feed the real binary hostile input and failing streams
// check after every run: that no byte of the screen's content reached the
// terminal as a control code, that no cell of the emulator holds one, and
// that the emulator's rows are the ones the quiz should show. Also the code
// page 437 glyphs and the quiz's own rows as these tests see them (from the
// quiz's script), and the small waits these tests share.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_harness.h"
#include "support/files.h"
#include "support/quiz_script.h"

namespace hostile {

// --- The display's character set ---------------------------------------------

using script::cp437;
using script::utf8;

// What a terminal shows for a code of the screen: its glyph in a UTF-8
// locale; in any other locale printable ASCII as itself, 0 and 255 as blanks
// and every other code as the stand-in "?".
inline std::string shownAs(std::uint8_t code, bool utf8Locale) {
  if (utf8Locale) return utf8(cp437[code]);
  if (code == 0 || code == 255) return " ";
  if (code >= 32 && code <= 126) return std::string(1, static_cast<char>(code));
  return "?";
}

inline std::string shownAs(std::string_view codes, bool utf8Locale = true) {
  std::string text;
  for (char c : codes) text += shownAs(static_cast<std::uint8_t>(c), utf8Locale);
  return text;
}

// --- Control codes in the output and in the cells ------------------------------

// Walks everything the program wrote to the terminal and notes each byte that
// is neither part of one of the terminal's own control sequences that the
// display sends (CSI with a final byte of cursor moves, erases, SGR, DECSTBM,
// DECSCUSR, DECTCEM, the start-up questions with DECRQM and DECRQSS for the
// cursor style, the keypad's modes and the keyboard modes),
// nor CR, LF, BS or BEL, nor a glyph. A glyph is a printable character in
// well-formed UTF-8 (no C1 control) in a UTF-8 locale, and printable ASCII
// otherwise. A byte of the screen's content that reached the terminal as a
// control code shows up here as a stray C0 or C1 code, DEL, or an escape
// sequence the display never sends.
inline std::vector<std::string> strayControlCodes(std::string_view out, bool utf8Locale = true) {
  static constexpr std::string_view sequenceFinals = "ACDHJKmrqhlncup";
  std::vector<std::string> notes;
  auto note = [&](std::size_t at, std::size_t length, const char* what) {
    char head[64];
    std::snprintf(head, sizeof head, "offset %zu, %s:", at, what);
    std::string text = head;
    for (std::size_t k = at; k < std::min(out.size(), at + std::max<std::size_t>(length, 8)); ++k) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(out[k]));
      text += hex;
    }
    if (notes.size() < 20) notes.push_back(text);
  };
  std::size_t i = 0;
  while (i < out.size()) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      std::size_t j = i + 1;
      bool known = false;
      if (j < out.size() && out[j] == '[') {
        ++j;
        while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;
        while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
        known = j < out.size() && sequenceFinals.find(out[j]) != std::string_view::npos;
      }
      if (j < out.size() && (out[j] == '=' || out[j] == '>')) {
        known = true;  // DECKPAM, DECKPNM
      }
      static constexpr std::string_view cursorStyleQuery = "P$q q\x1b\\";
      if (out.substr(j, cursorStyleQuery.size()) == cursorStyleQuery) {
        known = true;
        j += cursorStyleQuery.size() - 1;
      }
      if (known) {
        i = j + 1;
      } else {
        note(i, j - i + 1, "an escape sequence the display never sends");
        ++i;
      }
      continue;
    }
    if (b == '\r' || b == '\n' || b == '\b' || b == '\a') {
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      note(i, 1, "a C0 control code or DEL");
      ++i;
      continue;
    }
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (!utf8Locale) {
      note(i, 1, "a byte above 127 outside a UTF-8 locale");
      ++i;
      continue;
    }
    const std::size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                               : b >= 0xE0 && b <= 0xEF ? 3
                               : b >= 0xF0 && b <= 0xF4 ? 4
                                                        : 0;
    char32_t c = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool wellFormed = length != 0 && i + length <= out.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      const auto next = static_cast<unsigned char>(out[i + k]);
      wellFormed = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!wellFormed) {
      note(i, 1, "malformed UTF-8");
      ++i;
      continue;
    }
    if (c >= 0x80 && c < 0xA0) note(i, length, "a C1 control code");
    i += length;
  }
  return notes;
}

// Notes each cell of the emulator that holds a control character.
inline std::vector<std::string> controlCharactersInCells(const pty_test::PtyTerminal& t) {
  std::vector<std::string> notes;
  for (int row = 1; row <= t.rowsCount(); ++row) {
    for (int column = 1; column <= t.columnsCount(); ++column) {
      const char32_t c = t.cellCharacter(row, column);
      if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        notes.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                        " holds U+" + std::to_string(static_cast<unsigned>(c)));
      }
    }
  }
  return notes;
}

// Both checks, as test expectations.
inline void expectNoControlCodeShown(const pty_test::PtyTerminal& t, bool utf8Locale = true) {
  EXPECT_EQ(strayControlCodes(t.output(), utf8Locale), std::vector<std::string>{})
      << "content reached the terminal as a control code";
  EXPECT_EQ(controlCharactersInCells(t), std::vector<std::string>{});
}

// --- The quiz's rows -----------------------------------------------------------

using script::rightAnswers;

// The rows of the text area that a run has written so far, from the first,
// as if the area never scrolled; the last is the cursor's row. Each row is
// held as the emulator reads it back: UTF-8, without trailing blanks.
class Transcript {
 public:
  explicit Transcript(int width = 80) : width_(width) {
    line(script::title);
    question(0);
  }

  // A reply typed at the open prompt, given as the glyphs it shows, and its
  // Enter; then the next question's rows, or after the tenth the closing rows.
  // A plain letter, blanks around it allowed, scores when it is the answer.
  void reply(const std::string& shown) {
    rows_.pop_back();
    line("? " + shown);
    if (answered_ < 10) {
      std::string letter = shown;
      letter.erase(0, letter.find_first_not_of(' '));
      letter.erase(letter.find_last_not_of(' ') + 1);
      if (letter.size() == 1) letter[0] = static_cast<char>(std::toupper(letter[0]));
      if (letter == rightAnswers[static_cast<std::size_t>(answered_)]) ++score_;
    }
    ++answered_;
    if (answered_ < 10) {
      question(answered_);
    } else if (answered_ == 10) {
      closing();
    } else {
      rows_.push_back("");
    }
  }
  // A line being typed at the open prompt, not yet ended.
  void typing(const std::string& shown) {
    rows_.pop_back();
    line("? " + shown);
  }

  // The screen's text area: the last `textRows` rows, or all of them padded
  // with empty rows.
  std::vector<std::string> textArea(int textRows) const {
    std::vector<std::string> area;
    const std::size_t first =
        rows_.size() > static_cast<std::size_t>(textRows) ? rows_.size() - textRows : 0;
    area.assign(rows_.begin() + static_cast<std::ptrdiff_t>(first), rows_.end());
    area.resize(static_cast<std::size_t>(textRows));
    return area;
  }

 private:
  // The last rows, after the tenth reply.
  void closing() {
    line("Score:  " + std::to_string(score_) + " /10");
    line(script::thanks);
    line("");
    line(script::credit);
    rows_.push_back("?");
  }
  void question(int i) {
    line("");
    line(script::questions[i].text);
    line("");  // the last 10 of the question field's 90 characters
    line(script::questions[i].choices);
    rows_.push_back("?");
  }
  // A line of glyphs, wrapped at the display's width.
  void line(const std::string& text) {
    std::vector<std::string> glyphs;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(text[i]);
      if (lead >= 0xF0) {
        length = 4;
      } else if (lead >= 0xE0) {
        length = 3;
      } else if (lead >= 0xC0) {
        length = 2;
      }
      glyphs.push_back(text.substr(i, length));
      i += length;
    }
    std::size_t at = 0;
    do {
      std::string row;
      for (std::size_t k = at; k < std::min(glyphs.size(), at + width_); ++k) row += glyphs[k];
      while (!row.empty() && row.back() == ' ') row.pop_back();
      rows_.push_back(row);
      at += width_;
    } while (at < glyphs.size());
    // A line that fills its last row exactly leaves the cursor on the next.
  }

  std::size_t width_;
  std::vector<std::string> rows_;
  int answered_ = 0;
  int score_ = 0;
};

// The last DECSCUSR the program wrote: the cursor style it gave back.
inline std::string lastCursorStyle(const std::string& output) {
  for (std::size_t at = output.rfind(" q"); at != std::string::npos && at > 0;
       at = output.rfind(" q", at - 1)) {
    const std::size_t start = output.rfind("\x1b[", at);
    if (start == std::string::npos) return {};
    const std::string number = output.substr(start + 2, at - start - 2);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
      return number;
    }
  }
  return {};
}

inline constexpr int underlineShape = 2;  // VTERM_PROP_CURSORSHAPE_UNDERLINE
inline constexpr int blockShape = 1;

// A run of the quiz on a pseudo-terminal, with the waits and the checks of
// the end that these tests share.
class QuizOnPty : public ::testing::Test {
 protected:
  // Starts the quiz, or the program the launch names.
  void startQuiz(pty_test::TerminalOptions options = {}, pty_test::Launch launch = {}) {
    terminal_ = std::make_unique<pty_test::PtyTerminal>(options);
    before_ = terminal_->slaveMode();
    if (launch.arguments.empty()) launch.arguments = {MVQ_BINARY};
    terminal_->start(launch);
  }
  pty_test::PtyTerminal& t() { return *terminal_; }

  // Until `row` shows `text` and the cursor is shown at `column` of it.
  pty_test::Waited waitForLine(int row, const std::string& text, int column) {
    return t().waitUntil([&] {
      const pty_test::Cursor c = t().cursor();
      return c.visible && c.row == row && c.column == column && t().row(row) == text;
    });
  }

  // At an empty reply line: a key typed and taken back, so that the program
  // has read everything sent before it, the terminal's answers among them.
  // programBytesRead() then grows by what is typed.
  void readAllSent() {
    const pty_test::Cursor at = t().cursor();
    t().type("z");
    ASSERT_TRUE(waitForLine(at.row, "? z", at.column + 1));
    t().type("\x15");
    ASSERT_TRUE(waitForLine(at.row, "?", at.column));
  }

  // Until the text area shows what the transcript holds, the cursor after the
  // open prompt's "? ".
  pty_test::Waited waitForPromptOf(const Transcript& transcript, int textRows = 24) {
    const std::vector<std::string> area = transcript.textArea(textRows);
    return t().waitUntil([&] {
      for (int row = 1; row <= textRows; ++row) {
        if (t().row(row) != area[static_cast<std::size_t>(row - 1)]) return false;
      }
      const pty_test::Cursor c = t().cursor();
      return c.visible && c.column == 3 && t().row(c.row) == "?";
    });
  }

  // Types each reply with its Enter, waiting for the next prompt, and then
  // the final line; the run ends normally and shows its last screen.
  void finishQuiz(Transcript& transcript, int fromQuestion) {
    for (int q = fromQuestion; q < 10; ++q) {
      const std::string& reply = rightAnswers[static_cast<std::size_t>(q)];
      t().type(reply + "\r");
      transcript.reply(reply);
      ASSERT_TRUE(waitForPromptOf(transcript)) << "question " << q + 1 << "\n"
                                               << ::testing::PrintToString(t().rows());
    }
    t().type("bye\r");
    transcript.reply("bye");
    expectNormalEnd(transcript);
  }

  void expectNormalEnd(const Transcript& transcript) {
    ASSERT_TRUE(t().waitForExit());
    ASSERT_TRUE(WIFEXITED(t().waitStatus())) << "ended by signal " << WTERMSIG(t().waitStatus());
    EXPECT_EQ(WEXITSTATUS(t().waitStatus()), 0);
    const std::vector<std::string> area = transcript.textArea(24);
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(t().row(row), area[static_cast<std::size_t>(row - 1)]) << "row " << row;
    }
    EXPECT_EQ(t().row(25), "");
    EXPECT_TRUE(pty_test::sameMode(before_, t().slaveMode()));
  }

  std::unique_ptr<pty_test::PtyTerminal> terminal_;
  termios before_ = {};
};

// --- Processes -----------------------------------------------------------------

// CPU time, user and system, of the children reaped so far, in milliseconds.
inline long reapedChildrenCpuMs() {
  rusage usage = {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}

using pty_test::waitsWithoutTimeLimit;

using test_support::temporaryFile;

// A named pipe for a standard input that comes slowly, or never. It is open
// for reading and writing, so that neither this open nor the program's waits
// for the other end; removed with its owner.
class Fifo {
 public:
  Fifo() : path_(temporaryFile("")) {
    std::remove(path_.c_str());
    if (mkfifo(path_.c_str(), 0600) == 0) writer_ = open(path_.c_str(), O_RDWR);
  }
  ~Fifo() {
    closeWriter();
    std::remove(path_.c_str());
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  bool ok() const { return writer_ >= 0; }
  const std::string& path() const { return path_; }
  int writer() const { return writer_; }
  // The end of the input.
  void closeWriter() {
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }

 private:
  std::string path_;
  int writer_ = -1;
};

using test_support::fileText;

// Types `bytes` as fast as the terminal takes them, reading what the program
// writes meanwhile so that neither side waits for the other. False when the
// terminal stopped taking them.
inline bool typeFlood(pty_test::PtyTerminal& t, std::string_view bytes, int timeoutMs = 20000) {
  std::size_t sent = 0;
  int idleMs = 0;
  while (sent < bytes.size()) {
    pollfd watched = {t.masterFd(), POLLIN | POLLOUT, 0};
    if (poll(&watched, 1, 10) <= 0) {
      idleMs += 10;
      if (idleMs > timeoutMs) return false;
      continue;
    }
    idleMs = 0;
    if ((watched.revents & POLLIN) != 0) t.pump(0);
    if ((watched.revents & POLLOUT) != 0) {
      const std::size_t chunk = std::min<std::size_t>(bytes.size() - sent, 4096);
      const ssize_t put = write(t.masterFd(), bytes.data() + sent, chunk);
      if (put > 0) sent += static_cast<std::size_t>(put);
      if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
  }
  return true;
}

}  // namespace hostile

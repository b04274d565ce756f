// What the tests that feed the real binary hostile input and failing streams
// check after every run: that no byte of the screen's content reached the
// terminal as a control code, that no cell of the emulator holds one, and
// that the emulator's rows are the ones the quiz should show. Also the code
// page 437 glyphs, the quiz's own rows, and the small waits these tests share.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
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

namespace hostile {

// --- The display's character set ---------------------------------------------

// The glyph of every code of code page 437 as the PC's display draws it: the
// pictures of codes 1 to 31 and 127, and 0 and 255 as blanks (255 is the
// no-break space).
inline constexpr char32_t cp437[256] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

inline std::string utf8(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return text;
}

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
// DECSCUSR, DECTCEM, the start-up questions and the kitty keyboard modes),
// nor CR, LF, BS or BEL, nor a glyph. A glyph is a printable character in
// well-formed UTF-8 (no C1 control) in a UTF-8 locale, and printable ASCII
// otherwise. A byte of the screen's content that reached the terminal as a
// control code shows up here as a stray C0 or C1 code, DEL, or an escape
// sequence the display never sends.
inline std::vector<std::string> strayControlCodes(std::string_view out, bool utf8Locale = true) {
  static constexpr std::string_view sequenceFinals = "ACDHJKmrqhlncu";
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

inline constexpr const char* questions[10][2] = {
    {"1. Which planet of the solar system is known as the Red Planet?",
     "[A] Venus [B] Jupiter [C] Mars"},
    {"2. What is the chemical symbol of gold?", "[A] Ag [B] Au [C] Gd"},
    {"3. Which is the largest ocean on Earth?",
     "[A] Atlantic Ocean [B] Indian Ocean [C] Pacific Ocean"},
    {"4. Who wrote the play Romeo and Juliet?",
     "[A] William Shakespeare [B] Charles Dickens [C] Jane Austen"},
    {"5. At what temperature in degrees Celsius does water boil at sea level?",
     "[A] 100 [B] 90 [C] 120"},
    {"6. Which is the smallest prime number?", "[A] 0 [B] 2 [C] 1"},
    {"7. What is the capital city of Australia?", "[A] Sydney [B] Melbourne [C] Canberra"},
    {"8. How many sides does a hexagon have?", "[A] Five [B] Six [C] Eight"},
    {"9. Which gas do green plants take in from the air for photosynthesis?",
     "[A] Oxygen [B] Nitrogen [C] Carbon dioxide"},
    {"10. In which year did people first land on the Moon?", "[A] 1969 [B] 1959 [C] 1979"},
};
inline const std::vector<std::string> rightAnswers = {"C", "B", "C", "A", "A",
                                                      "B", "C", "B", "C", "A"};

// The rows of the text area that a run has written so far, from the first,
// as if the area never scrolled; the last is the cursor's row. Each row is
// held as the emulator reads it back: UTF-8, without trailing blanks.
class Transcript {
 public:
  explicit Transcript(int width = 80) : width_(width) {
    line("Mirvaket Quiz");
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
    line("Thank you for playing our little game! :)");
    line("");
    line("Code: kavro");
    rows_.push_back("?");
  }
  void question(int i) {
    line("");
    line(questions[i][0]);
    line("");  // the last 10 of the question field's 90 characters
    line(questions[i][1]);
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
  bool waitForLine(int row, const std::string& text, int column) {
    return t().waitUntil([&] {
      const pty_test::Cursor c = t().cursor();
      return c.visible && c.row == row && c.column == column && t().row(row) == text;
    });
  }

  // Until the text area shows what the transcript holds, the cursor after the
  // open prompt's "? ".
  bool waitForPromptOf(const Transcript& transcript, int textRows = 24) {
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

// Whether process `pid` is blocked in poll() with no time limit: it waits
// for a key and holds no half-received sequence (whose escape delay would be
// a time limit). Reads the system call it is blocked in from /proc.
inline bool waitsWithoutTimeLimit(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  std::string fds;
  std::string count;
  std::string limit;
  if (!(file >> number >> fds >> count >> limit)) return false;
  // poll(fds, n, -1), or ppoll(fds, n, NULL, ...)
  if (number == "7") return limit == "0xffffffff" || limit == "0xffffffffffffffff";
  if (number == "271") return limit == "0x0";
  return false;
}

inline std::string temporaryFile(const std::string& contents) {
  char name[] = "/tmp/mvq_hostile_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) {
    std::size_t done = 0;
    while (done < contents.size()) {
      const ssize_t put = write(fd, contents.data() + done, contents.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    close(fd);
  }
  return name;
}

inline std::string fileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

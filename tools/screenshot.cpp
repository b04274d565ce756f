// Draws docs/screenshot.svg: the quiz as a real terminal shows it. The quiz
// runs on a pseudo-terminal whose other side is a terminal emulator
// (libvterm, through the pty test harness); a few replies are typed, and the
// emulator's cells are written out as an SVG of a light-grey-on-black
// 80 x 25 screen with its cursor, and as text, a line per row (trailing
// blanks left out), the screen that the picture must show.
// Usage: mvq_screenshot path/to/mirvaket-quiz path/to/screenshot.svg path/to/screenshot.txt
// (`cmake --build build/ci --target screenshot` draws the checked-in ones).
#include <cstdio>
#include <fstream>
#include <string>

#include "pty/pty_harness.h"

namespace {

constexpr int cellWidth = 9;
constexpr int cellHeight = 18;
constexpr int rows = 25;
constexpr int columns = 80;

// A row as SVG text with every character placed at its own cell: one x for
// each character, the blanks left out. No browser then has a say in the
// advance of a glyph or in blanks (which Chromium drops or stretches), so
// the picture shows the same rows and columns in every one.
std::string svgRow(const std::string& utf8, int row) {
  std::string xs;
  std::string text;
  int column = 0;
  for (std::size_t i = 0; i < utf8.size(); ++column) {
    std::size_t length = 1;
    while (i + length < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    const std::string character = utf8.substr(i, length);
    i += length;
    if (character == " ") continue;
    if (!xs.empty()) xs += ' ';
    xs += std::to_string(column * cellWidth);
    if (character == "&") {
      text += "&amp;";
    } else if (character == "<") {
      text += "&lt;";
    } else if (character == ">") {
      text += "&gt;";
    } else {
      text += character;
    }
  }
  if (text.empty()) return {};
  return "<text x=\"" + xs + "\" y=\"" + std::to_string(row * cellHeight - 4) + "\">" + text +
         "</text>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s path/to/mirvaket-quiz path/to/screenshot.svg path/to/screenshot.txt\n",
                 argv[0]);
    return 2;
  }
  pty_test::PtyTerminal terminal({25, 80});
  terminal.start({{argv[1]}, {}, {}, {}});
  if (!terminal.waitForText("[A]")) return 1;
  terminal.settle(150);
  // Each reply, then what it brings; the picture is the same on every run.
  const char* const steps[][2] = {{"C\r", "2. What"},
                                  {"b\r", "3. Which"},
                                  {"\"C\"\r", "4. Who"},
                                  {"c,a\r", "Redo from start"},
                                  {"Shakesp", "? Shakesp"}};
  for (const auto& step : steps) {
    terminal.type(step[0]);
    if (!terminal.waitForText(step[1])) return 1;
  }
  terminal.settle(100);

  std::ofstream svg(argv[2]);
  std::ofstream text(argv[3]);
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << columns * cellWidth + 16
      << "\" height=\"" << rows * cellHeight + 16 << "\" viewBox=\"-8 -8 "
      << columns * cellWidth + 16 << " " << rows * cellHeight + 16 << "\">\n"
      << "<rect x=\"-8\" y=\"-8\" width=\"100%\" height=\"100%\" fill=\"#000\"/>\n"
      << "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\" "
         "fill=\"#aaa\" xml:space=\"preserve\">\n";
  for (int row = 1; row <= rows; ++row) {
    const std::string line = terminal.row(row);
    svg << svgRow(line, row);
    text << line << "\n";
  }
  svg << "</g>\n";
  const pty_test::Cursor cursor = terminal.cursor();
  if (cursor.visible) {
    // Overwrite mode: an underline under the cell.
    svg << "<rect x=\"" << (cursor.column - 1) * cellWidth << "\" y=\""
        << cursor.row * cellHeight - 3 << "\" width=\"" << cellWidth
        << "\" height=\"2\" fill=\"#aaa\"/>\n";
  }
  svg << "</svg>\n";
  terminal.signal(15);
  terminal.waitForExit();
  return 0;
}

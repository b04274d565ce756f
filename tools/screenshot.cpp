// Draws docs/screenshot.svg: the quiz as a real terminal shows it. The quiz
// runs on a pseudo-terminal whose other side is a terminal emulator
// (libvterm, through the pty test harness); a few replies are typed, and the
// emulator's cells are written out as an SVG of a light-grey-on-black
// 80 x 25 screen with its cursor.
// Usage: mvq_screenshot path/to/mirvaket-quiz path/to/screenshot.svg
// (`cmake --build build/ci --target screenshot` draws the checked-in one).
#include <cstdio>
#include <fstream>
#include <string>

#include "pty/pty_harness.h"

namespace {

// A row as the emulator shows it, escaped for XML and padded with blanks to
// the full width so that every row is spaced alike.
std::string xmlRow(const std::string& utf8, int columns) {
  std::string out;
  int characters = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  if (characters < columns) out.append(static_cast<std::size_t>(columns - characters), ' ');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s path/to/mirvaket-quiz path/to/screenshot.svg\n", argv[0]);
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

  constexpr int cellWidth = 9;
  constexpr int cellHeight = 18;
  constexpr int rows = 25;
  constexpr int columns = 80;
  std::ofstream svg(argv[2]);
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << columns * cellWidth + 16
      << "\" height=\"" << rows * cellHeight + 16 << "\" viewBox=\"-8 -8 "
      << columns * cellWidth + 16 << " " << rows * cellHeight + 16 << "\">\n"
      << "<rect x=\"-8\" y=\"-8\" width=\"100%\" height=\"100%\" fill=\"#000\"/>\n"
      << "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\" "
         "fill=\"#aaa\" xml:space=\"preserve\">\n";
  for (int row = 1; row <= rows; ++row) {
    const std::string line = xmlRow(terminal.row(row), columns);
    svg << "<text x=\"0\" y=\"" << row * cellHeight - 4 << "\" textLength=\"" << columns * cellWidth
        << "\" lengthAdjust=\"spacing\">" << line << "</text>\n";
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

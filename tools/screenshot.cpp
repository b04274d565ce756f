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

// One code point as UTF-8, escaped for XML.
std::string xmlCharacter(char32_t c) {
  switch (c) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    case 0: return " ";
    default: break;
  }
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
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
    std::string line;
    for (int column = 1; column <= columns; ++column) {
      line += xmlCharacter(terminal.cellCharacter(row, column));
    }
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

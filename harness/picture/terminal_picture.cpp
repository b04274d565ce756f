/*
 * Runs the painter's bytes through libvterm and compares the screen that results with the text
 * memory. While fed bytes are parsed, libvterm calls back to record the cursor's visibility and
 * shape and the bells; cells and the cursor's place are instead read from it on demand. The
 * comparison turns each text memory cell into the look it should have on the terminal and stops at
 * the first that differs. Places count from 1 here and from 0 in libvterm, so they are converted
 * wherever the two meet.
 */
#include "picture/terminal_picture.h"

#include <vterm.h>

#include <algorithm>

#include "platform/posix/cp437.h"

namespace platform::posix {

// libvterm hands back as `user` the pointer registered with the callbacks, here the picture
// itself. Returning 1 reports the event as handled.
struct PictureCallbacks {
  static int termProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<TerminalPicture*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      self->visible_ = value->boolean != 0;
      // Kept apart from visible_, which holds just the latest state: a hide followed by a show
      // within one feed still leaves its trace here.
      if (!self->visible_) self->hiddenDuringFeed_ = true;
    } else if (prop == VTERM_PROP_CURSORSHAPE) {
      // A bar, the third shape libvterm knows, counts as an underline.
      self->shape_ = value->number == VTERM_PROP_CURSORSHAPE_BLOCK ? CursorShape::block
                                                                   : CursorShape::underline;
    }
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<TerminalPicture*>(user)->bells_;
    return 1;
  }
};

namespace {

// The entries are matched by position, so their order must follow libvterm's struct. libvterm
// keeps the pointer rather than a copy, so the table must outlive every picture.
const VTermScreenCallbacks pictureCallbacks = {
    nullptr,                      // damage
    nullptr,                      // moverect
    nullptr,                      // movecursor
    &PictureCallbacks::termProp,  // settermprop
    &PictureCallbacks::bell,      // bell
    nullptr,                      // resize
    nullptr,                      // sb_pushline
    nullptr,                      // sb_popline
};

// The mask keeps the lead byte's payload bits: for C3 A9, extra is 1, the lead gives 3, and 3 << 6
// | 0x29 is U+00E9. Empty text counts as a blank.
char32_t firstCodePoint(std::string_view utf8) {
  if (utf8.empty()) return U' ';
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code = lead & (0x3F >> extra);
  for (int i = 1; i <= extra && i < static_cast<int>(utf8.size()); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) & 0x3F);
  }
  return code;
}

void appendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
    return;
  }
  if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// Tests after the first digit, so that 0 still yields one; short codes are padded to four digits,
// as in U+00E9.
std::string hexCode(char32_t code) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), digits[code & 15]);
    code >>= 4;
  } while (code != 0);
  return "U+" + std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

// The PC's colour bits are blue, green, red from the lowest; the terminal's
// palette has them the other way round.
int terminalColour(int pcColour) {
  // Green keeps its place while blue and red swap: 1 becomes 4, and 6 becomes 3.
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

}  // namespace

TerminalPicture::TerminalPicture(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Registered before the reset, so that the cursor properties the reset sets are recorded too.
  // The picture's address is stored here, so it must stay where it is.
  vterm_screen_set_callbacks(screen_, &pictureCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

TerminalPicture::~TerminalPicture() {
  // Frees the screen as well, which belongs to the terminal.
  vterm_free(vterm_);
}

void TerminalPicture::feed(std::string_view bytes) {
  // A cursor already hidden when the feed begins counts as hidden during it.
  hiddenDuringFeed_ = !visible_;
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void TerminalPicture::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  vterm_screen_flush_damage(screen_);
}

ShownCell TerminalPicture::cell(CellPlace place) const {
  VTermScreenCell shown = {};
  vterm_screen_get_cell(screen_, {place.row - 1, place.column - 1}, &shown);
  ShownCell cell;
  // A cell never written or erased holds 0 and compares equal to a written blank.
  cell.glyph = shown.chars[0] == 0 ? U' ' : static_cast<char32_t>(shown.chars[0]);
  cell.defaultColours =
      VTERM_COLOR_IS_DEFAULT_FG(&shown.fg) && VTERM_COLOR_IS_DEFAULT_BG(&shown.bg);
  if (!cell.defaultColours) {
    // A direct RGB colour becomes -1, which no expected palette number from 0 to 7 equals.
    cell.foreground = VTERM_COLOR_IS_INDEXED(&shown.fg) ? shown.fg.indexed.idx : -1;
    cell.background = VTERM_COLOR_IS_INDEXED(&shown.bg) ? shown.bg.indexed.idx : -1;
  }
  cell.bold = shown.attrs.bold != 0;
  cell.blink = shown.attrs.blink != 0;
  return cell;
}

std::string TerminalPicture::row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) appendUtf8(text, cell({row, column}).glyph);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

ShownCursor TerminalPicture::cursor() const {
  VTermPos place = {};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &place);
  return {{place.row + 1, place.col + 1}, visible_, shape_};
}

// Attribute 7 is expected as the terminal's default colours, not as palette 7 on 0. Attribute 0x1E
// is expected as bold 3 on 4.
ShownCell expectedCell(const Cell& cell, bool utf8) {
  ShownCell shown;
  const std::uint8_t code = cell.character;
  if (code == 0) {
    shown.glyph = U' ';
  } else if (utf8) {
    shown.glyph = firstCodePoint(cp437Glyph(code));
  } else {
    // Without UTF-8, codes outside printable ASCII are expected as a question mark, except 0 and
    // 255, which show as blanks.
    shown.glyph = code == 255 ? U' ' : (code >= 32 && code <= 126) ? char32_t{code} : U'?';
  }
  if (cell.attribute != 7) {
    shown.defaultColours = false;
    shown.foreground = terminalColour(cell.attribute & 7);
    shown.background = terminalColour((cell.attribute >> 4) & 7);
    shown.bold = (cell.attribute & 0x08) != 0;
    shown.blink = (cell.attribute & 0x80) != 0;
  }
  return shown;
}

// `firstRow` is the memory row shown on the picture's top row. With 25 rows held, firstRow 16 and
// a terminal of 10 rows, picture rows 1 to 10 are compared with rows 16 to 25. Cells beyond the
// smaller of the two sizes are not compared.
std::string firstDifference(const TextMemory& memory, const TerminalPicture& picture, bool utf8,
                            int firstRow) {
  const int rows = std::min(memory.size().height - firstRow + 1, picture.rows());
  const int columns = std::min(memory.size().width, picture.columns());
  for (int shownRow = 1; shownRow <= rows; ++shownRow) {
    const int row = firstRow + shownRow - 1;
    for (int column = 1; column <= columns; ++column) {
      const Cell& held = memory.at({row, column});
      const ShownCell wanted = expectedCell(held, utf8);
      const ShownCell shown = picture.cell({shownRow, column});
      if (shown == wanted) continue;
      return "cell " + std::to_string(row) + "," + std::to_string(column) +
             (row != shownRow ? " (shown on row " + std::to_string(shownRow) + ")" : "") +
             ": holds code " + std::to_string(held.character) + " attribute " +
             std::to_string(held.attribute) + ", shows " + hexCode(shown.glyph) +
             (shown.defaultColours ? " in the default colours"
                                   : " in colours " + std::to_string(shown.foreground) + " on " +
                                         std::to_string(shown.background)) +
             (shown.bold ? " bold" : "") + (shown.blink ? " blinking" : "") + ", row shows \"" +
             picture.row(shownRow) + "\"";
    }
  }
  return {};
}

}  // namespace platform::posix

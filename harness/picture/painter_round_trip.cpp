#include "picture/painter_round_trip.h"

#include <algorithm>

namespace platform::posix {

PainterRoundTrip::PainterRoundTrip(DisplaySize model, TerminalSize terminal, bool utf8)
    : display_(model, false),
      painter_(model, terminal,
               PainterOptions{LocaleCharacters(utf8 ? "UTF-8" : "ANSI_X3.4-1968"),
                              CursorStyle::decscusr}),
      picture_(terminal.rows, terminal.columns),
      utf8_(utf8) {}

void PainterRoundTrip::teletype(std::uint8_t character, std::uint8_t attribute) {
  display_.teletype(character, attribute);
  if (character == 7) ++bellsRung_;
}

void PainterRoundTrip::bell() {
  display_.bell();
  ++bellsRung_;
}

void PainterRoundTrip::resize(TerminalSize terminal) {
  picture_.resize(terminal.rows, terminal.columns);
  painter_.forget(terminal, display_.changes());
}

std::string PainterRoundTrip::update() {
  const TextMemory& memory = display_.memory();
  const CursorWish wish{memory.cursor, display_.cursorVisible(), display_.cursorShape()};
  lastBytes_ = painter_.update(memory, display_.changes(), wish).bytes;
  const int bellsBefore = picture_.bells();
  picture_.feed(lastBytes_);
  // A terminal with fewer rows than the text memory shows a stretch of its
  // rows that holds the cursor's row.
  const int top = painter_.firstRowShown();
  const int shownRows = std::min(memory.size().height, picture_.rows());
  if (memory.cursor.row < top || memory.cursor.row > top + shownRows - 1) {
    return "the cursor's row " + std::to_string(memory.cursor.row) + " is not among rows " +
           std::to_string(top) + " to " + std::to_string(top + shownRows - 1) + " shown";
  }
  std::string difference = firstDifference(memory, picture_, utf8_, top);
  if (!difference.empty()) return difference;
  // The bells rung since the last update are heard as one.
  const int bellsHeard = picture_.bells() - bellsBefore;
  if (bellsHeard != (bellsRung_ > 0 ? 1 : 0)) {
    return std::to_string(bellsRung_) + " bells rung, " + std::to_string(bellsHeard) + " heard";
  }
  bellsRung_ = 0;
  const ShownCursor shown = picture_.cursor();
  if (shown.visible != wish.visible) {
    return wish.visible ? "the cursor is hidden" : "the cursor shows";
  }
  if (!wish.visible) return {};
  // The cursor stands where the text memory's cursor is, within the part of
  // the display that the terminal has.
  const DisplaySize size = memory.size();
  const CellPlace wanted{
      std::clamp(memory.cursor.row - top + 1, 1,
                 std::max(std::min(size.height, picture_.rows()), 1)),
      std::clamp(memory.cursor.column, 1, std::max(std::min(size.width, picture_.columns()), 1))};
  if (shown.place != wanted) {
    return "the cursor shows at " + std::to_string(shown.place.row) + "," +
           std::to_string(shown.place.column) + ", not at " + std::to_string(wanted.row) + "," +
           std::to_string(wanted.column);
  }
  if (shown.shape != wish.shape) return "the cursor has the other shape";
  return {};
}

namespace {

// Takes the bytes one by one; past their end every byte is 0.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return position_ >= bytes_.size(); }
  std::uint8_t take() { return done() ? 0 : bytes_[position_++]; }
  // A number from `low` to `high`.
  int within(int low, int high) { return low + take() % (high - low + 1); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Mostly the quiz's own attribute; now and then any.
std::uint8_t attributeFrom(ByteReader& in) {
  const std::uint8_t choice = in.take();
  return choice < 192 ? 7 : in.take();
}

// Mostly letters and blanks, now and then any code.
std::uint8_t characterFrom(ByteReader& in) {
  const std::uint8_t choice = in.take();
  if (choice < 64) return ' ';
  if (choice < 192) return static_cast<std::uint8_t>('a' + choice % 26);
  return in.take();
}

// The teletype's control codes often, since they move the cursor and scroll.
std::uint8_t teletypeFrom(ByteReader& in) {
  static constexpr std::uint8_t controls[] = {7, 8, 10, 13};
  const std::uint8_t choice = in.take();
  if (choice < 64) return controls[choice % 4];
  return characterFrom(in);
}

// The display sizes the platform gives a terminal: 80 or 40 columns, and
// 25, 43 or 50 rows, or fewer on a small terminal.
DisplaySize displayFrom(ByteReader& in) {
  static constexpr int heights[] = {25, 25, 43, 50, 5, 12, 24};
  const int width = in.take() % 4 == 0 ? 40 : 80;
  return {width, heights[in.take() % 7]};
}

// A terminal at least as large as the display at start; any size from one
// row and two columns to well beyond the display after a resize. (On a
// terminal of one column the emulator keeps its pending wrap through a
// carriage return, which leaves the cursor where it stood; terminals end
// the pending wrap there.)
TerminalSize terminalFrom(ByteReader& in, DisplaySize model, bool atStart) {
  if (atStart) return {model.width + in.take() % 8, model.height + in.take() % 4};
  return {in.within(2, 100), in.within(1, 60)};
}

// Bytes as C escapes, for the report of a disagreement.
std::string escaped(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      text += "\\e";
    } else if (byte < 32 || byte >= 127) {
      text += "\\x";
      text += digits[byte >> 4];
      text += digits[byte & 15];
    } else {
      text += c;
    }
  }
  return text;
}

std::string placeText(CellPlace at) {
  return std::to_string(at.row) + "," + std::to_string(at.column);
}

// Runs the operations; `log`, when given, gets one line per operation.
std::string run(std::span<const std::uint8_t> bytes, std::vector<std::string>* log) {
  ByteReader in(bytes);
  const DisplaySize model = displayFrom(in);
  const TerminalSize terminal = terminalFrom(in, model, true);
  const bool utf8 = in.take() % 4 != 0;
  auto note = [&](const std::string& line) {
    if (log != nullptr) log->push_back(line);
  };
  note("display " + std::to_string(model.width) + "x" + std::to_string(model.height) +
       ", terminal " + std::to_string(terminal.columns) + "x" + std::to_string(terminal.rows) +
       (utf8 ? ", UTF-8" : ", ASCII"));
  PainterRoundTrip trip(model, terminal, utf8);
  // Places just outside the display now and then: the notes must ignore them.
  auto placeFrom = [&] {
    return CellPlace{in.within(0, model.height + 1), in.within(0, model.width + 1)};
  };
  auto rowsFrom = [&](int& top, int& bottom) {
    top = in.within(1, model.height);
    bottom = std::min(model.height, top + in.take() % (model.height + 1));
  };
  while (!in.done()) {
    const std::uint8_t operation = in.take() % 16;
    switch (operation) {
      case 0:
      case 1: {
        const CellPlace at = placeFrom();
        const std::uint8_t character = characterFrom(in);
        const std::uint8_t attribute = attributeFrom(in);
        note("put " + placeText(at) + " code " + std::to_string(character) + " attribute " +
             std::to_string(attribute));
        trip.display().putCell(at, character, attribute);
        break;
      }
      case 2:
      case 3: {
        const CellPlace at = placeFrom();
        const std::uint8_t attribute = attributeFrom(in);
        std::vector<std::uint8_t> characters(
            static_cast<std::size_t>(in.take() % (model.width + 4)));
        std::string codes;
        for (std::uint8_t& character : characters) {
          character = characterFrom(in);
          codes += " " + std::to_string(character);
        }
        note("run " + placeText(at) + " attribute " + std::to_string(attribute) + " codes" + codes);
        trip.display().putRun(at, characters, attribute);
        break;
      }
      case 4: {
        int top = 0;
        int bottom = 0;
        rowsFrom(top, bottom);
        const std::uint8_t fill = attributeFrom(in);
        note("scroll " + std::to_string(top) + "-" + std::to_string(bottom) + " fill " +
             std::to_string(fill));
        trip.display().scrollUp(top, bottom, fill);
        break;
      }
      case 5: {
        int top = 0;
        int bottom = 0;
        rowsFrom(top, bottom);
        const std::uint8_t attribute = attributeFrom(in);
        note("blank " + std::to_string(top) + "-" + std::to_string(bottom) + " attribute " +
             std::to_string(attribute));
        trip.display().blankRows(top, bottom, attribute);
        break;
      }
      case 6:
      case 7: {
        const int count = 1 + in.take() % 8;
        const std::uint8_t attribute = attributeFrom(in);
        std::string codes;
        for (int i = 0; i < count; ++i) {
          const std::uint8_t character = teletypeFrom(in);
          codes += " " + std::to_string(character);
          trip.teletype(character, attribute);
        }
        note("teletype attribute " + std::to_string(attribute) + " codes" + codes);
        break;
      }
      case 8: {
        const CellPlace at{in.within(1, model.height), in.within(1, model.width)};
        note("cursor " + placeText(at));
        trip.display().placeCursor(at);
        break;
      }
      case 9: {
        const std::uint8_t choice = in.take() % 3;
        note(choice == 0 ? "hide cursor" : choice == 1 ? "underline cursor" : "block cursor");
        if (choice == 0) {
          trip.display().hideCursor();
        } else {
          trip.display().showCursor(choice == 1 ? CursorShape::underline : CursorShape::block);
        }
        break;
      }
      case 10:
        note("bell");
        trip.bell();
        break;
      case 11: {
        if (in.take() % 4 != 0) break;  // resizes are rarer than the rest
        const TerminalSize size = terminalFrom(in, model, false);
        note("resize " + std::to_string(size.columns) + "x" + std::to_string(size.rows));
        trip.resize(size);
        break;
      }
      default: {
        note("update");
        const std::string difference = trip.update();
        if (log != nullptr) log->back() += ": " + escaped(trip.lastBytes());
        if (!difference.empty()) return difference;
      }
    }
  }
  note("update");
  const std::string difference = trip.update();
  if (log != nullptr) log->back() += ": " + escaped(trip.lastBytes());
  return difference;
}

}  // namespace

std::string runPainterOperations(std::span<const std::uint8_t> bytes) {
  if (run(bytes, nullptr).empty()) return {};
  std::vector<std::string> log;
  const std::string difference = run(bytes, &log);
  std::string text;
  for (const std::string& line : log) text += line + "\n";
  return text + "=> " + difference;
}

}  // namespace platform::posix

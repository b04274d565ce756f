#include "platform/posix/key_decoder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "base/control_codes.h"
#include "platform/posix/cp437.h"

namespace platform::posix {

namespace {

namespace control = base::control;

constexpr std::uint8_t esc = control::escape;

// Longer than any key sequence or reply a terminal sends us; a sequence
// that grows past it is skipped to its end instead of being held.
constexpr std::size_t maxSequenceLength = 64;

// Where a sequence starts: CSI is ESC [, SS3 is ESC O, and the Linux
// console's function keys are CSI [ followed by a letter.
enum class Introducer : std::uint8_t { csi, ss3, linuxConsole };

// One sequence and the key it gives. `final` is the sequence's last byte;
// `number` is the first parameter of a CSI n ~ sequence and 0 for the
// letter forms, whose parameter is 1 or absent.
struct SequenceRow {
  Introducer introducer;
  char final;
  int number;
  Key key;
};

using enum KeyName;
constexpr Introducer csi = Introducer::csi;
constexpr Introducer ss3 = Introducer::ss3;

// clang-format off
constexpr SequenceRow sequenceTable[] = {
    // xterm, VTE (GNOME Terminal and others), kitty, foot, WezTerm, tmux and
    // screen: the cursor keys, Home and End, as CSI in normal cursor mode and
    // SS3 in application mode. Modifiers come as a parameter: CSI 1;5D.
    {csi, 'A', 0, namedKey(up)},   {csi, 'B', 0, namedKey(down)},
    {csi, 'C', 0, namedKey(right)}, {csi, 'D', 0, namedKey(left)},
    {csi, 'H', 0, namedKey(home)}, {csi, 'F', 0, namedKey(end)},
    {ss3, 'A', 0, namedKey(up)},   {ss3, 'B', 0, namedKey(down)},
    {ss3, 'C', 0, namedKey(right)}, {ss3, 'D', 0, namedKey(left)},
    {ss3, 'H', 0, namedKey(home)}, {ss3, 'F', 0, namedKey(end)},
    // xterm, VTE, kitty, tmux and screen: F1 to F4 as SS3 P to S, with
    // modifiers as CSI 1;2P; kitty also sends CSI P.
    {ss3, 'P', 0, namedKey(f1)},   {ss3, 'Q', 0, namedKey(f2)},
    {ss3, 'R', 0, namedKey(f3)},   {ss3, 'S', 0, namedKey(f4)},
    {csi, 'P', 0, namedKey(f1)},   {csi, 'Q', 0, namedKey(f2)},
    {csi, 'R', 0, namedKey(f3)},   {csi, 'S', 0, namedKey(f4)},
    // xterm, VTE, rxvt, the Linux console, tmux and screen: Shift+Tab.
    {csi, 'Z', 0, namedKey(tab, mod::shift)},
    // The VT220 editing keys and F5 to F12, CSI n ~ (modifiers CSI n;m ~):
    // xterm, VTE, kitty, foot, WezTerm, rxvt, the Linux console, tmux, screen.
    {csi, '~', 2, namedKey(insert)}, {csi, '~', 3, namedKey(del)},
    {csi, '~', 5, namedKey(pageUp)}, {csi, '~', 6, namedKey(pageDown)},
    {csi, '~', 15, namedKey(f5)},  {csi, '~', 17, namedKey(f6)},
    {csi, '~', 18, namedKey(f7)},  {csi, '~', 19, namedKey(f8)},
    {csi, '~', 20, namedKey(f9)},  {csi, '~', 21, namedKey(f10)},
    {csi, '~', 23, namedKey(f11)}, {csi, '~', 24, namedKey(f12)},
    // The Linux console, tmux and screen (and xterm's VT220 keyboard): Home
    // CSI 1~ and End CSI 4~.
    {csi, '~', 1, namedKey(home)}, {csi, '~', 4, namedKey(end)},
    // rxvt: Home CSI 7~, End CSI 8~, F1 to F4 CSI 11~ to 14~ (kitty's F3 is
    // CSI 13~ as well).
    {csi, '~', 7, namedKey(home)}, {csi, '~', 8, namedKey(end)},
    {csi, '~', 11, namedKey(f1)},  {csi, '~', 12, namedKey(f2)},
    {csi, '~', 13, namedKey(f3)},  {csi, '~', 14, namedKey(f4)},
    // rxvt and xterm's VT220 keyboard: Shift+F3 to Shift+F10 as CSI 25~ to
    // 34~. (Their Shift+F1 and Shift+F2 are CSI 23~ and 24~, which everywhere
    // else are F11 and F12; the Linux console's Shift+F1 to F8 are 25~ to 34~
    // and so come out two numbers higher.) Modifier suffixes compose: CSI 25^
    // is Ctrl+Shift+F3.
    {csi, '~', 25, namedKey(f3, mod::shift)}, {csi, '~', 26, namedKey(f4, mod::shift)},
    {csi, '~', 28, namedKey(f5, mod::shift)}, {csi, '~', 29, namedKey(f6, mod::shift)},
    {csi, '~', 31, namedKey(f7, mod::shift)}, {csi, '~', 32, namedKey(f8, mod::shift)},
    {csi, '~', 33, namedKey(f9, mod::shift)}, {csi, '~', 34, namedKey(f10, mod::shift)},
    // rxvt: Shift with the cursor keys as CSI a to d, Ctrl as SS3 a to d.
    {csi, 'a', 0, namedKey(up, mod::shift)},   {csi, 'b', 0, namedKey(down, mod::shift)},
    {csi, 'c', 0, namedKey(right, mod::shift)}, {csi, 'd', 0, namedKey(left, mod::shift)},
    {ss3, 'a', 0, namedKey(up, mod::ctrl)},    {ss3, 'b', 0, namedKey(down, mod::ctrl)},
    {ss3, 'c', 0, namedKey(right, mod::ctrl)}, {ss3, 'd', 0, namedKey(left, mod::ctrl)},
    // st with its keypad in normal mode (outside the run, which switches it
    // to application mode): Insert as CSI 4 h, Ctrl+End as CSI J, and the
    // Shift and Ctrl forms of the editing keys as the VT100's own edit
    // sequences. Its Delete there, CSI P, is F1 above, as kitty sends it.
    {csi, 'h', 4, namedKey(insert)},          {csi, 'l', 4, namedKey(insert, mod::shift)},
    {csi, 'L', 0, namedKey(insert, mod::ctrl)}, {csi, 'M', 0, namedKey(del, mod::ctrl)},
    {csi, 'K', 2, namedKey(del, mod::shift)},  {csi, 'J', 0, namedKey(end, mod::ctrl)},
    {csi, 'K', 0, namedKey(end, mod::shift)},  {csi, 'J', 2, namedKey(home, mod::shift)},
    // The Linux console: F1 to F5 as CSI [A to CSI [E.
    {Introducer::linuxConsole, 'A', 0, namedKey(f1)},
    {Introducer::linuxConsole, 'B', 0, namedKey(f2)},
    {Introducer::linuxConsole, 'C', 0, namedKey(f3)},
    {Introducer::linuxConsole, 'D', 0, namedKey(f4)},
    {Introducer::linuxConsole, 'E', 0, namedKey(f5)},
    // xterm, VTE and rxvt with the numeric keypad in application mode (as
    // screen and tmux may leave it): SS3 M is Enter, SS3 j to y and X give the
    // keypad's characters.
    {ss3, 'M', 0, namedKey(enter)},
    {ss3, 'j', 0, charKey('*')}, {ss3, 'k', 0, charKey('+')}, {ss3, 'l', 0, charKey(',')},
    {ss3, 'm', 0, charKey('-')}, {ss3, 'n', 0, charKey('.')}, {ss3, 'o', 0, charKey('/')},
    {ss3, 'p', 0, charKey('0')}, {ss3, 'q', 0, charKey('1')}, {ss3, 'r', 0, charKey('2')},
    {ss3, 's', 0, charKey('3')}, {ss3, 't', 0, charKey('4')}, {ss3, 'u', 0, charKey('5')},
    {ss3, 'v', 0, charKey('6')}, {ss3, 'w', 0, charKey('7')}, {ss3, 'x', 0, charKey('8')},
    {ss3, 'y', 0, charKey('9')}, {ss3, 'X', 0, charKey('=')},
};

// The kitty keyboard protocol's key numbers (CSI number ; mods u) for the
// keys that are not text: the four with C0 codes, and the numeric keypad,
// which the "disambiguate escape codes" level reports as keys of its own.
struct KittyRow {
  int number;
  Key key;
};
constexpr KittyRow kittyTable[] = {
    {27, namedKey(escape)}, {13, namedKey(enter)}, {9, namedKey(tab)}, {127, namedKey(backspace)},
    {57399, charKey('0')}, {57400, charKey('1')}, {57401, charKey('2')}, {57402, charKey('3')},
    {57403, charKey('4')}, {57404, charKey('5')}, {57405, charKey('6')}, {57406, charKey('7')},
    {57407, charKey('8')}, {57408, charKey('9')}, {57409, charKey('.')}, {57410, charKey('/')},
    {57411, charKey('*')}, {57412, charKey('-')}, {57413, charKey('+')},
    {57414, namedKey(enter)}, {57415, charKey('=')}, {57416, charKey(',')},
    {57417, namedKey(left)}, {57418, namedKey(right)}, {57419, namedKey(up)},
    {57420, namedKey(down)}, {57421, namedKey(pageUp)}, {57422, namedKey(pageDown)},
    {57423, namedKey(home)}, {57424, namedKey(end)}, {57425, namedKey(insert)},
    {57426, namedKey(del)},
};

// The control code that Ctrl gives with a sign or digit, as terminals send it
// without the kitty protocol, and Ctrl+- as the PC's keyboard gives it (31,
// Ctrl+_). Keys not in the table have no control code.
struct CtrlRow {
  char32_t key;
  std::uint8_t code;
};
constexpr CtrlRow ctrlTable[] = {
    {U' ', 0},   {U'@', 0},  {U'2', 0},   {U'[', 27}, {U'3', 27}, {U'\\', 28}, {U'4', 28},
    {U']', 29},  {U'5', 29}, {U'^', 30},  {U'6', 30}, {U'~', 30}, {U'_', 31},  {U'7', 31},
    {U'/', 31},  {U'-', 31}, {U'8', 127}, {U'?', 127},
};
// clang-format on

// The kitty protocol's private use area, where keys without text have numbers.
constexpr int kittyPrivateFirst = 57344;
constexpr int kittyPrivateLast = 63743;

// The parameters of a sequence: fields separated by ";", each of
// sub-parameters separated by ":". Only the first sub-parameter of the first
// few fields is kept, and the kitty protocol's event type.
struct Parameters {
  static constexpr int maxFields = 4;
  std::array<int, maxFields> value{};  // 0 when empty
  int count = 0;                       // "" has none, "1" one, "1;" two
  int eventType = 1;                   // kitty: 1 press, 2 repeat, 3 release
  bool valid = true;
};

Parameters parseParameters(std::string_view text) {
  constexpr int tooLarge = 1'000'000;
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  int field = 0;
  int sub = 0;
  int current = 0;
  auto store = [&] {
    if (sub == 0 && field < Parameters::maxFields) p.value[field] = current;
    if (field == 1 && sub == 1) p.eventType = current;
    current = 0;
  };
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      current = std::min(current * 10 + (ch - '0'), tooLarge);
    } else if (ch == ':') {
      store();
      ++sub;
    } else if (ch == ';') {
      store();
      ++field;
      sub = 0;
      ++p.count;
    } else {
      p.valid = false;
      return p;
    }
  }
  store();
  return p;
}

// The modifier parameter of xterm and of the kitty protocol: 1 plus a bit set
// of Shift 1, Alt 2, Ctrl 4; kitty's Meta (32) counts as Alt. Super, Hyper
// and the lock keys have no counterpart on the PC's keyboard and are ignored.
std::uint8_t modifiersOf(int parameter) {
  if (parameter <= 1) return mod::none;
  const int bits = (parameter - 1) & 0xFF;
  std::uint8_t mods = mod::none;
  if (bits & 1) mods |= mod::shift;
  if (bits & (2 | 32)) mods |= mod::alt;
  if (bits & 4) mods |= mod::ctrl;
  return mods;
}

std::optional<Key> lookUp(Introducer introducer, char final, int number) {
  auto row =
      std::find_if(std::begin(sequenceTable), std::end(sequenceTable), [&](const SequenceRow& r) {
        return r.introducer == introducer && r.final == final && r.number == number;
      });
  if (row == std::end(sequenceTable)) return std::nullopt;
  return row->key;
}

// A key from a table with the modifiers of its sequence. Characters carry
// only Ctrl and Alt: Shift is already in the character.
Key withModifiers(Key key, std::uint8_t mods) {
  if (key.name == KeyName::character) mods &= mod::ctrl | mod::alt;
  key.mods |= mods;
  return key;
}

bool isIntermediateOrParameter(std::uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}
bool isFinalByte(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// Private markers ("<", "=", ">", "?") open the parameters of replies.
bool isPrivateMarker(std::uint8_t b) {
  return b >= 0x3C && b <= 0x3F;
}

// The form of each question's answer. In a form "#" stands for any number of
// parameter bytes (digits, ";" and ":"), "@" for any number of bytes of a
// status string's text (32 to 126), "%" for one of "0" and "1", and "^" for
// the string terminator, ESC \ or BEL; every other byte stands for itself.
// `ownFrom`: from this many bytes on, a beginning is the answer's alone; a
// shorter one (ESC, ESC [, ESC P, ESC P 1) may also begin a key.
struct AnswerForm {
  Question question;
  std::string_view form;
  std::size_t ownFrom;
};
// clang-format off
constexpr AnswerForm answerForms[] = {
    {Question::kittyFlags,       "\x1b[?#u",    3},
    {Question::cursorStyle,      "\x1bP%$r@^",  4},
    {Question::modeState,        "\x1b[?#$y",   3},
    {Question::modifyOtherKeys,  "\x1b[>#m",    3},
    {Question::deviceAttributes, "\x1b[?#c",    3},
};
// clang-format on

const AnswerForm& formOf(Question question) {
  return *std::find_if(std::begin(answerForms), std::end(answerForms),
                       [&](const AnswerForm& f) { return f.question == question; });
}

// How far `bytes` follow a form: not at all (`length` is where they leave
// it), as a beginning that more bytes may finish, or whole (`length` is the
// answer's length; bytes may follow it).
struct FormMatch {
  enum Result : std::uint8_t { no, beginning, whole } result;
  std::size_t length;
};

FormMatch matchForm(std::string_view form, std::string_view bytes) {
  const auto fitsRun = [](char token, std::uint8_t b) {
    if (token == '#') return (b >= '0' && b <= '9') || b == ';' || b == ':';
    return b >= 0x20 && b <= 0x7E;
  };
  std::size_t i = 0;
  for (const char token : form) {
    if (token == '#' || token == '@') {
      while (i < bytes.size() && fitsRun(token, static_cast<std::uint8_t>(bytes[i]))) ++i;
      continue;
    }
    if (i == bytes.size()) return {FormMatch::beginning, i};
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (token == '^') {
      if (b == control::bell) return {FormMatch::whole, i + 1};
      if (b != esc) return {FormMatch::no, i};
      if (i + 1 == bytes.size()) return {FormMatch::beginning, i + 1};
      if (bytes[i + 1] != '\\') return {FormMatch::no, i};
      return {FormMatch::whole, i + 2};
    }
    const bool fits = token == '%' ? (b == '0' || b == '1') : b == static_cast<std::uint8_t>(token);
    if (!fits) return {FormMatch::no, i};
    ++i;
  }
  return {FormMatch::whole, i};
}

std::chrono::milliseconds millis(int count) {
  return std::chrono::milliseconds(count);
}

}  // namespace

KeyDecoder::KeyDecoder(DecoderOptions options) : options_(std::move(options)) {}

// A byte arrives: it either finishes what is held, begins something new, or
// makes a sequence longer. Whatever is decided becomes keys at once; only a
// possible beginning of a longer sequence stays held. What was held and
// reached its deadline before this byte came is decided first, as it would
// have been had the time been told.
void KeyDecoder::add(std::uint8_t byte, Arrival at) {
  if (std::optional<Moment> due = deadline(); due && at.earliest >= *due) timeout();
  lastArrival_ = at;
  if (skipping_) {
    const bool rxvtFinal = byte == '$' && skipMarker_ == 0;
    if (isIntermediateOrParameter(byte) && !rxvtFinal) return;
    skipping_ = false;
    if (isFinalByte(byte) || rxvtFinal) {
      if (skipMarker_ == '?') answeredWithoutParameters(static_cast<char>(byte));
      return;
    }
    // Any other byte cuts the skipped sequence short and is decoded afresh.
  }
  held_.push_back(static_cast<char>(byte));
  arrivals_.push_back(at);
  decideHeld(false);
  if (held_.size() > maxSequenceLength) {
    const std::size_t bracket = held_.find('[');
    skipMarker_ = 0;
    if (bracket != std::string::npos && bracket + 1 < held_.size() &&
        isPrivateMarker(static_cast<std::uint8_t>(held_[bracket + 1]))) {
      skipMarker_ = held_[bracket + 1];
    }
    skipping_ = true;
    held_.clear();
    arrivals_.clear();
  }
}

void KeyDecoder::timeout() {
  skipping_ = false;
  decideHeld(true);
}

bool KeyDecoder::pending() const {
  return !held_.empty() || skipping_;
}

// A beginning of an outstanding answer is held for answerDelayMs; so is a
// beginning that a key may share (a lone ESC), but only while the answers
// are due, within answerDelayMs of their questions: a terminal that never
// answers does not slow the Esc key down for long. Anything else waits the
// escape delay.
std::chrono::milliseconds KeyDecoder::holdLimit() const {
  if (skipping_) {
    return isPrivateMarker(static_cast<std::uint8_t>(skipMarker_)) && answersOutstanding()
               ? millis(answerDelayMs)
               : millis(escapeDelayMs);
  }
  for (const Asked& a : outstanding_) {
    const AnswerForm& form = formOf(a.question);
    if (matchForm(form.form, held_).result != FormMatch::beginning) continue;
    if (held_.size() >= form.ownFrom) return millis(answerDelayMs);
    if (arrivals_.front().latest < a.sentAt + millis(answerDelayMs)) return millis(answerDelayMs);
  }
  return millis(escapeDelayMs);
}

std::optional<Moment> KeyDecoder::deadline() const {
  if (!pending()) return std::nullopt;
  return lastArrival_.latest + holdLimit();
}

void KeyDecoder::settle(Moment now) {
  if (std::optional<Moment> due = deadline(); due && now >= *due) timeout();
}

void KeyDecoder::asked(const std::vector<Question>& questions, Moment at) {
  ++batches_;
  for (Question q : questions) outstanding_.push_back({q, batches_, at});
}

bool KeyDecoder::outstanding(Question question) const {
  return std::any_of(outstanding_.begin(), outstanding_.end(),
                     [&](const Asked& a) { return a.question == question; });
}

std::optional<Moment> KeyDecoder::askedAt() const {
  if (outstanding_.empty()) return std::nullopt;
  return outstanding_.front().sentAt;
}

int KeyDecoder::batchesOutstanding() const {
  return static_cast<int>(
      std::count_if(outstanding_.begin(), outstanding_.end(),
                    [](const Asked& a) { return a.question == Question::deviceAttributes; }));
}

void KeyDecoder::answered(Question question) {
  auto found = std::find_if(outstanding_.begin(), outstanding_.end(),
                            [&](const Asked& a) { return a.question == question; });
  if (found != outstanding_.end()) outstanding_.erase(found);
}

// An answer CSI ? … final whose parameters are not kept, whether decoded or
// skipped as too long: the kitty keyboard flags (u) and the device
// attributes (c).
void KeyDecoder::answeredWithoutParameters(char final) {
  if (final == 'u') {
    kittyReplySeen_ = true;
    answered(Question::kittyFlags);
  }
  if (final == 'c') answeredDeviceAttributes();
}

// The device attributes answer closes its batch: what was asked before it
// and is not answered yet will not be.
void KeyDecoder::answeredDeviceAttributes() {
  deviceAttributesSeen_ = true;
  auto found = std::find_if(outstanding_.begin(), outstanding_.end(), [](const Asked& a) {
    return a.question == Question::deviceAttributes;
  });
  if (found == outstanding_.end()) return;
  const int batch = found->batch;
  std::erase_if(outstanding_, [&](const Asked& a) { return a.batch <= batch; });
}

std::optional<Key> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<int> KeyDecoder::modeReport(int mode) const {
  for (const auto& [number, state] : modeReports_) {
    if (number == mode) return state;
  }
  return std::nullopt;
}

// One entry per mode, the last answer; a terminal that answers for many
// modes nobody asked about gets no more room than a few.
void KeyDecoder::noteModeReport(int mode, int state) {
  for (auto& [number, known] : modeReports_) {
    if (number == mode) {
      known = state;
      return;
    }
  }
  constexpr std::size_t modesKept = 8;
  if (modeReports_.size() < modesKept) modeReports_.push_back({mode, state});
}

// Turns the held bytes into keys from the front for as long as they are
// decided. With `final` (the delay passed) everything held is decided. Held
// bytes with a pause of the escape delay between them belong together only
// as an answer; otherwise what came before the pause is decided as the
// escape delay decided it, and what came after it afresh.
void KeyDecoder::decideHeld(bool final) {
  while (!held_.empty()) {
    const std::size_t pause = pauseInHeld();
    if (pause != 0 && !answerAcrossPause(pause, final)) {
      decideBeforePause(pause);
      continue;
    }
    Scan s = scan(0, final);
    if (!s.complete) break;
    const std::size_t length = std::min(std::max<std::size_t>(s.length, 1), held_.size());
    held_.erase(0, length);
    arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(length));
    if (s.key) keys_.push_back(*s.key);
  }
}

// The first held byte that came the escape delay after the one before it,
// or 0 for none.
std::size_t KeyDecoder::pauseInHeld() const {
  for (std::size_t i = 1; i < arrivals_.size(); ++i) {
    if (arrivals_[i].earliest - arrivals_[i - 1].latest >= millis(escapeDelayMs)) return i;
  }
  return 0;
}

// Whether the held bytes may be an outstanding answer that the pause cut:
// while more may come, as long as they follow its form; once decided, only
// when the answer came whole or was its own before the pause (then it is
// dropped, not typed).
bool KeyDecoder::answerAcrossPause(std::size_t pause, bool final) const {
  return std::any_of(outstanding_.begin(), outstanding_.end(), [&](const Asked& a) {
    const AnswerForm& form = formOf(a.question);
    const FormMatch m = matchForm(form.form, held_);
    if (m.result == FormMatch::whole) return true;
    if (m.result == FormMatch::no) return false;
    return !final || pause >= form.ownFrom;
  });
}

void KeyDecoder::decideBeforePause(std::size_t pause) {
  const std::string after = held_.substr(pause);
  const std::vector<Arrival> afterTimes(arrivals_.begin() + static_cast<std::ptrdiff_t>(pause),
                                        arrivals_.end());
  held_.resize(pause);
  arrivals_.resize(pause);
  decideHeld(true);
  held_ += after;
  arrivals_.insert(arrivals_.end(), afterTimes.begin(), afterTimes.end());
}

KeyDecoder::Scan KeyDecoder::scan(std::size_t start, bool final) {
  const auto b = static_cast<std::uint8_t>(held_[start]);
  if (b == esc) return scanEscape(start, final);
  if (b >= 0x80) {
    if (options_.utf8) return scanUtf8(start, final);
    if (options_.multibyte) return scanMultibyte(start, final);
    return {true, 1, upperByteKey(b)};
  }
  // With modifyOtherKeys on, xterm sends Ctrl+Backspace as a lone 8 and
  // Ctrl+H as a sequence; where Backspace sends 8 it stays Backspace.
  if (b == control::backspace && modifyOtherKeys_ && options_.erase == 127) {
    return {true, 1, charKey(127, mod::ctrl)};
  }
  return {true, 1, byteKey(b)};
}

// ESC: the Esc key when nothing follows in time, the start of a CSI or SS3
// sequence, or the Alt prefix of the key that follows.
KeyDecoder::Scan KeyDecoder::scanEscape(std::size_t start, bool final) {
  if (start + 1 == held_.size()) {
    if (!final) return {};
    return {true, 1, namedKey(KeyName::escape)};
  }
  const auto c = static_cast<std::uint8_t>(held_[start + 1]);
  if (c == 'P' && outstanding(Question::cursorStyle)) return scanStatusString(start, final);
  if (c == '[' || c == 'O') {
    Scan s = c == '[' ? scanControlSequence(start) : scanSs3(start);
    if (s.complete || !final) return s;
    // The delay passed: ESC [ or ESC O alone was Alt with "[" or "O"; a
    // sequence cut short is dropped.
    if (start + 2 == held_.size()) return {true, 2, charKey(c, mod::alt)};
    return {true, held_.size() - start, std::nullopt};
  }
  if (c == esc) {
    // ESC before a sequence is its Alt form (rxvt, the Linux console).
    // Otherwise the first ESC is the Esc key and the second starts afresh.
    if (start + 2 == held_.size() && !final) return {};
    if (start + 2 < held_.size() && (held_[start + 2] == '[' || held_[start + 2] == 'O')) {
      return withAltPrefix(scanEscape(start + 1, final));
    }
    return {true, 1, namedKey(KeyName::escape)};
  }
  return withAltPrefix(scan(start + 1, final));
}

// What follows an ESC, read as that key with Alt: the ESC is one byte more.
KeyDecoder::Scan KeyDecoder::withAltPrefix(Scan s) {
  if (!s.complete) return s;
  ++s.length;
  if (s.key) s.key->mods |= mod::alt;
  return s;
}

// One UTF-8 character: a key marked as text with the character's code page
// 437 code, when the page has it. The mark keeps a glyph whose code is a
// control code (♥ is 3) apart from the key that gives that code. A malformed
// sequence gives no key: the bytes up to the first that cannot continue it
// are dropped, and that byte is decoded afresh.
KeyDecoder::Scan KeyDecoder::scanUtf8(std::size_t start, bool final) const {
  const auto lead = static_cast<std::uint8_t>(held_[start]);
  std::size_t length = 0;
  char32_t c = 0;
  std::uint8_t low = 0x80;   // the range of the second byte, narrowed so that
  std::uint8_t high = 0xBF;  // overlong forms and surrogates are refused
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {true, 1, std::nullopt};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (start + i == held_.size()) {
      if (!final) return {};
      return {true, i, std::nullopt};
    }
    const auto b = static_cast<std::uint8_t>(held_[start + i]);
    if (b < low || b > high) return {true, i, std::nullopt};
    c = (c << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  const int code = cp437FromUnicode(c);
  if (code < 0) return {true, length, std::nullopt};
  return {true, length, textCharKey(static_cast<std::uint8_t>(code))};
}

// One character of a set of more than one byte a character, begun by a
// byte 128 to 255: held until the set's conversion says it is whole, then a
// key marked as text with its code page 437 code, or nothing when the page
// lacks it. None of its bytes enters on its own, though the later ones may
// be ASCII letters and digits (Shift-JIS's ± is 0x81 '}', GB18030's Ç
// 0x81 '0' 0x87 '5'). Bytes that cannot be a character give nothing, up to
// the first that cannot continue them, which is decoded afresh; a character
// cut short by the delay gives nothing.
KeyDecoder::Scan KeyDecoder::scanMultibyte(std::size_t start, bool final) const {
  const MultibyteSet::Character c =
      options_.multibyte->front(std::string_view(held_).substr(start));
  if (!c.complete) {
    if (!final) return {};
    return {true, held_.size() - start, std::nullopt};
  }
  if (c.code < 0) return {true, c.length, std::nullopt};
  return {true, c.length, textCharKey(static_cast<std::uint8_t>(c.code))};
}

// A device control string (ESC P at `start`) while the cursor style's
// question is outstanding: the terminal's answer to DECRQSS, DCS 1 $ r text
// ST. Of the answers only that for the cursor style, "n SP q" (DECSCUSR n),
// is kept; "0 $ r" says the terminal does not know the setting. Some
// terminals swapped 0 and 1, so the text decides. Bytes that leave the
// answer's form before its own part (ESC P 1 $) show that ESC P was Alt+P,
// and what follows is decoded afresh; after it, the answer so far is dropped.
KeyDecoder::Scan KeyDecoder::scanStatusString(std::size_t start, bool final) {
  const std::string_view bytes = std::string_view(held_).substr(start);
  const AnswerForm& form = formOf(Question::cursorStyle);
  const FormMatch m = matchForm(form.form, bytes);
  if (m.result == FormMatch::beginning && !final) return {};
  if (m.result != FormMatch::whole) {
    if (m.length < form.ownFrom) return {true, 2, charKey('P', mod::alt)};
    return {true, m.length, std::nullopt};
  }
  const std::size_t terminator = bytes[m.length - 1] == '\a' ? 1 : 2;
  const std::string_view body = bytes.substr(2, m.length - 2 - terminator);
  if (body.size() > 3 && body.ends_with(" q")) {
    const Parameters style = parseParameters(body.substr(3, body.size() - 5));
    if (style.valid && style.count == 1) cursorStyleReport_ = style.value[0];
  }
  answered(Question::cursorStyle);
  return {true, m.length, std::nullopt};
}

// CSI (ESC [ at `start`): parameter and intermediate bytes up to a final
// byte. rxvt ends its Shift forms with "$", which is an intermediate byte
// elsewhere; it counts as final in a sequence without a private marker.
KeyDecoder::Scan KeyDecoder::scanControlSequence(std::size_t start) {
  std::size_t i = start + 2;
  const std::size_t size = held_.size();
  if (i == size) return {};
  if (held_[i] == '[') {
    if (i + 1 == size) return {};
    const auto letter = static_cast<std::uint8_t>(held_[i + 1]);
    if (!isFinalByte(letter)) return {true, i + 1 - start, std::nullopt};
    return {true, i + 2 - start, lookUp(Introducer::linuxConsole, static_cast<char>(letter), 0)};
  }
  char marker = 0;
  if (isPrivateMarker(static_cast<std::uint8_t>(held_[i]))) marker = held_[i++];
  const std::size_t bodyStart = i;
  auto endsRxvt = [&](std::uint8_t b) { return b == '$' && marker == 0; };
  while (i < size && isIntermediateOrParameter(static_cast<std::uint8_t>(held_[i])) &&
         !endsRxvt(static_cast<std::uint8_t>(held_[i]))) {
    ++i;
  }
  if (i == size) return {};
  const auto last = static_cast<std::uint8_t>(held_[i]);
  if (!isFinalByte(last) && !endsRxvt(last)) {
    // A byte that cannot be part of a sequence: what came before it is
    // dropped, or, right after ESC [, that was Alt with "[".
    if (i == start + 2) return {true, 2, charKey('[', mod::alt)};
    return {true, i - start, std::nullopt};
  }
  const std::string_view body(held_.data() + bodyStart, i - bodyStart);
  return {true, i + 1 - start, controlSequenceKey(marker, body, static_cast<char>(last))};
}

// SS3 (ESC O at `start`): a final letter, in some terminals after a
// modifier parameter (SS3 2P, SS3 1;5A).
KeyDecoder::Scan KeyDecoder::scanSs3(std::size_t start) const {
  std::size_t i = start + 2;
  const std::size_t size = held_.size();
  while (i < size && ((held_[i] >= '0' && held_[i] <= '9') || held_[i] == ';')) ++i;
  if (i == size) return {};
  const auto last = static_cast<std::uint8_t>(held_[i]);
  if (!isFinalByte(last)) {
    if (i == start + 2) return {true, 2, charKey('O', mod::alt)};
    return {true, i - start, std::nullopt};
  }
  const Parameters p = parseParameters(std::string_view(held_.data() + start + 2, i - start - 2));
  std::optional<Key> key = lookUp(Introducer::ss3, static_cast<char>(last), 0);
  std::uint8_t mods = mod::none;
  if (p.count == 1 && p.value[0] > 1) {
    mods = modifiersOf(p.value[0]);
  } else if (p.count == 2 && p.value[0] <= 1) {
    mods = modifiersOf(p.value[1]);
  } else if (p.count > 1) {
    key.reset();
  }
  if (key) key = withModifiers(*key, mods);
  return {true, i + 1 - start, key};
}

// The key, or the reply, that a complete CSI sequence stands for.
std::optional<Key> KeyDecoder::controlSequenceKey(char marker, std::string_view body, char final) {
  const Parameters p = parseParameters(body);
  if (marker == '?') {
    answeredWithoutParameters(final);
    // DECRPM, the state of a private mode: CSI ? mode ; state $ y.
    if (final == 'y' && body.ends_with('$')) {
      const Parameters mode = parseParameters(body.substr(0, body.size() - 1));
      if (mode.valid && mode.count == 2) noteModeReport(mode.value[0], mode.value[1]);
      answered(Question::modeState);
    }
    return std::nullopt;
  }
  // xterm's answer to XTQMODKEYS for modifyOtherKeys: CSI > 4 ; level m.
  if (marker == '>' && final == 'm' && p.valid && p.count == 2 && p.value[0] == 4) {
    modifyOtherKeys_ = p.value[1] == 2;
    answered(Question::modifyOtherKeys);
    return std::nullopt;
  }
  if (marker != 0 || !p.valid) return std::nullopt;  // other replies, malformed keys

  if (p.eventType == 3) return std::nullopt;  // a key's release
  // The Backspace key in the modifyOtherKeys forms is the erase character,
  // 127 or 8 (Ctrl+H is 104); the kitty protocol never reports 8.
  const auto otherKey = [&](int number) {
    const bool erase = options_.erase != 0 && number == options_.erase;
    return number == control::backspace || erase ? 127 : number;
  };
  // The kitty protocol, and modifyOtherKeys as mlterm sends it: CSI key ; mods u.
  if (final == 'u') {
    return kittyKey(otherKey(p.value[0]), p.count >= 2 ? modifiersOf(p.value[1]) : mod::none);
  }
  // xterm's modifyOtherKeys form, which tmux also sends: CSI 27 ; mods ; key ~.
  if (final == '~' && p.count == 3 && p.value[0] == 27) {
    return kittyKey(otherKey(p.value[2]), modifiersOf(p.value[1]));
  }
  if (p.count > 2) return std::nullopt;

  // rxvt's suffix forms: CSI n $ is Shift, CSI n ^ Ctrl, CSI n @ Ctrl+Shift.
  std::uint8_t suffixMods = mod::none;
  if (final == '$') suffixMods = mod::shift;
  if (final == '^') suffixMods = mod::ctrl;
  if (final == '@') suffixMods = mod::ctrl | mod::shift;
  if (suffixMods != mod::none) {
    if (p.count > 1) return std::nullopt;
    final = '~';
  }

  const std::uint8_t mods = p.count == 2 ? modifiersOf(p.value[1]) : mod::none;
  std::optional<Key> key;
  if (final == '~') {
    key = lookUp(Introducer::csi, '~', p.value[0]);
  } else if (p.value[0] <= 1) {
    key = lookUp(Introducer::csi, final, 0);
  } else if (p.count == 1) {
    key = lookUp(Introducer::csi, final, p.value[0]);  // st's CSI 4 h, CSI 2 J
  }
  if (!key) return std::nullopt;
  return withModifiers(*key, mods | suffixMods);
}

// A key of the kitty keyboard protocol, CSI number ; mods u.
std::optional<Key> KeyDecoder::kittyKey(int number, std::uint8_t mods) const {
  auto row = std::find_if(std::begin(kittyTable), std::end(kittyTable),
                          [&](const KittyRow& r) { return r.number == number; });
  if (row != std::end(kittyTable)) {
    if (row->key.name == KeyName::character) return textKey(row->key.code, mods);
    // Ctrl+Backspace gives the character 127, as the PC's keyboard does.
    if (row->key.name == KeyName::backspace && (mods & mod::ctrl)) {
      return charKey(127, mods & (mod::ctrl | mod::alt));
    }
    return withModifiers(row->key, mods);
  }
  if (number == 0 || (number >= kittyPrivateFirst && number <= kittyPrivateLast)) {
    return std::nullopt;  // text without a key, or a key the PC does not have
  }
  return textKey(static_cast<char32_t>(number), mods);
}

// A text key (a letter, a digit, a sign, any Unicode character) with
// modifiers, as the kitty protocol and modifyOtherKeys report it. The result
// is what the same keys give without the protocol: Ctrl+A the code 1 (as
// charKey(1, ctrl)), Ctrl+M Enter, Ctrl+[ Esc; a Ctrl combination that has no
// control code gives no key, as on the PC. Shift turns a letter into a
// capital and is not reported with a character. A character beyond ASCII is
// marked as text, as when it arrives in UTF-8.
std::optional<Key> KeyDecoder::textKey(char32_t c, std::uint8_t mods) const {
  const std::uint8_t alt = mods & mod::alt;
  if (mods & mod::ctrl) {
    std::optional<std::uint8_t> code;
    if (c >= U'a' && c <= U'z') code = static_cast<std::uint8_t>(c - U'a' + 1);
    if (c >= U'A' && c <= U'Z') code = static_cast<std::uint8_t>(c - U'A' + 1);
    if (c < 32) code = static_cast<std::uint8_t>(c);
    for (const CtrlRow& r : ctrlTable) {
      if (r.key == c) code = r.code;
    }
    if (!code) return std::nullopt;
    Key key = byteKey(*code);
    key.mods |= alt;
    if (key.name == KeyName::character) key.mods |= mod::ctrl;
    if (key.name != KeyName::character) key.mods |= mods & mod::shift;
    return key;
  }
  if ((mods & mod::shift) && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  if (c < 32) {
    Key key = byteKey(static_cast<std::uint8_t>(c));
    return withModifiers(key, mods);
  }
  const int code = cp437FromUnicode(c);
  if (code < 0) return std::nullopt;
  if (c < 0x80) return charKey(static_cast<std::uint8_t>(code), alt);
  return textCharKey(static_cast<std::uint8_t>(code), alt);
}

// Outside UTF-8 a byte 128 to 255 is a character of the locale's own set: a
// key marked as text with its code page 437 code (é, 233 in ISO-8859-1, is
// 130; ¶ is 20, the glyph of a control code); a character that the page
// lacks, or a byte that the set leaves undefined, gives nothing.
std::optional<Key> KeyDecoder::upperByteKey(std::uint8_t byte) const {
  const int code = options_.upperHalf[byte - 128];
  if (code < 0) return std::nullopt;
  return textCharKey(static_cast<std::uint8_t>(code));
}

// The key of a single byte below 128 that is not ESC.
Key KeyDecoder::byteKey(std::uint8_t byte) const {
  switch (byte) {
    case control::tab: return namedKey(KeyName::tab);
    case control::carriageReturn: return namedKey(KeyName::enter);
    case control::escape: return namedKey(KeyName::escape);
    case control::backspace:
    case 127: return namedKey(KeyName::backspace);
    default: break;
  }
  // A terminal whose erase character is some other control code (stty erase
  // ^U, say) has its Backspace key send that code. Byte 0 also stands for an
  // erase character that is switched off, and stays Ctrl+2.
  if (byte == options_.erase && byte != 0 && byte < 32) return namedKey(KeyName::backspace);
  return charKey(byte);
}

}  // namespace platform::posix

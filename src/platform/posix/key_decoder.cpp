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

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::chrono::milliseconds millis(int count) {
  return std::chrono::milliseconds(count);
}

}  // namespace

KeyDecoder::KeyDecoder(DecoderOptions options) : options_(std::move(options)) {}

std::optional<Moment> KeyDecoder::feed(std::string_view bytes, std::optional<Arrival> at) {
  const Arrival arrival = at.value_or(lastArrival_);
  for (const char byte : bytes) add(static_cast<std::uint8_t>(byte), arrival);
  return deadline();
}

// A byte arrives: it either finishes what is held, begins something new, or
// makes a sequence longer. Whatever is decided becomes keys at once; only a
// possible beginning of a longer sequence stays held. What was held and
// reached its deadline before this byte came is decided first, as it would
// have been had the time been told.
void KeyDecoder::add(std::uint8_t byte, Arrival at) {
  decideDue(at.earliest);
  lastArrival_ = at;
  if (skipping_) {
    const bool rxvtFinal = byte == '$' && skipMarker_ == 0;
    if (isIntermediateOrParameter(byte) && !rxvtFinal) return;
    skipping_ = false;
    if (isFinalByte(byte) || rxvtFinal) {
      conversation_.takeLongAnswer(skipMarker_, static_cast<char>(byte));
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
    decidedBeginning_.clear();
    eraseHeld(held_.size());
  }
}

// The end of input: everything held is decided at once, a character's
// beginning and a skipped sequence too.
void KeyDecoder::decideAll() {
  skipping_ = false;
  decideHeld(true);
}

// A sequence skipped as too long waits as an answer's beginning would when
// it may be one. The beginning of a character never times out.
std::optional<std::chrono::milliseconds> KeyDecoder::holdLimit() const {
  if (skipping_) {
    const bool answer = isPrivateMarker(static_cast<std::uint8_t>(skipMarker_)) &&
                        conversation_.answersOutstanding();
    return millis(answer ? answerDelayMs : escapeDelayMs);
  }
  if (held_.empty() || characterHeld_) return std::nullopt;
  // What is held after a decided beginning is held only as its answer's rest.
  if (!decidedBeginning_.empty()) return millis(answerDelayMs);
  return conversation_.holdLimit(held_);
}

std::optional<Moment> KeyDecoder::deadline() const {
  if (held_.empty() && !skipping_) return std::nullopt;
  const std::optional<std::chrono::milliseconds> limit = holdLimit();
  if (!limit) return noMoreInput;
  return lastArrival_.latest + *limit;
}

// What the delay decides may leave bytes that wait longer (ESC ESC [: the
// Esc key, then ESC [, which may begin an answer): they are decided once
// their own deadline has come.
void KeyDecoder::decideDue(Moment now) {
  if (held_.empty() && !skipping_) return;
  // The beginning of a character (no limit) is never due.
  for (auto limit = holdLimit(); limit && now >= lastArrival_.latest + *limit;
       limit = holdLimit()) {
    skipping_ = false;
    decideHeld(true, true);
  }
}

std::optional<Moment> KeyDecoder::settle(Moment now) {
  if (now == noMoreInput) {
    decideAll();
  } else {
    decideDue(now);
  }
  return deadline();
}

std::optional<Key> KeyDecoder::takeKey() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::eraseHeld(std::size_t count) {
  held_.erase(0, count);
  arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(count));
}

// Turns the held bytes into keys from the front for as long as they are
// decided. With `final` (the delay passed) everything held is decided, or
// with `dueOnly` what the delay that passed decides. Held
// bytes with a pause of the escape delay between them belong together only
// as an answer or a character; otherwise what came before the pause is
// decided as the escape delay decided it, and what came after it afresh.
// Once the delay decided the first of them, what is left and may wait longer
// by its own rule is held on, when only what is due is decided. A
// beginning that an outstanding answer shares with keys (ESC, ESC [, ESC P,
// ESC P 1), decided as keys by the delay, is kept, so that the bytes right
// after it are still taken as that answer's rest.
void KeyDecoder::decideHeld(bool final, bool dueOnly) {
  const std::optional<std::chrono::milliseconds> expired =
      dueOnly ? holdLimit() : std::optional<std::chrono::milliseconds>();
  characterHeld_ = false;
  for (bool first = true; !held_.empty(); first = false) {
    if (final && dueOnly && !first) {
      // What is left waits on when its own rule gives it longer.
      const std::optional<std::chrono::milliseconds> limit = holdLimit();
      if (limit && expired && *limit > *expired) final = false;
    }
    if (!decidedBeginning_.empty()) {
      const Step step = continueAnswer(final);
      if (step == Step::held) break;
      if (step == Step::decided) continue;
    }
    const std::size_t pause = pauseInHeld();
    if (pause != 0 && !heldAcrossPause(pause, final)) {
      decideBeforePause(pause);
      continue;
    }
    const auto sharedBeginning = [&] {
      const AnswerMatch answer = conversation_.match(held_);
      return answer.result == AnswerMatch::beginning && !answer.own;
    };
    const bool decidedBeginning = final && sharedBeginning();
    const Scan s = scan(held_, final);
    if (!s.complete) {
      characterHeld_ = s.character;
      break;
    }
    const std::size_t length = std::min(std::max<std::size_t>(s.length, 1), held_.size());
    if (decidedBeginning && length == held_.size()) decidedBeginning_ = held_;
    eraseHeld(length);
    if (s.key) keys_.push_back(*s.key);
  }
}

// The bytes after a decided beginning: its answer's rest as far as they
// follow its form (the answer taken, or held for more), else keys as usual.
// An answer's own part cut short by the delay is dropped.
KeyDecoder::Step KeyDecoder::continueAnswer(bool final) {
  const std::string joined = decidedBeginning_ + held_;
  const AnswerMatch m = conversation_.match(joined);
  if (m.result == AnswerMatch::beginning && !final) return Step::held;
  const std::size_t before = decidedBeginning_.size();
  decidedBeginning_.clear();
  if (m.result == AnswerMatch::whole) {
    scan(std::string_view(joined).substr(0, m.length), true);
    eraseHeld(m.length - before);
    return Step::decided;
  }
  if (m.result == AnswerMatch::beginning && m.own) {
    eraseHeld(held_.size());
    return Step::decided;
  }
  return Step::none;
}

// The first held byte that came the escape delay after the one before it,
// or 0 for none.
std::size_t KeyDecoder::pauseInHeld() const {
  for (std::size_t i = 1; i < arrivals_.size(); ++i) {
    if (arrivals_[i].earliest - arrivals_[i - 1].latest >= millis(escapeDelayMs)) return i;
  }
  return 0;
}

// Whether the held bytes belong together across the pause: a character not
// yet whole before it, or an outstanding answer that the pause cut: while
// more may come, as long as they follow its form; once decided, only when
// the answer came whole or was its own before the pause (then it is
// dropped, not typed).
bool KeyDecoder::heldAcrossPause(std::size_t pause, bool final) const {
  const std::string_view before = std::string_view(held_).substr(0, pause);
  if (partialCharacter(before)) return true;
  const AnswerMatch m = conversation_.match(held_);
  if (m.result == AnswerMatch::whole) return true;
  if (m.result == AnswerMatch::no) return false;
  return !final || conversation_.match(before).own;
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

// Whether `bytes` are the beginning of a character of more than one byte,
// alone or after an ESC (Alt with it), that more bytes may finish.
bool KeyDecoder::partialCharacter(std::string_view bytes) const {
  if (bytes.size() > 1 && static_cast<std::uint8_t>(bytes[0]) == esc) bytes.remove_prefix(1);
  if (bytes.empty() || static_cast<std::uint8_t>(bytes[0]) < 0x80) return false;
  return !scanCharacter(bytes, false).complete;
}

KeyDecoder::Scan KeyDecoder::scan(std::string_view bytes, bool final) {
  const auto b = static_cast<std::uint8_t>(bytes[0]);
  if (b == esc) return scanEscape(bytes, final);
  if (b >= 0x80) return scanCharacter(bytes, final);
  // With modifyOtherKeys on, xterm sends Ctrl+Backspace as a lone 8 and
  // Ctrl+H as a sequence; where Backspace sends 8 it stays Backspace.
  if (b == control::backspace && conversation_.modifyOtherKeys() && options_.erase == 127) {
    return {true, 1, charKey(127, mod::ctrl)};
  }
  return {true, 1, byteKey(b)};
}

// ESC: the Esc key when nothing follows in time, the start of a CSI or SS3
// sequence, or the Alt prefix of the key that follows. ESC P waits as an
// answer's beginning while an answer is outstanding; it is the cursor
// style's answer as far as the bytes after it can continue one.
KeyDecoder::Scan KeyDecoder::scanEscape(std::string_view bytes, bool final) {
  if (bytes.size() == 1) {
    if (!final) return {};
    return {true, 1, namedKey(KeyName::escape)};
  }
  const auto c = static_cast<std::uint8_t>(bytes[1]);
  if (c == 'P' && conversation_.outstanding(Question::cursorStyle)) {
    return scanStatusString(bytes, final);
  }
  if (c == 'P' && bytes.size() == 2 && !final && conversation_.answersOutstanding()) return {};
  if (c == '[' || c == 'O') {
    Scan s = c == '[' ? scanControlSequence(bytes) : scanSs3(bytes, 2);
    if (s.complete || !final) return s;
    // The delay passed: ESC [ or ESC O alone was Alt with "[" or "O"; a
    // sequence cut short is dropped.
    if (bytes.size() == 2) return {true, 2, charKey(c, mod::alt)};
    return {true, bytes.size(), std::nullopt};
  }
  if (c == esc) {
    // A terminal never sends an answer behind an Alt prefix: ESC before one
    // is the Esc key. ESC before a key's sequence is its Alt form (rxvt, the
    // Linux console). Otherwise the first ESC is the Esc key and the second
    // starts afresh.
    const std::string_view rest = bytes.substr(1);
    const bool undecided = rest.size() == 1 || (rest.size() == 2 && rest[1] == '[');
    if (undecided && !final) return {};
    if (answerFollows(rest)) return {true, 1, namedKey(KeyName::escape)};
    if (rest.size() > 1 && (rest[1] == '[' || rest[1] == 'O')) {
      return withAltPrefix(scanEscape(rest, final));
    }
    return {true, 1, namedKey(KeyName::escape)};
  }
  return withAltPrefix(scan(bytes.substr(1), final));
}

// Whether `bytes`, from an ESC, are or begin an answer: a control sequence
// with a private marker, which no key sends, or an outstanding answer.
bool KeyDecoder::answerFollows(std::string_view bytes) const {
  if (bytes.size() > 2 && bytes[1] == '[' && isPrivateMarker(static_cast<std::uint8_t>(bytes[2]))) {
    return true;
  }
  return conversation_.match(bytes).result != AnswerMatch::no;
}

// What follows an ESC, read as that key with Alt: the ESC is one byte more.
KeyDecoder::Scan KeyDecoder::withAltPrefix(Scan s) {
  if (!s.complete) return s;
  ++s.length;
  if (s.key) s.key->mods |= mod::alt;
  return s;
}

// A character begun by a byte 128 to 255, in the locale's set.
KeyDecoder::Scan KeyDecoder::scanCharacter(std::string_view bytes, bool final) const {
  if (options_.utf8) return scanUtf8(bytes, final);
  if (options_.multibyte) return scanMultibyte(bytes, final);
  return {true, 1, upperByteKey(static_cast<std::uint8_t>(bytes[0]))};
}

// One UTF-8 character: a key marked as text with the character's code page
// 437 code, when the page has it. The mark keeps a glyph whose code is a
// control code (♥ is 3) apart from the key that gives that code. A malformed
// sequence gives no key: the bytes up to the first that cannot continue it
// are dropped, and that byte is decoded afresh.
KeyDecoder::Scan KeyDecoder::scanUtf8(std::string_view bytes, bool final) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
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
    if (i == bytes.size()) {
      if (!final) return {false, 0, std::nullopt, true};
      return {true, i, std::nullopt};
    }
    const auto b = static_cast<std::uint8_t>(bytes[i]);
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
// cut short by the end of input gives nothing.
KeyDecoder::Scan KeyDecoder::scanMultibyte(std::string_view bytes, bool final) const {
  const MultibyteSet::Character c = options_.multibyte->front(bytes);
  if (!c.complete) {
    if (!final) return {false, 0, std::nullopt, true};
    return {true, bytes.size(), std::nullopt};
  }
  if (c.code < 0) return {true, c.length, std::nullopt};
  return {true, c.length, textCharKey(static_cast<std::uint8_t>(c.code))};
}

// A device control string (ESC P) while the cursor style's question is
// outstanding: the terminal's answer to DECRQSS, DCS 1 $ r text ST. Bytes
// that leave the answer's form before its own part (ESC P 1 $) show that
// ESC P was Alt+P, and what follows is decoded afresh; after it, the answer
// so far is dropped.
KeyDecoder::Scan KeyDecoder::scanStatusString(std::string_view bytes, bool final) {
  const AnswerMatch m = conversation_.matchAnswer(Question::cursorStyle, bytes);
  if (m.result == AnswerMatch::beginning && !final) return {};
  if (m.result != AnswerMatch::whole) {
    if (!m.own) return {true, 2, charKey('P', mod::alt)};
    return {true, m.length, std::nullopt};
  }
  conversation_.takeStatusString(bytes.substr(0, m.length));
  return {true, m.length, std::nullopt};
}

// CSI (ESC [): parameter and intermediate bytes up to a final byte. rxvt
// ends its Shift forms with "$", which is an intermediate byte elsewhere; it
// counts as final in a sequence without a private marker.
KeyDecoder::Scan KeyDecoder::scanControlSequence(std::string_view bytes) {
  std::size_t i = 2;
  const std::size_t size = bytes.size();
  if (i == size) return {};
  if (bytes[i] == '[') {
    if (i + 1 == size) return {};
    const auto letter = static_cast<std::uint8_t>(bytes[i + 1]);
    if (!isFinalByte(letter)) return {true, i + 1, std::nullopt};
    return {true, i + 2, lookUp(Introducer::linuxConsole, static_cast<char>(letter), 0)};
  }
  if (bytes[i] == 'O') {
    // terminology: Alt, Ctrl and Shift with F1 to F4 as CSI O, the modifier
    // parameter and the letter of SS3. CSI O alone is no key.
    if (i + 1 == size) return {};
    if (isDigit(bytes[i + 1])) return scanSs3(bytes, i + 1);
    return {true, i + 1, std::nullopt};
  }
  char marker = 0;
  if (isPrivateMarker(static_cast<std::uint8_t>(bytes[i]))) marker = bytes[i++];
  const std::size_t bodyStart = i;
  auto endsRxvt = [&](std::uint8_t b) { return b == '$' && marker == 0; };
  while (i < size && isIntermediateOrParameter(static_cast<std::uint8_t>(bytes[i])) &&
         !endsRxvt(static_cast<std::uint8_t>(bytes[i]))) {
    ++i;
  }
  if (i == size) return {};
  const auto last = static_cast<std::uint8_t>(bytes[i]);
  if (!isFinalByte(last) && !endsRxvt(last)) {
    // A byte that cannot be part of a sequence: what came before it is
    // dropped, or, right after ESC [, that was Alt with "[".
    if (i == 2) return {true, 2, charKey('[', mod::alt)};
    return {true, i, std::nullopt};
  }
  const std::string_view body = bytes.substr(bodyStart, i - bodyStart);
  return {true, i + 1, controlSequenceKey(marker, body, static_cast<char>(last))};
}

// SS3 (ESC O), its parameters from `from` on: a final letter, in some
// terminals after a modifier parameter (SS3 2P, SS3 1;5A).
KeyDecoder::Scan KeyDecoder::scanSs3(std::string_view bytes, std::size_t from) {
  std::size_t i = from;
  const std::size_t size = bytes.size();
  while (i < size && (isDigit(bytes[i]) || bytes[i] == ';')) ++i;
  if (i == size) return {};
  const auto last = static_cast<std::uint8_t>(bytes[i]);
  if (!isFinalByte(last)) {
    if (i == 2) return {true, 2, charKey('O', mod::alt)};
    return {true, i, std::nullopt};
  }
  const Parameters p = parseParameters(bytes.substr(from, i - from));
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
  return {true, i + 1, key};
}

// The key, or the answer, that a complete CSI sequence stands for.
std::optional<Key> KeyDecoder::controlSequenceKey(char marker, std::string_view body, char final) {
  if (marker != 0) {
    conversation_.takeControlSequence(marker, body, final);
    return std::nullopt;  // answers, and other replies
  }
  const Parameters p = parseParameters(body);
  if (!p.valid) return std::nullopt;  // malformed keys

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

#include "platform/posix/key_decoder.h"

#include "platform/posix/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {
namespace {

using namespace std::literals;
using enum KeyName;
constexpr std::uint8_t S = mod::shift;
constexpr std::uint8_t C = mod::ctrl;
constexpr std::uint8_t A = mod::alt;

// A key as the failure messages show it: "Ctrl+Shift+left", "Alt+'a'", "#130",
// and "text#130" for a character that arrived as text.
std::string describe(const Key& key) {
  static constexpr const char* names[] = {
      "character", "enter",  "escape",   "backspace", "tab",         "insert",    "del",   "home",
      "end",       "pageUp", "pageDown", "up",        "down",        "left",      "right", "f1",
      "f2",        "f3",     "f4",       "f5",        "f6",          "f7",        "f8",    "f9",
      "f10",       "f11",    "f12",      "breakKey",  "printScreen", "endOfInput"};
  std::string text;
  if (key.mods & C) text += "Ctrl+";
  if (key.mods & S) text += "Shift+";
  if (key.mods & A) text += "Alt+";
  if (key.mods & ~(S | C | A)) text += "?mods" + std::to_string(key.mods) + "+";
  if (key.text) text += "text";
  const auto index = static_cast<std::size_t>(key.name);
  if (key.name == character) {
    if (key.code > 32 && key.code < 127) {
      text += "'" + std::string(1, static_cast<char>(key.code)) + "'";
    } else {
      text += "#" + std::to_string(key.code);
    }
  } else {
    text += index < std::size(names) ? names[index] : "?name" + std::to_string(index);
    if (key.code != 0) text += "#" + std::to_string(key.code);
  }
  return text;
}

std::vector<std::string> describeAll(const std::vector<Key>& keys) {
  std::vector<std::string> texts;
  for (const Key& k : keys) texts.push_back(describe(k));
  return texts;
}

std::vector<Key> drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (std::optional<Key> k = decoder.takeKey()) keys.push_back(*k);
  return keys;
}

// Until when the decoder holds bytes, noMoreInput for the beginning of a
// character, none when it holds nothing: feeding no bytes tells it.
std::optional<Moment> heldUntil(KeyDecoder& decoder) {
  return decoder.feed({});
}
bool holds(KeyDecoder& decoder) {
  return heldUntil(decoder).has_value();
}

// Feeds the bytes, then lets the delay pass.
std::vector<Key> decode(std::string_view bytes, DecoderOptions options = {}) {
  KeyDecoder decoder(options);
  decoder.feed(bytes);
  decoder.settle(noMoreInput);
  return drain(decoder);
}

struct Case {
  std::string_view bytes;
  std::vector<Key> keys;
};

// Every sequence of a terminal's table is one key that is decided on its last
// byte, with no waiting for the delay, and gives nothing before it.
void expectSequences(const std::vector<Case>& cases, DecoderOptions options = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyDecoder decoder(options);
    for (std::size_t i = 0; i + 1 < c.bytes.size(); ++i) {
      decoder.feed(c.bytes.substr(i, 1));
      EXPECT_FALSE(decoder.takeKey().has_value()) << "a key after byte " << i;
    }
    decoder.feed(c.bytes.substr(c.bytes.size() - 1));
    EXPECT_FALSE(holds(decoder));
    EXPECT_EQ(describeAll(drain(decoder)), describeAll(c.keys));
  }
}

// Cases that may need the delay to pass (a lone ESC, several keys).
void expectDecoded(const std::vector<Case>& cases, DecoderOptions options = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(describeAll(decode(c.bytes, options)), describeAll(c.keys));
  }
}

TEST(KeyDecoder, PlainBytes) {
  expectDecoded({
      {"a", {charKey('a')}},
      {"Z~ ", {charKey('Z'), charKey('~'), charKey(' ')}},
      {"\001", {charKey(1)}},  // Ctrl+A is a character
      {"\0"sv, {charKey(0)}},  // Ctrl+2
      {"\003", {charKey(3)}},  // Ctrl+C, the break key
      {"\n", {charKey(10)}},   // Ctrl+J
      {"\034\035\036\037", {charKey(28), charKey(29), charKey(30), charKey(31)}},
      {"\r", {namedKey(enter)}},
      {"\t", {namedKey(tab)}},
      {"\177", {namedKey(backspace)}},  // the erase character
      {"\b", {namedKey(backspace)}},    // Ctrl+H, Backspace too
      {"\033", {namedKey(escape)}},
  });
}

TEST(KeyDecoder, TheEraseCharacterIsBackspace) {
  expectDecoded({{"\b\177", {namedKey(backspace), namedKey(backspace)}}}, {.erase = 8});
  expectDecoded({{"\025\b", {namedKey(backspace), namedKey(backspace)}}}, {.erase = 21});
  // An erase character that is switched off (0) leaves byte 0 as Ctrl+2.
  expectDecoded({{"\0"sv, {charKey(0)}}}, {.erase = 0});
  expectDecoded({{"\025", {charKey(21)}}});
}

TEST(KeyDecoder, XtermAndVte) {
  expectSequences({
      {"\033[A", {namedKey(up)}},
      {"\033[B", {namedKey(down)}},
      {"\033[C", {namedKey(right)}},
      {"\033[D", {namedKey(left)}},
      {"\033[H", {namedKey(home)}},
      {"\033[F", {namedKey(end)}},
      {"\033OA", {namedKey(up)}},  // application cursor mode
      {"\033OB", {namedKey(down)}},
      {"\033OC", {namedKey(right)}},
      {"\033OD", {namedKey(left)}},
      {"\033OH", {namedKey(home)}},
      {"\033OF", {namedKey(end)}},
      {"\033[1;5D", {namedKey(left, C)}},
      {"\033[1;5C", {namedKey(right, C)}},
      {"\033[1;2A", {namedKey(up, S)}},
      {"\033[1;3B", {namedKey(down, A)}},
      {"\033[1;6D", {namedKey(left, C | S)}},
      {"\033[1;8C", {namedKey(right, C | S | A)}},
      {"\033[1;5H", {namedKey(home, C)}},
      {"\033[1;5F", {namedKey(end, C)}},
      {"\033[2~", {namedKey(insert)}},
      {"\033[3~", {namedKey(del)}},
      {"\033[5~", {namedKey(pageUp)}},
      {"\033[6~", {namedKey(pageDown)}},
      {"\033[5;5~", {namedKey(pageUp, C)}},
      {"\033[6;5~", {namedKey(pageDown, C)}},
      {"\033[3;2~", {namedKey(del, S)}},
      {"\033[2;3~", {namedKey(insert, A)}},
      {"\033OP", {namedKey(f1)}},
      {"\033OQ", {namedKey(f2)}},
      {"\033OR", {namedKey(f3)}},
      {"\033OS", {namedKey(f4)}},
      {"\033[15~", {namedKey(f5)}},
      {"\033[17~", {namedKey(f6)}},
      {"\033[18~", {namedKey(f7)}},
      {"\033[19~", {namedKey(f8)}},
      {"\033[20~", {namedKey(f9)}},
      {"\033[21~", {namedKey(f10)}},
      {"\033[23~", {namedKey(f11)}},
      {"\033[24~", {namedKey(f12)}},
      {"\033[1;2P", {namedKey(f1, S)}},
      {"\033[1;5Q", {namedKey(f2, C)}},
      {"\033[1;2R", {namedKey(f3, S)}},
      {"\033[1;3S", {namedKey(f4, A)}},
      {"\033O2P", {namedKey(f1, S)}},  // older xterm and Konsole
      {"\033[15;2~", {namedKey(f5, S)}},
      {"\033[24;5~", {namedKey(f12, C)}},
      {"\033[Z", {namedKey(tab, S)}},
  });
}

TEST(KeyDecoder, Rxvt) {
  expectSequences({
      {"\033[7~", {namedKey(home)}},
      {"\033[8~", {namedKey(end)}},
      {"\033[7$", {namedKey(home, S)}},
      {"\033[8^", {namedKey(end, C)}},
      {"\033[7^", {namedKey(home, C)}},
      {"\033[2$", {namedKey(insert, S)}},
      {"\033[3^", {namedKey(del, C)}},
      {"\033[5^", {namedKey(pageUp, C)}},
      {"\033[6^", {namedKey(pageDown, C)}},
      {"\033[2@", {namedKey(insert, C | S)}},
      {"\033[a", {namedKey(up, S)}},
      {"\033[b", {namedKey(down, S)}},
      {"\033[c", {namedKey(right, S)}},
      {"\033[d", {namedKey(left, S)}},
      {"\033Oa", {namedKey(up, C)}},
      {"\033Ob", {namedKey(down, C)}},
      {"\033Oc", {namedKey(right, C)}},
      {"\033Od", {namedKey(left, C)}},
      {"\033[11~", {namedKey(f1)}},
      {"\033[12~", {namedKey(f2)}},
      {"\033[13~", {namedKey(f3)}},
      {"\033[14~", {namedKey(f4)}},
      {"\033[11^", {namedKey(f1, C)}},
      {"\033[25~", {namedKey(f3, S)}},
      {"\033[34~", {namedKey(f10, S)}},
      {"\033[25^", {namedKey(f3, C | S)}},
      {"\033[23$", {namedKey(f11, S)}},
      {"\033[24^", {namedKey(f12, C)}},
      {"\033\033[A", {namedKey(up, A)}},  // Alt as an ESC prefix
      {"\033\033[5^", {namedKey(pageUp, C | A)}},
      {"\033\033Od", {namedKey(left, C | A)}},
  });
}

TEST(KeyDecoder, LinuxConsole) {
  expectSequences({
      {"\033[[A", {namedKey(f1)}},
      {"\033[[B", {namedKey(f2)}},
      {"\033[[C", {namedKey(f3)}},
      {"\033[[D", {namedKey(f4)}},
      {"\033[[E", {namedKey(f5)}},
      {"\033[17~", {namedKey(f6)}},
      {"\033[1~", {namedKey(home)}},
      {"\033[4~", {namedKey(end)}},
      {"\033[2~", {namedKey(insert)}},
      {"\033[3~", {namedKey(del)}},
      {"\033[5~", {namedKey(pageUp)}},
      {"\033[6~", {namedKey(pageDown)}},
      {"\033[A", {namedKey(up)}},
      {"\033[D", {namedKey(left)}},
  });
}

TEST(KeyDecoder, TmuxAndScreen) {
  expectSequences({
      {"\033[1~", {namedKey(home)}},
      {"\033[4~", {namedKey(end)}},
      {"\033OA", {namedKey(up)}},
      {"\033OD", {namedKey(left)}},
      {"\033[1;5D", {namedKey(left, C)}},
      {"\033[1;5C", {namedKey(right, C)}},
      {"\033[1;5~", {namedKey(home, C)}},
      {"\033[4;5~", {namedKey(end, C)}},
      {"\033[5;5~", {namedKey(pageUp, C)}},
      {"\033[6;5~", {namedKey(pageDown, C)}},
      {"\033OP", {namedKey(f1)}},
      {"\033[1;2P", {namedKey(f1, S)}},
      {"\033[15~", {namedKey(f5)}},
      {"\033[Z", {namedKey(tab, S)}},
      {"\033OM", {namedKey(enter)}},  // keypad in application mode
      {"\033Oq", {charKey('1')}},
      {"\033Ok", {charKey('+')}},
      // Extended keys in xterm's modifyOtherKeys form: CSI 27 ; mods ; key ~.
      {"\033[27;5;97~", {charKey(1, C)}},
      {"\033[27;5;13~", {namedKey(enter, C)}},
      {"\033[27;3;97~", {charKey('a', A)}},
  });
}

// st 0.9 with the cursor keys and the keypad in application mode, as the
// run sets them: every editing key in a form the other families share.
TEST(KeyDecoder, StInApplicationMode) {
  expectSequences({
      {"\033[2~", {namedKey(insert)}},
      {"\033[3~", {namedKey(del)}},
      {"\033[1~", {namedKey(home)}},
      {"\033[4~", {namedKey(end)}},
      {"\033[1;5F", {namedKey(end, C)}},
      {"\033[1;5D", {namedKey(left, C)}},
      {"\033[1;5C", {namedKey(right, C)}},
      {"\033OD", {namedKey(left)}},
      {"\033OC", {namedKey(right)}},
      {"\033OA", {namedKey(up)}},
      {"\033[1;2H", {namedKey(home, S)}},
      {"\033[3;5~", {namedKey(del, C)}},
      {"\033OM", {namedKey(enter)}},  // the keypad's Enter
      {"\033Ow", {charKey('7')}},
      {"\033Oj", {charKey('*')}},
      {"\033Om", {charKey('-')}},
  });
}

// st with its keypad in normal mode, as a shell leaves it: the VT100's edit
// sequences. Its Delete there (CSI P) cannot be told from kitty's F1.
TEST(KeyDecoder, StInNormalMode) {
  expectSequences({
      {"\033[4h", {namedKey(insert)}},
      {"\033[4l", {namedKey(insert, S)}},
      {"\033[L", {namedKey(insert, C)}},
      {"\033[M", {namedKey(del, C)}},
      {"\033[2K", {namedKey(del, S)}},
      {"\033[J", {namedKey(end, C)}},
      {"\033[K", {namedKey(end, S)}},
      {"\033[2J", {namedKey(home, S)}},
      {"\033[H", {namedKey(home)}},
      {"\033[P", {namedKey(f1)}},
  });
  // Numbers that no terminal sends with these letters give nothing.
  expectSequences({{"\033[3h", {}}, {"\033[5J", {}}, {"\033[2A", {}}});
}

// xterm with modifyOtherKeys at level 2 (CSI 27 ; mods ; key ~) and with
// formatOtherKeys (CSI key ; mods u): the modified keys that a default xterm
// sends alike come apart.
TEST(KeyDecoder, XtermModifyOtherKeys) {
  expectSequences({
      {"\033[27;5;13~", {namedKey(enter, C)}},
      {"\033[27;5;127~", {charKey(127, C)}},  // Ctrl+Backspace, Backspace sending 127
      {"\033[27;5;8~", {charKey(127, C)}},    // ... or sending 8
      {"\033[27;2;127~", {namedKey(backspace, S)}},
      {"\033[27;3;97~", {charKey('a', A)}},
      {"\033[27;4;65~", {charKey('A', A)}},
      {"\033[27;3;49~", {charKey('1', A)}},
      {"\033[27;5;97~", {charKey(1, C)}},
      {"\033[27;6;65~", {charKey(1, C)}},
      {"\033[27;5;99~", {charKey(3, C)}},  // Ctrl+C, the break key
      {"\033[27;5;106~", {charKey(10, C)}},
      {"\033[27;5;109~", {namedKey(enter)}},
      {"\033[27;5;105~", {namedKey(tab)}},
      {"\033[27;5;91~", {namedKey(escape)}},  // Ctrl+[ without the delay
      {"\033[27;2;9~", {namedKey(tab, S)}},
      {"\033[27;2;32~", {charKey(' ')}},
      {"\033[27;5;49~", {}},  // Ctrl+1 has no control code
      {"\033[13;5u", {namedKey(enter, C)}},
      {"\033[127;5u", {charKey(127, C)}},
      {"\033[8;5u", {charKey(127, C)}},  // mlterm's Ctrl+Backspace
      {"\033[97;3u", {charKey('a', A)}},
  });
  // With Backspace sending 8 (stty erase ^H) the same holds.
  expectSequences({{"\033[27;5;8~", {charKey(127, C)}}}, {.erase = 8});
}

// With modifyOtherKeys at level 2, xterm sends Ctrl+H as a sequence and
// Ctrl+Backspace as a lone 8, which is Backspace itself where the erase
// character is 8. Only xterm's answer to the question for the level tells
// that the level took: VTE takes the switch, answers nothing and sends
// Ctrl+H as a lone 8.
TEST(KeyDecoder, ALoneEightUnderModifyOtherKeys) {
  constexpr std::string_view levelTwo = "\033[>4;2m";
  constexpr std::string_view levelNone = "\033[>4;0m";
  struct ModeCase {
    std::string_view answer;  // to the question for modifyOtherKeys' level
    std::uint8_t erase;
    std::string_view bytes;
    std::vector<Key> keys;
  };
  const ModeCase cases[] = {
      {levelTwo, 127, "\b", {charKey(127, C)}},
      {levelTwo, 127, "a\bb", {charKey('a'), charKey(127, C), charKey('b')}},
      {levelTwo, 127, "\177", {namedKey(backspace)}},
      {levelTwo, 127, "\033[27;5;104~", {namedKey(backspace)}},  // Ctrl+H
      {levelTwo, 8, "\b", {namedKey(backspace)}},
      {levelTwo, 8, "\177", {namedKey(backspace)}},
      {levelNone, 127, "\b", {namedKey(backspace)}},
      {levelNone, 8, "\b", {namedKey(backspace)}},
      {"", 127, "\b", {namedKey(backspace)}},  // no answer: Ctrl+H in VTE
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(std::string(c.answer)) << ", erase " << int{c.erase}
                 << ", " << testing::PrintToString(std::string(c.bytes)));
    KeyDecoder decoder({.erase = c.erase});
    decoder.feed(c.answer);
    decoder.feed(c.bytes);
    EXPECT_FALSE(holds(decoder));
    EXPECT_EQ(describeAll(drain(decoder)), describeAll(c.keys));
  }
}

TEST(KeyDecoder, KittyDisambiguateEscapeCodes) {
  expectSequences({
      {"\033[27u", {namedKey(escape)}},
      {"\033[13;5u", {namedKey(enter, C)}},
      {"\033[13;2u", {namedKey(enter, S)}},
      {"\033[127;5u", {charKey(127, C)}},  // Ctrl+Backspace enters 127
      {"\033[127;3u", {namedKey(backspace, A)}},
      {"\033[9;2u", {namedKey(tab, S)}},
      {"\033[97;5u", {charKey(1, C)}},
      {"\033[97;6u", {charKey(1, C)}},  // Ctrl+Shift+A
      {"\033[99;5u", {charKey(3, C)}},
      {"\033[122;5u", {charKey(26, C)}},
      {"\033[97;3u", {charKey('a', A)}},
      {"\033[97;4u", {charKey('A', A)}},
      {"\033[97;7u", {charKey(1, C | A)}},
      {"\033[49;3u", {charKey('1', A)}},
      {"\033[45;3u", {charKey('-', A)}},
      {"\033[61;3u", {charKey('=', A)}},
      {"\033[233;3u", {textCharKey(130, A)}},  // Alt+é
      // Ctrl with the keys that have control codes, as without the protocol.
      {"\033[109;5u", {namedKey(enter)}},      // Ctrl+M
      {"\033[105;5u", {namedKey(tab)}},        // Ctrl+I
      {"\033[104;5u", {namedKey(backspace)}},  // Ctrl+H
      {"\033[91;5u", {namedKey(escape)}},      // Ctrl+[
      {"\033[106;5u", {charKey(10, C)}},       // Ctrl+J
      {"\033[50;5u", {charKey(0, C)}},         // Ctrl+2
      {"\033[32;5u", {charKey(0, C)}},         // Ctrl+Space
      {"\033[92;5u", {charKey(28, C)}},        // Ctrl+backslash
      {"\033[93;5u", {charKey(29, C)}},        // Ctrl+]
      {"\033[54;5u", {charKey(30, C)}},        // Ctrl+6, Ctrl+^
      {"\033[45;5u", {charKey(31, C)}},        // Ctrl+-, Ctrl+_
      {"\033[99;133u", {charKey(3, C)}},       // Num Lock on
      {"\033[97;5:1u", {charKey(1, C)}},       // a press with its event type
      {"\033[5;5~", {namedKey(pageUp, C)}},
      {"\033[6;5~", {namedKey(pageDown, C)}},
      {"\033[1;5D", {namedKey(left, C)}},
      {"\033[P", {namedKey(f1)}},
      {"\033[13~", {namedKey(f3)}},
      {"\033[1;2P", {namedKey(f1, S)}},
      // The numeric keypad as keys of its own.
      {"\033[57400u", {charKey('1')}},
      {"\033[57413u", {charKey('+')}},
      {"\033[57414u", {namedKey(enter)}},
      {"\033[57417u", {namedKey(left)}},
      {"\033[57426u", {namedKey(del)}},
  });
}

TEST(KeyDecoder, KittyKeysWithoutAMeaningHereGiveNothing) {
  expectSequences({
      {"\033[49;5u", {}},     // Ctrl+1 has no control code
      {"\033[97;5:3u", {}},   // a release
      {"\033[57441;2u", {}},  // Left Shift alone
      {"\033[57376u", {}},    // F13
      {"\033[8364;3u", {}},   // Alt+€, not in the display's character set
      {"\033[0u", {}},
  });
}

TEST(KeyDecoder, EscPrefixIsAlt) {
  expectDecoded({
      {"\033a", {charKey('a', A)}},
      {"\033A", {charKey('A', A)}},
      {"\0331", {charKey('1', A)}},
      {"\033-", {charKey('-', A)}},
      {"\033=", {charKey('=', A)}},
      {"\033\r", {namedKey(enter, A)}},
      {"\033\177", {namedKey(backspace, A)}},
      {"\033\001", {charKey(1, A)}},
      {"\033\303\251", {textCharKey(130, A)}},
      {"\033[", {charKey('[', A)}},  // Alt+[ when nothing follows in time
      {"\033O", {charKey('O', A)}},
      {"\033]", {charKey(']', A)}},
      {"\033\033", {namedKey(escape), namedKey(escape)}},
      {"\033\033a", {namedKey(escape), charKey('a', A)}},
      {"\033[\r", {charKey('[', A), namedKey(enter)}},
  });
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder decoder;
  decoder.feed("\033");
  EXPECT_TRUE(holds(decoder));
  EXPECT_FALSE(decoder.takeKey().has_value());
  decoder.settle(noMoreInput);
  EXPECT_FALSE(holds(decoder));
  EXPECT_EQ(decoder.takeKey(), namedKey(escape));
  // After the delay, a letter is a key of its own, not Alt with it.
  decoder.feed("a");
  EXPECT_EQ(decoder.takeKey(), charKey('a'));
  EXPECT_FALSE(holds(decoder));
  decoder.settle(noMoreInput);  // nothing held: nothing happens
  EXPECT_FALSE(decoder.takeKey().has_value());
}

TEST(KeyDecoder, SplitReadsGiveOneKey) {
  KeyDecoder decoder;
  decoder.feed("\033[1;"sv);
  EXPECT_FALSE(decoder.takeKey().has_value());
  EXPECT_TRUE(holds(decoder));
  decoder.feed("5");
  decoder.feed("D");
  EXPECT_EQ(describeAll(drain(decoder)), describeAll({namedKey(left, C)}));

  // Keys before and after a sequence keep their order.
  decoder.feed("x\033O"sv);
  EXPECT_EQ(decoder.takeKey(), charKey('x'));
  EXPECT_FALSE(decoder.takeKey().has_value());
  decoder.feed("Py"sv);
  EXPECT_EQ(describeAll(drain(decoder)), describeAll({namedKey(f1), charKey('y')}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const std::string overlong = "\033[" + std::string(200, '1') + "~x";
  expectDecoded({
      {"\033[99~x", {charKey('x')}},
      {"\033[1;5Xx", {charKey('x')}},
      {"\033[200~pasted\033[201~",
       {charKey('p'), charKey('a'), charKey('s'), charKey('t'), charKey('e'), charKey('d')}},
      {"\033[?25hx", {charKey('x')}},
      {"\033[>0;95;0cx", {charKey('x')}},  // secondary device attributes
      {"\033[1:2:3;4;5;6Ax", {charKey('x')}},
      {"\033[5;10Rx", {charKey('x')}},  // a late cursor report away from row 1
      {"\033[1;2;3Rx", {charKey('x')}},
      {"\033Ozx", {charKey('x')}},
      {"\033O1;2;3Px", {charKey('x')}},
      {"\033[[Zx", {charKey('x')}},
      {"\033[12", {}},  // cut short by the delay
      {overlong, {charKey('x')}},
      // A byte that cannot belong to a sequence ends it; that byte counts.
      {"\033[1;\001", {charKey(1)}},
      {"\033[1;5\033[A", {namedKey(up)}},
  });
}

TEST(KeyDecoder, AnOverlongSequenceCutShortByTheDelayLeavesTheNextKey) {
  KeyDecoder decoder;
  decoder.feed("\033[");
  for (int i = 0; i < 100; ++i) decoder.feed("1");
  EXPECT_TRUE(holds(decoder));
  decoder.settle(noMoreInput);
  EXPECT_FALSE(holds(decoder));
  decoder.feed("A");
  EXPECT_EQ(describeAll(drain(decoder)), describeAll({charKey('A')}));
}

TEST(KeyDecoder, Utf8CharactersEnterTheirCp437Code) {
  expectDecoded({
      {"é", {textCharKey(130)}},
      {"ñ", {textCharKey(164)}},
      {"Ç", {textCharKey(128)}},
      {"☺", {textCharKey(1)}},
      {"░█", {textCharKey(176), textCharKey(219)}},
      {"aéb", {charKey('a'), textCharKey(130), charKey('b')}},
      {"€", {}},  // not in the character set
      {"😀", {}},  // four bytes, not in the character set
      // The glyphs of the control codes leave as text with their codes, so
      // that the line editor can tell a pasted ♥ (3) from Ctrl+C.
      {"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
       {textCharKey(1),  textCharKey(2),  textCharKey(3),  textCharKey(4),  textCharKey(5),
        textCharKey(6),  textCharKey(7),  textCharKey(8),  textCharKey(9),  textCharKey(10),
        textCharKey(11), textCharKey(12), textCharKey(13), textCharKey(14), textCharKey(15),
        textCharKey(16), textCharKey(17), textCharKey(18), textCharKey(19), textCharKey(20),
        textCharKey(21), textCharKey(22), textCharKey(23), textCharKey(24), textCharKey(25),
        textCharKey(26), textCharKey(27), textCharKey(28), textCharKey(29), textCharKey(30),
        textCharKey(31)}},
      {"I ♥ it",
       {charKey('I'), charKey(' '), textCharKey(3), charKey(' '), charKey('i'), charKey('t')}},
      {"⌂", {textCharKey(127)}},
      {"\033[9829u", {textCharKey(3)}},  // ♥ as the kitty protocol reports it
  });
}

TEST(KeyDecoder, InvalidUtf8GivesNothingAndSparesWhatFollows) {
  expectDecoded({
      {"\251", {}},               // a lone continuation byte
      {"\303a", {charKey('a')}},  // a character cut short
      {"\342\202a", {charKey('a')}},
      {"\300\200", {}},              // overlong form of 0
      {"\340\200\200", {}},          // overlong three-byte form
      {"\355\240\200", {}},          // a surrogate
      {"\364\220\200\200", {}},      // past U+10FFFF
      {"\370\210\200\200\200", {}},  // five-byte form
      {"\377\376", {}},
      {"\303\033[A", {namedKey(up)}},
      {"\303", {}},  // cut short by the delay
  });
}

TEST(KeyDecoder, Utf8CharacterSplitOverReads) {
  KeyDecoder decoder;
  decoder.feed("\xC3");
  EXPECT_TRUE(holds(decoder));
  EXPECT_FALSE(decoder.takeKey().has_value());
  decoder.feed("\xB1");
  EXPECT_EQ(decoder.takeKey(), textCharKey(164));
  EXPECT_FALSE(holds(decoder));
}

TEST(KeyDecoder, WithoutUtf8EachHighByteIsACharacterOfTheLocalesSet) {
  const DecoderOptions latin = DecoderOptions::typedIn(LocaleCharacters("ISO-8859-1"));
  expectDecoded(
      {
          {"\351", {textCharKey(130)}},          // é
          {"\303\351\251", {textCharKey(130)}},  // Ã and ©, which the page lacks, round é
          {"\377", {textCharKey(152)}},          // ÿ
          {"\033\351", {textCharKey(130, A)}},   // Alt+é
          {"\266\247", {textCharKey(20), textCharKey(21)}},  // ¶ and §, glyphs of control codes
          {"\205a", {charKey('a')}},                         // a C1 control is no character
      },
      latin);
  // ASCII (the C locale) has no characters above 127.
  expectDecoded({{"\351\202", {}}, {"a\377", {charKey('a')}}}, {.utf8 = false});
}

// In a set of more than one byte a character, each typed character is read
// whole by the set's own rules, however the reads cut it: é (or ± and °,
// where the set lacks é) enters its code page 437 code, a character that the
// page lacks gives nothing, and no later byte of either enters on its own,
// though many are ASCII letters and digits.
TEST(KeyDecoder, MultibyteSetsTypeWholeCharacters) {
  struct SetCases {
    const char* codeset;
    std::vector<Case> characters;  // decided on their last byte, nothing before it
    std::vector<Case> others;      // with the delay passing at the end
  };
  const SetCases sets[] = {
      {"EUC-JP",
       {{"\x8F\xAB\xB1", {textCharKey(130)}},  // é, three bytes
        {"\xA1\xDE", {textCharKey(241)}},      // ±
        {"\xA8\xA1", {textCharKey(196)}},      // ─
        {"\x1B\xA1\xDE", {textCharKey(241, A)}}},
       {{"a\x8F\xAB\xB1z", {charKey('a'), textCharKey(130), charKey('z')}},
        {"a\xC6\xFCz", {charKey('a'), charKey('z')}},  // 日, which the page lacks
        {"\x8F\xABz", {charKey('z')}},                 // é cut off by a byte it cannot hold
        {"\x8F\xAB", {}}}},                            // é cut short by the delay
      {"SHIFT_JIS",
       {{"\x81\x7D", {textCharKey(241)}},   // ±: 0x81 and "}"
        {"\x81\x8B", {textCharKey(248)}}},  // °
       {{"a\x81\x7Dz", {charKey('a'), textCharKey(241), charKey('z')}},
        {"a\x93\xFAz", {charKey('a'), charKey('z')}},  // 日
        {"a\xB1z", {charKey('a'), charKey('z')}},      // a half-width katakana, one byte
        {"\x81", {}}}},
      {"GB18030",
       {{"\xA8\xA6", {textCharKey(130)}},           // é
        {"\x81\x30\x87\x35", {textCharKey(128)}},   // Ç, four bytes with two digits
        {"\x81\x30\x86\x35", {textCharKey(171)}}},  // ½
       {{"a\xA8\xA6z", {charKey('a'), textCharKey(130), charKey('z')}},
        {"a\xC8\xD5z", {charKey('a'), charKey('z')}},  // 日
        {"\x81\x30\x87", {}}}},
      {"BIG5",
       {{"\xA2\x58", {textCharKey(248)}},   // °: 0xA2 and "X"
        {"\xA1\xD3", {textCharKey(241)}}},  // ±
       {{"a\xA2\x58z", {charKey('a'), textCharKey(248), charKey('z')}},
        {"a\xA4\xE9z", {charKey('a'), charKey('z')}}}},  // 日
      {"BIG5-HKSCS",
       {{"\x88\x6D", {textCharKey(130)}}},  // é: 0x88 and "m"
       {{"a\x88\x6Dz", {charKey('a'), textCharKey(130), charKey('z')}},
        {"a\xA4\xE9z", {charKey('a'), charKey('z')}}}},
  };
  for (const SetCases& set : sets) {
    SCOPED_TRACE(set.codeset);
    const DecoderOptions options = DecoderOptions::typedIn(LocaleCharacters(set.codeset));
    ASSERT_NE(options.multibyte, nullptr);
    expectSequences(set.characters, options);
    expectDecoded(set.others, options);
  }
}

TEST(KeyDecoder, TerminalRepliesAreNotKeys) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.conversation().kittyReplySeen());
  EXPECT_FALSE(decoder.conversation().deviceAttributesSeen());
  decoder.feed("a\033[?1ub\033[?62;22c\r"sv);
  EXPECT_TRUE(decoder.conversation().kittyReplySeen());
  EXPECT_TRUE(decoder.conversation().deviceAttributesSeen());
  EXPECT_EQ(describeAll(drain(decoder)),
            describeAll({charKey('a'), charKey('b'), namedKey(enter)}));
}

TEST(KeyDecoder, DeviceAttributesWithoutKittyReply) {
  KeyDecoder decoder;
  decoder.feed("\033[?65;1;9c"sv);
  EXPECT_TRUE(decoder.conversation().deviceAttributesSeen());
  EXPECT_FALSE(decoder.conversation().kittyReplySeen());
  EXPECT_FALSE(holds(decoder));
}

TEST(KeyDecoder, ALongDeviceAttributesReplyStillCounts) {
  std::string reply = "\033[?64";
  for (int i = 0; i < 40; ++i) reply += ";" + std::to_string(i);
  reply += "cx";
  ASSERT_GT(reply.size(), 100u);
  KeyDecoder decoder;
  decoder.feed(reply);
  EXPECT_TRUE(decoder.conversation().deviceAttributesSeen());
  EXPECT_EQ(describeAll(drain(decoder)), describeAll({charKey('x')}));
}

// DECRQSS for the cursor style is answered with DCS 1 $ r n SP q ST (some
// terminals send 0 for 1); DCS 0 $ r ST means the setting is not known.
TEST(KeyDecoder, CursorStyleAnswerWhileExpected) {
  struct AnswerCase {
    std::string_view bytes;
    std::optional<int> style;
    std::vector<Key> keys;
  };
  const AnswerCase cases[] = {
      {"\033P1$r2 q\033\\", 2, {}},
      {"\033P0$r4 q\033\\", 4, {}},
      {"a\033P1$r0 q\aB", 0, {charKey('a'), charKey('B')}},  // BEL ends it too
      {"\033P0$r\033\\", std::nullopt, {}},
      {"\033P1$r\"m\033\\", std::nullopt, {}},  // another setting's answer
      {"\033P1$rx q\033\\", std::nullopt, {}},
      // No end in time: Alt+P and keys.
      {"\033Pab", std::nullopt, {charKey('P', A), charKey('a'), charKey('b')}},
      // Cut short by another sequence, which is decoded.
      {"\033P1$r\033[A", std::nullopt, {namedKey(up)}},
      // The device attributes reply is the last answer: ESC P is Alt+P after it.
      {"\033[?62c\033Px", std::nullopt, {charKey('P', A), charKey('x')}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyDecoder decoder;
    decoder.conversation().asked({Question::cursorStyle, Question::deviceAttributes}, {});
    decoder.feed(c.bytes);
    decoder.settle(noMoreInput);
    EXPECT_EQ(decoder.conversation().cursorStyleReport(), c.style);
    EXPECT_EQ(describeAll(drain(decoder)), describeAll(c.keys));
  }
  // Not expected, ESC P is Alt+P.
  expectDecoded({{"\033Pa", {charKey('P', A), charKey('a')}}});

  // An answer split over reads.
  KeyDecoder decoder;
  decoder.conversation().asked({Question::cursorStyle, Question::deviceAttributes}, {});
  decoder.feed("\033P1$r"sv);
  EXPECT_TRUE(holds(decoder));
  decoder.feed("1 q\033"sv);
  EXPECT_FALSE(decoder.conversation().cursorStyleReport().has_value());
  decoder.feed("\\");
  EXPECT_EQ(decoder.conversation().cursorStyleReport(), 1);
  EXPECT_FALSE(holds(decoder));
  EXPECT_FALSE(decoder.takeKey().has_value());
}

TEST(KeyDecoder, PrivateModeReportsAreKeptByMode) {
  KeyDecoder decoder;
  decoder.feed("\033[?1036;2$yx\033[?1;1$y"sv);
  EXPECT_EQ(decoder.conversation().modeReport(1036), 2);
  EXPECT_EQ(decoder.conversation().modeReport(1), 1);
  EXPECT_FALSE(decoder.conversation().modeReport(1035).has_value());
  EXPECT_EQ(describeAll(drain(decoder)), describeAll({charKey('x')}));
  decoder.feed("\033[?1036;0$y"sv);
  EXPECT_EQ(decoder.conversation().modeReport(1036), 0);  // the last answer counts
}

TEST(KeyDecoder, ReplySplitOverReads) {
  KeyDecoder decoder;
  decoder.feed("\033[?"sv);
  EXPECT_FALSE(decoder.conversation().kittyReplySeen());
  EXPECT_TRUE(holds(decoder));
  decoder.feed("1u"sv);
  EXPECT_TRUE(decoder.conversation().kittyReplySeen());
  EXPECT_FALSE(decoder.takeKey().has_value());
}

// --- The conversation with the terminal, with the bytes' arrival times --------------

// Bytes that arrived at a time (ms after the questions were sent); `from`
// before `at` when they were found waiting and came at some time between.
struct Piece {
  int at;
  std::string_view bytes;
  int from = -1;
};

constexpr Moment start{};
Moment ms(int count) {
  return start + std::chrono::milliseconds(count);
}

// Feeds the pieces as the terminal session does: the held bytes are decided
// whenever their deadline comes before the next piece, and at the end.
std::vector<Key> converse(KeyDecoder& decoder, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    const Moment earliest = ms(piece.from >= 0 ? piece.from : piece.at);
    for (std::optional<Moment> due = heldUntil(decoder); due && *due <= earliest;) {
      due = decoder.settle(*due);
    }
    const Arrival arrival = piece.from >= 0 ? Arrival(ms(piece.from), ms(piece.at)) : ms(piece.at);
    decoder.feed(piece.bytes, arrival);
  }
  for (std::optional<Moment> due = heldUntil(decoder); due && *due != noMoreInput;) {
    due = decoder.settle(*due);
  }
  return drain(decoder);
}

const std::vector<Question> xtermQuestions = {Question::cursorStyle, Question::modeState,
                                              Question::deviceAttributes};

struct ConversationCase {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<Key> keys;
  std::optional<int> style = std::nullopt;
};

void expectConversations(const std::vector<ConversationCase>& cases) {
  for (const ConversationCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.conversation().asked(xtermQuestions, start);
    EXPECT_EQ(describeAll(converse(decoder, c.pieces)), describeAll(c.keys));
    EXPECT_EQ(decoder.conversation().cursorStyleReport(), c.style);
  }
}

// An answer cut anywhere and its rest delayed far beyond the escape delay is
// still one answer: nothing of it is typed, the keys around it are kept, and
// what it says is taken.
TEST(Conversation, AnAnswerCutAnywhereIsStillAnAnswer) {
  const Key a = charKey('a');
  const Key c = charKey('c');
  expectConversations({
      {"attributes after ESC",
       {{0, "a"}, {10, "\033"}, {210, "[?64;1;22c"}, {300, "c"}},
       {a, namedKey(escape), c}},
      {"attributes after ESC [", {{0, "a"}, {10, "\033["}, {400, "?64;22c"}, {500, "c"}}, {a, c}},
      {"attributes in the numbers",
       {{0, "a"}, {10, "\033[?64;1"}, {600, "5;22c"}, {700, "c"}},
       {a, c}},
      {"mode state before $", {{10, "\033[?1036;2"}, {300, "$y"}, {310, "c"}}, {c}},
      {"status string after ESC P", {{10, "\033P"}, {400, "1$r2 q\033\\"}, {410, "c"}}, {c}, 2},
      {"status string after ESC P 1", {{10, "\033P1"}, {400, "$r2 q\033\\c"}}, {c}, 2},
      {"status string in its terminator", {{10, "\033P1$r4 q\033"}, {900, "\\c"}}, {c}, 4},
      {"in three pieces", {{5, "\033P1$"}, {300, "r6 q"}, {600, "\033\\c"}}, {c}, 6},
      {"a 10 ms gap",
       {{0, "a\033P1$r2"}, {10, " q\033"}, {20, "\\\033[?6"}, {30, "4cc"}},
       {a, c},
       2},
  });
}

// Keys typed while the answers are awaited are taken as the escape delay
// takes them: a byte that cannot continue an answer is decoded at once, and
// a pause of the escape delay between bytes parts keys as it always does.
TEST(Conversation, KeysWhileAnswersAreAwaited) {
  expectConversations({
      {"Esc, a pause, a letter", {{10, "\033"}, {100, "a"}}, {namedKey(escape), charKey('a')}},
      {"Esc and a letter at once", {{10, "\033a"}}, {charKey('a', A)}},
      {"Esc, a pause, [ A",
       {{10, "\033"}, {100, "["}, {101, "A"}},
       {namedKey(escape), charKey('['), charKey('A')}},
      {"Up at once", {{10, "\033[A"}}, {namedKey(up)}},
      {"Alt+P and a letter", {{10, "\033Pa"}}, {charKey('P', A), charKey('a')}},
      {"Alt+P, 1 and a letter",
       {{10, "\033P1"}, {20, "x"}},
       {charKey('P', A), charKey('1'), charKey('x')}},
      {"Alt+P held down",
       {{10, "\033P\033P\033P"}},
       {charKey('P', A), charKey('P', A), charKey('P', A)}},
      {"Alt+P and Ctrl+G", {{10, "\033P\a"}}, {charKey('P', A), charKey(7)}},
      {"Alt+P with 70 letters behind",
       {{10, "\033P" + std::string(70, 'a')}},
       [] {
         std::vector<Key> keys = {charKey('P', A)};
         keys.insert(keys.end(), 70, charKey('a'));
         return keys;
       }()},
  });
}

// A terminal that never answers: its questions stay outstanding, a lone
// ESC is still the Esc key after the escape delay, and an answer that comes
// whole however late is still no key.
TEST(Conversation, ATerminalThatNeverAnswers) {
  KeyDecoder decoder;
  decoder.conversation().asked(xtermQuestions, start);
  decoder.feed("\033", ms(10));
  EXPECT_EQ(heldUntil(decoder), ms(10 + escapeDelayMs));
  decoder.settle(ms(10 + escapeDelayMs));
  EXPECT_EQ(decoder.takeKey(), namedKey(escape));
  EXPECT_EQ(describeAll(converse(decoder, {{9000, "\033P1$r3 q\033\\"}, {9001, "x"}})),
            describeAll({charKey('x')}));
  EXPECT_EQ(decoder.conversation().cursorStyleReport(), 3);
}

// The escape delay counts from the bytes' arrival: the rest of a key that
// was waiting when the terminal was looked at again (the program had been
// held up) belongs to it, however late it was read.
TEST(Conversation, RestFoundWaitingAfterAHoldUp) {
  struct HoldUpCase {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<Key> keys;
  };
  const HoldUpCase cases[] = {
      {"Left", {{0, "\033"}, {100, "[D", 0}}, {namedKey(left)}},
      {"Del", {{0, "\033[3"}, {100, "~", 0}}, {namedKey(del)}},
      {"Home", {{0, "\033O"}, {150, "H", 0}}, {namedKey(home)}},
      {"a real pause", {{0, "\033"}, {100, "[D"}}, {namedKey(escape), charKey('['), charKey('D')}},
  };
  for (const HoldUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    EXPECT_EQ(describeAll(converse(decoder, c.pieces)), describeAll(c.keys));
  }
}

// Each question is outstanding until its answer, or until the device
// attributes answer of its own batch shows that its answer will not come.
TEST(Conversation, DeviceAttributesCloseTheirBatch) {
  KeyDecoder decoder;
  decoder.conversation().asked(
      {Question::kittyFlags, Question::cursorStyle, Question::deviceAttributes}, ms(0));
  decoder.feed("\033", ms(1));  // the answers of a terminal that has only the cursor style
  decoder.feed("P1$r2 q\033\\"sv, ms(1));
  EXPECT_FALSE(decoder.conversation().outstanding(Question::cursorStyle));
  EXPECT_TRUE(decoder.conversation().outstanding(Question::kittyFlags));
  decoder.conversation().asked({Question::modifyOtherKeys, Question::deviceAttributes}, ms(5));
  EXPECT_EQ(decoder.conversation().askedAt(), ms(0));
  decoder.feed("\033[?64c"sv, ms(6));
  EXPECT_FALSE(decoder.conversation().outstanding(Question::kittyFlags));
  EXPECT_TRUE(decoder.conversation().outstanding(Question::modifyOtherKeys));
  EXPECT_EQ(decoder.conversation().askedAt(), ms(5));
  decoder.feed("\033[>4;2m\033[?64c"sv, ms(7));
  EXPECT_FALSE(decoder.conversation().answersOutstanding());
  EXPECT_FALSE(decoder.takeKey().has_value());
}

// --- Answers at any delay, Esc before an answer, and characters at any delay ----------

const std::vector<Question> kittyAndXtermQuestions = {
    Question::kittyFlags, Question::cursorStyle, Question::modeState, Question::deviceAttributes};

// One answer of each form, as the terminals send them.
struct AnswerText {
  const char* name;
  std::string_view bytes;
};
constexpr AnswerText answerTexts[] = {
    {"kitty flags", "\033[?0u"},
    {"mode state", "\033[?1036;2$y"},
    {"device attributes", "\033[?62;22c"},
    {"cursor style", "\033P1$r2 q\033\\"},
};

std::vector<Key> conversation(const std::vector<Piece>& pieces, DecoderOptions options = {}) {
  KeyDecoder decoder(std::move(options));
  decoder.conversation().asked(kittyAndXtermQuestions, start);
  return converse(decoder, pieces);
}

// A terminal never sends an answer behind an Alt prefix: ESC right before
// an answer is the Esc key, then the answer, whether the answer came with it,
// within the escape delay, after the program was held up between the two, or
// together with keys typed before the program looked at the terminal.
TEST(Conversation, EscRightBeforeAnAnswerIsTheEscKey) {
  const Key a = charKey('a');
  const Key b = charKey('b');
  const Key esc = namedKey(escape);
  for (const AnswerText& answer : answerTexts) {
    SCOPED_TRACE(answer.name);
    const std::string withEsc = "\033" + std::string(answer.bytes);
    for (int gap : {0, 20, 40}) {
      SCOPED_TRACE(gap);
      EXPECT_EQ(describeAll(
                    conversation({{0, "ab"}, {10, "\033"}, {10 + gap, answer.bytes}, {400, "c"}})),
                describeAll({a, b, esc, charKey('c')}));
    }
    EXPECT_EQ(describeAll(conversation({{0, "ab"}, {10, "\033"}, {210, answer.bytes, 10}})),
              describeAll({a, b, esc}))
        << "held up between the two";
    EXPECT_EQ(describeAll(conversation({{5, "ab" + withEsc, 0}})), describeAll({a, b, esc}))
        << "typed before the first look";
  }
  // Alt with a key's sequence stays one key.
  EXPECT_EQ(describeAll(conversation({{10, "\033\033[A"}})), describeAll({namedKey(up, A)}));
}

// The lone Esc waits the escape delay at any time; Alt+[, Alt+O and Alt+P,
// whose bytes begin answers and keys that a slow link may cut, wait up to
// the answer delay for their rest while an answer is outstanding, at any
// time, and the escape delay once none is.
TEST(Conversation, HowLongABeginningWaits) {
  struct WaitCase {
    std::string_view bytes;
    int at;
    int waits;
  };
  const WaitCase outstanding[] = {
      {"\033", 10, escapeDelayMs},      {"\033", 900, escapeDelayMs},
      {"\033", 5000, escapeDelayMs},    {"\033[", 10, answerDelayMs},
      {"\033[", 900, answerDelayMs},    {"\033[", 5000, answerDelayMs},
      {"\033O", 5000, answerDelayMs},   {"\033P", 5000, answerDelayMs},
      {"\033P1", 5000, answerDelayMs},  {"\033[?6", 5000, answerDelayMs},
      {"\033[1;", 5000, escapeDelayMs},  // a key's sequence
  };
  for (const WaitCase& c : outstanding) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + " at " + std::to_string(c.at));
    KeyDecoder decoder;
    decoder.conversation().asked(xtermQuestions, start);
    decoder.feed(c.bytes, ms(c.at));
    EXPECT_EQ(heldUntil(decoder), ms(c.at + c.waits));
  }
  // Once every answer came, each waits the escape delay, and Alt+P, which
  // nothing else begins with, is decided at once.
  for (std::string_view bytes : {"\033"sv, "\033["sv, "\033O"sv, "\033P"sv}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    KeyDecoder decoder;
    decoder.conversation().asked(xtermQuestions, start);
    converse(decoder, {{5, "\033P1$r2 q\033\\\033[?1036;2$y\033[?64c"}});
    ASSERT_FALSE(decoder.conversation().answersOutstanding());
    decoder.feed(bytes, ms(10));
    if (bytes == "\033P") {
      EXPECT_FALSE(heldUntil(decoder).has_value());
      EXPECT_EQ(decoder.takeKey(), charKey('P', A));
    } else {
      EXPECT_EQ(heldUntil(decoder), ms(10 + escapeDelayMs));
    }
  }
}

// An answer that starts long after its question, cut anywhere, or sent a
// byte at a time by a slow relay, types nothing and rings nothing: at most
// its ESC, when the rest came later than the escape delay, is the Esc key.
TEST(Conversation, LateAndSlowAnswersTypeNothing) {
  const Key a = charKey('a');
  const Key c = charKey('c');
  const Key esc = namedKey(escape);
  const std::string_view attributes = "\033[?64;1;2;6;9;15;18;21;22c";
  expectConversations({
      {"cut after ESC [ at 1 s",
       {{0, "ab"}, {1000, "\033["}, {1060, "?64;1;2;6;9;15;18;21;22c"}, {1200, "c"}},
       {a, charKey('b'), c}},
      {"cut after ESC [ at 5 s", {{5000, "\033["}, {5900, "?62c"}, {6000, "c"}}, {c}},
      {"cut after ESC P at 3 s", {{3000, "\033P"}, {3060, "1$r2 q\033\\"}, {3100, "c"}}, {c}, 2},
      {"cut after ESC P 1 at 3 s", {{3000, "\033P1"}, {3800, "$r2 q\033\\"}, {3900, "c"}}, {c}, 2},
      {"cut after ESC at 1 s",
       {{0, "a"}, {1000, "\033"}, {1060, attributes.substr(1)}, {1200, "c"}},
       {a, esc, c}},
      {"cut after ESC at 2 s for 200 ms",
       {{2000, "\033"}, {2200, "P1$r4 q\033\\"}, {2300, "c"}},
       {esc, c},
       4},
      {"cut after ESC [ right after the Esc key",
       {{0, "a"}, {100, "\033"}, {120, "\033["}, {320, "?62c"}, {400, "c"}},
       {a, esc, c}},
      {"cut after the Esc key",
       {{0, "a\033"}, {100, "\033"}, {300, "[?62c"}, {400, "c"}},
       {a, esc, esc, c}},
  });
  // A relay that holds the terminal's bytes 3 s, then passes one every 60 or
  // 100 ms.
  for (int each : {60, 100}) {
    for (const AnswerText& answer : answerTexts) {
      SCOPED_TRACE(std::string(answer.name) + " every " + std::to_string(each) + " ms");
      std::vector<Piece> pieces;
      int at = 3000;
      for (std::size_t i = 0; i < answer.bytes.size(); ++i, at += each) {
        pieces.push_back({at, answer.bytes.substr(i, 1)});
      }
      pieces.push_back({at + 500, "c"});
      EXPECT_EQ(describeAll(conversation(pieces)), describeAll({esc, c}));
    }
  }
}

// terminology sends Alt, Ctrl and Shift with F1 to F4 as CSI O, the
// modifier and the letter: each one key, which only rings the bell.
TEST(KeyDecoder, Terminology) {
  expectSequences({
      {"\033[O3P", {namedKey(f1, A)}},
      {"\033[O3Q", {namedKey(f2, A)}},
      {"\033[O3R", {namedKey(f3, A)}},
      {"\033[O3S", {namedKey(f4, A)}},
      {"\033[O5P", {namedKey(f1, C)}},
      {"\033[O2S", {namedKey(f4, S)}},
  });
  expectDecoded({{"\033[Ox", {charKey('x')}}});  // CSI O alone: nothing, and the next key
}

// A character of more than one byte is held until it is whole, however long
// its bytes take, and dropped when a byte comes that cannot continue it:
// none of its bytes is a key of its own, and no character is made of the
// bytes of two.
TEST(Conversation, CharactersAtAnyDelay) {
  struct SetCase {
    const char* codeset;
    std::vector<std::string_view> characters;  // each typed a byte at a time
    std::vector<Key> keys;
  };
  const SetCase sets[] = {
      {"UTF-8", {"\303\251", "\342\224\200"}, {textCharKey(130), textCharKey(196)}},
      {"SHIFT_JIS", {"\x81\x7D", "\x81\x8B"}, {textCharKey(241), textCharKey(248)}},
      {"GB18030", {"\x81\x30\x87\x35", "\xA8\xA6"}, {textCharKey(128), textCharKey(130)}},
      {"BIG5", {"\xA2\x58", "\xA1\xD3"}, {textCharKey(248), textCharKey(241)}},
      {"BIG5-HKSCS", {"\x88\x6D"}, {textCharKey(130)}},
      {"EUC-KR", {"\xA1\xBE", "\xA1\xC6"}, {textCharKey(241), textCharKey(248)}},
      {"EUC-JP", {"\x8F\xAB\xB1", "\xA1\xDE"}, {textCharKey(130), textCharKey(241)}},
  };
  for (const SetCase& set : sets) {
    for (int each : {100, 5000}) {
      SCOPED_TRACE(std::string(set.codeset) + " every " + std::to_string(each) + " ms");
      const DecoderOptions options = DecoderOptions::typedIn(LocaleCharacters(set.codeset));
      std::vector<Piece> pieces;
      int at = 0;
      for (std::string_view character : set.characters) {
        for (std::size_t i = 0; i < character.size(); ++i) {
          pieces.push_back({at, character.substr(i, 1)});
          at += each;
        }
      }
      KeyDecoder decoder(options);
      decoder.feed(set.characters[0].substr(0, 1), ms(0));
      EXPECT_EQ(heldUntil(decoder), noMoreInput) << "a lead byte waits for its character";
      EXPECT_EQ(describeAll(conversation(pieces, options)), describeAll(set.keys));
      // A byte that cannot continue the character drops it and is a key.
      EXPECT_EQ(
          describeAll(conversation({{0, set.characters[0].substr(0, 1)}, {each, "\r"}}, options)),
          describeAll({namedKey(enter)}));
    }
  }
}

}  // namespace
}  // namespace platform::posix

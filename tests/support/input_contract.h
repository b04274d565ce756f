// What every platform side promises of its input, as typed tests that each
// side runs: the keys it gives for what the user presses, composes and
// pastes, the bytes of a redirected standard input and its end, the break
// from each of its sources, the keys typed ahead and gone at every end, and
// the one bell of a burst of refused batches. A side brings an adapter that
// feeds each typing in its own native form (a terminal's bytes, a page's
// events, a console's key records) once the body is ready, runs the body on
// a fresh platform of its own and reads back what arrived; one line then
// runs the suite on it:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, InputContract, NameSide);
//
// An adapter's `knownFault(row)` names a fault of its side that a row shows
// today; that row is then expected to fail, and fails once it passes, so
// that the mark is lifted with the fix.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "platform/platform.h"
#include "support/contract_steps.h"

namespace platform::contract {

// One thing the user does, in no side's form.
struct Typing {
  enum class Kind : std::uint8_t {
    press,      // a key of the PC's keyboard
    compose,    // one character made by a dead key, Alt and the numeric keypad, an input method
    paste,      // a text pasted into the window
    interrupt,  // a break sent from outside the keyboard (a signal, a console's control event)
  };
  Kind kind = Kind::press;
  Key key;
  std::u32string text;

  static Typing press(Key key) { return {Kind::press, key, {}}; }
  static Typing compose(char32_t c) { return {Kind::compose, {}, std::u32string(1, c)}; }
  static Typing paste(std::u32string text) { return {Kind::paste, {}, std::move(text)}; }
  static Typing interrupt() { return {Kind::interrupt, {}, {}}; }
};

// What is typed at one `ready` of the body: the adapter returns from
// `ready` once the side holds all of it.
using Stage = std::vector<Typing>;

inline Stage plainKeys(std::string_view text) {
  Stage stage;
  for (char c : text) stage.push_back(Typing::press(charKey(static_cast<std::uint8_t>(c))));
  return stage;
}

// Each character of a pasted text in turn, each of its line ends (CR LF, LF
// or CR) as one LF.
template <typename Each>
void forEachPasted(const std::u32string& text, Each each) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    each(text[i] == U'\r' ? U'\n' : text[i]);
  }
}

// How a case starts.
struct InputCase {
  // Each `ready` of the body types the next stage.
  std::vector<Stage> stages;
  // Standard input redirected from these bytes, which then end (sides that
  // can redirect).
  std::optional<std::string> input;
  // Standard input redirected from a pipe that stays open and empty.
  bool inputHeld = false;
  // Standard output redirected away from the console.
  bool outputRedirected = false;
};

// What the side gave back after the body.
struct Arrived {
  std::vector<std::string> notes;
  // The bells the side sounded.
  int bells = 0;
  // What the console still holds of what was typed (keys, bytes or records,
  // in the side's own count), after the body and the end of the platform.
  int left = 0;
};

inline constexpr std::array<std::string_view, 30> keyNames = {
    "character", "enter",  "escape",   "backspace", "tab",         "insert",    "del",   "home",
    "end",       "pageUp", "pageDown", "up",        "down",        "left",      "right", "f1",
    "f2",        "f3",     "f4",       "f5",        "f6",          "f7",        "f8",    "f9",
    "f10",       "f11",    "f12",      "break",     "printScreen", "endOfInput"};

// A key as the tests compare it: a character by its code (marked "text" when
// it arrived as a glyph typed or pasted), with Alt where held, since Alt
// changes what a character key does; a named key by its name with every
// modifier held; the break key as "break", whatever was held with it.
inline std::string arrival(const Key& key) {
  if (key.name == KeyName::breakKey) return "break";
  std::string text;
  if (key.name == KeyName::character) {
    text = (key.text ? "text " : "char ") + std::to_string(key.code);
    if ((key.mods & mod::alt) != 0) text += " alt";
    return text;
  }
  text = std::string(keyNames.at(static_cast<std::size_t>(key.name)));
  if ((key.mods & mod::ctrl) != 0) text += " ctrl";
  if ((key.mods & mod::alt) != 0) text += " alt";
  if ((key.mods & mod::shift) != 0) text += " shift";
  return text;
}

inline std::string byteArrival(int byte) {
  if (byte == endOfInputByte) return "end";
  if (byte == inputBreak) return "break";
  return "byte " + std::to_string(byte);
}

// Ends every stage of keys, so that a body that reads keys stops at it
// whether or not the keys before it arrived.
inline constexpr std::uint8_t endMark = '~';

template <typename Side>
class InputContract : public ::testing::Test {
 protected:
  static Arrived run(const InputCase& how, const Body& body) { return Side::run(how, body); }

  // Runs `check`; on a row with a known fault of the side, expects it to
  // fail instead.
  static void checkRow(std::string_view row, const std::function<void()>& check) {
    const char* fault = Side::knownFault(row);
    if (fault == nullptr) {
      check();
      return;
    }
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      check();
    }
    if (failures.size() == 0) {
      ADD_FAILURE() << row << " passes now: lift its mark (" << fault << ")";
    } else {
      std::cout << "[ known    ] " << row << ": " << fault << "\n";
    }
  }

  // The keys that one stage of typing gives, read up to the end mark.
  static std::vector<std::string> keysOf(const Stage& typed) {
    Stage stage = typed;
    stage.push_back(Typing::press(charKey(endMark)));
    InputCase how;
    how.stages = {stage};
    const Arrived arrived = run(how, [](Platform& platform, Steps& steps) {
      steps.ready();
      for (int i = 0; i < 64; ++i) {
        const Key key = platform.waitKey();
        if (key == charKey(endMark) || key.name == KeyName::endOfInput) return;
        steps.note(arrival(key));
      }
    });
    return arrived.notes;
  }
};

TYPED_TEST_SUITE_P(InputContract);

// Characters, the named keys and their modifiers, each as the key it is.
TYPED_TEST_P(InputContract, KeysArriveAsTheKeysPressed) {
  const Stage keys = {
      Typing::press(charKey('a')),
      Typing::press(charKey('Z')),
      Typing::press(namedKey(KeyName::enter)),
      Typing::press(namedKey(KeyName::left)),
      Typing::press(namedKey(KeyName::left, mod::ctrl)),
      Typing::press(namedKey(KeyName::home)),
      Typing::press(namedKey(KeyName::f1)),
      Typing::press(charKey(1, mod::ctrl)),
      Typing::press(charKey('a', mod::alt)),
  };
  this->checkRow("keys", [&] {
    EXPECT_EQ(this->keysOf(keys),
              (std::vector<std::string>{"char 97", "char 90", "enter", "left", "left ctrl", "home",
                                        "f1", "char 1", "char 97 alt"}));
  });
}

// A composed character arrives whole, as the glyph of code page 437 it is;
// one that code page 437 lacks gives nothing, and the keys after it still
// come.
TYPED_TEST_P(InputContract, ComposedCharactersArriveAsTheirGlyphs) {
  struct Row {
    const char* name;
    char32_t c;
    std::vector<std::string> keys;
  };
  const std::vector<Row> rows = {
      {"composed e acute", U'\u00E9', {"text 130"}},
      {"composed smiling face", U'\u263A', {"text 1"}},
      {"composed heart", U'\u2665', {"text 3"}},  // code 3, and no break
      {"composed euro sign", U'\u20AC', {}},
  };
  for (const Row& row : rows) {
    this->checkRow(row.name, [&] {
      EXPECT_EQ(this->keysOf({Typing::compose(row.c), Typing::press(charKey('b'))}), [&] {
        std::vector<std::string> keys = row.keys;
        keys.push_back("char 98");
        return keys;
      }()) << row.name;
    });
  }
}

// A paste is typed whole: its glyphs as text, its line end as one Enter.
TYPED_TEST_P(InputContract, APasteArrivesWholeWithItsLineEndAsEnter) {
  this->checkRow("paste", [&] {
    EXPECT_EQ(this->keysOf({Typing::paste(U"\u00E9\u263A\r\n"), Typing::press(charKey('b'))}),
              (std::vector<std::string>{"text 130", "text 1", "enter", "char 98"}));
  });
}

// The line editor refuses every batch of a burst typed at a full line; the
// user hears one bell for the burst. A single refused key rings once too.
TYPED_TEST_P(InputContract, ABurstOfRefusedBatchesRingsOneBell) {
  struct Row {
    const char* name;
    int refused;  // characters typed at the end of a full line
  };
  for (const Row& row : {Row{"one refused key", 1}, Row{"a burst of refused batches", 48}}) {
    Stage stage = plainKeys(std::string(255, 'x'));
    // End enters what is batched, so that the line is full before the rest.
    stage.push_back(Typing::press(namedKey(KeyName::end)));
    const Stage rest = plainKeys(std::string(static_cast<std::size_t>(row.refused), 'y'));
    stage.insert(stage.end(), rest.begin(), rest.end());
    stage.push_back(Typing::press(namedKey(KeyName::enter)));
    InputCase how;
    how.stages = {stage};
    const Arrived arrived = this->run(how, [](Platform& platform, Steps& steps) {
      console::Console console(platform);
      console::openConsole(console);
      steps.ready();
      const std::string line = console::editLine(console);
      steps.note(line == std::string(255, 'x') ? "255 x" : "the line " + line);
    });
    this->checkRow(row.name, [&] {
      EXPECT_EQ(arrived.notes, std::vector<std::string>{"255 x"}) << row.name;
      // A terminal rate-limits the bells it is sent: there the side only
      // has to send the burst's bells at all.
      if (TypeParam::terminalMergesBells) {
        EXPECT_GE(arrived.bells, 1) << row.name;
      } else {
        EXPECT_EQ(arrived.bells, 1) << row.name;
      }
    });
  }
}

// What was typed and not read is gone after a discard and after every end,
// whichever streams are the console.
TYPED_TEST_P(InputContract, KeysTypedAheadAreGoneAfterADiscardAndAtEveryEnd) {
  struct Row {
    const char* name;
    bool discard;  // the discard of typed-ahead keys; else the end (the give-back)
    bool inputRedirected;
    bool outputRedirected;
    int moreKeys = 0;  // letters typed after the rest: many are more than one read takes
  };
  const std::vector<Row> rows = {
      {"discard", true, false, false},
      {"discard of more than one read", true, false, false, 100},
      {"end with the console both streams", false, false, false},
      {"end with standard input redirected", false, true, false},
      {"end with standard output redirected", false, false, true},
  };
  for (const Row& row : rows) {
    if ((row.inputRedirected || row.outputRedirected) && !TypeParam::redirects) continue;
    Stage typed = plainKeys("dir");
    typed.push_back(Typing::press(namedKey(KeyName::enter)));
    typed.push_back(Typing::compose(U'\u00E9'));
    typed.push_back(Typing::press(namedKey(KeyName::left)));
    const Stage more = plainKeys(std::string(static_cast<std::size_t>(row.moreKeys), 'x'));
    typed.insert(typed.end(), more.begin(), more.end());
    InputCase how;
    how.stages = {typed};
    how.inputHeld = row.inputRedirected;
    how.outputRedirected = row.outputRedirected;
    const Arrived arrived = this->run(how, [&](Platform& platform, Steps& steps) {
      steps.ready();
      if (row.discard) {
        platform.discardTypedAhead();
        steps.note(platform.keyWaiting() ? "waiting" : "none waiting");
      } else {
        platform.giveBack(platform.displayCursor());
      }
    });
    this->checkRow(row.name, [&] {
      if (row.discard) {
        EXPECT_EQ(arrived.notes, std::vector<std::string>{"none waiting"}) << row.name;
      }
      EXPECT_EQ(arrived.left, 0) << row.name;
    });
  }
}

// The break comes from the keyboard (Ctrl+C, the key of code 3, and
// Ctrl+Break) and from outside while a key or redirected input is awaited;
// the byte 3 of a redirected input is a byte like any other.
TYPED_TEST_P(InputContract, TheBreakArrivesFromEachSource) {
  this->checkRow("break keys", [&] {
    Stage keys = {Typing::press(charKey(3, mod::ctrl))};
    std::vector<std::string> expected = {"char 3"};
    if (TypeParam::hasBreakKey) {
      keys.push_back(Typing::press(namedKey(KeyName::breakKey, mod::ctrl)));
      expected.push_back("break");
    }
    EXPECT_EQ(this->keysOf(keys), expected);
  });
  if (TypeParam::interrupts) {
    // Nothing is typed after the interrupt, so that no key can end the
    // wait before the break does: a lost break leaves the body waiting.
    InputCase how;
    how.stages = {{Typing::interrupt()}};
    const Arrived arrived = this->run(how, [](Platform& platform, Steps& steps) {
      steps.ready();
      steps.note(arrival(platform.waitKey()));
    });
    this->checkRow("interrupt while a key is awaited",
                   [&] { EXPECT_EQ(arrived.notes, std::vector<std::string>{"break"}); });
  }
  if (!TypeParam::redirects) return;  // this side's standard input is always the console
  auto firstBytes = [&](const InputCase& how, int count) {
    return this
        ->run(how,
              [count](Platform& platform, Steps& steps) {
                steps.ready();
                for (int i = 0; i < count; ++i) {
                  const int byte = platform.readInputByte();
                  steps.note(byteArrival(byte));
                  if (byte == endOfInputByte) return;
                }
              })
        .notes;
  };
  InputCase inData;
  inData.input = std::string("\x03z", 2);
  inData.stages = {{}};
  this->checkRow("byte 3 of a redirected input", [&] {
    EXPECT_EQ(firstBytes(inData, 2), (std::vector<std::string>{"byte 3", "byte 122"}));
  });
  if (!TypeParam::interrupts) return;
  InputCase awaited;
  awaited.inputHeld = true;
  awaited.stages = {{Typing::interrupt()}};
  this->checkRow("interrupt while redirected input is awaited",
                 [&] { EXPECT_EQ(firstBytes(awaited, 1), std::vector<std::string>{"break"}); });
}

// A redirected input gives every byte value as it is, across the read
// blocks, then its end, again at every later read.
TYPED_TEST_P(InputContract, ARedirectedInputGivesEveryByteThenEnds) {
  if (!TypeParam::redirects) GTEST_SKIP() << "this side's standard input is always the console";
  std::string bytes;
  for (int round = 0; round < 17; ++round) {
    for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  }
  InputCase how;
  how.input = bytes;
  how.stages = {{}};
  const Arrived arrived = this->run(how, [&](Platform& platform, Steps& steps) {
    steps.ready();
    std::string got;
    for (int byte; (byte = platform.readInputByte()) != endOfInputByte;) {
      got.push_back(static_cast<char>(byte));
      if (got.size() > bytes.size()) break;
    }
    steps.note(got == bytes ? "every byte" : "bytes differ from " + std::to_string(got.size()));
    steps.note(byteArrival(platform.readInputByte()) + " " + byteArrival(platform.readInputByte()));
    steps.note(platform.inputByteWaiting() ? "the end waiting" : "a wait");
  });
  this->checkRow("redirected input", [&] {
    EXPECT_EQ(arrived.notes,
              (std::vector<std::string>{"every byte", "end end", "the end waiting"}));
  });
}

REGISTER_TYPED_TEST_SUITE_P(InputContract, KeysArriveAsTheKeysPressed,
                            ComposedCharactersArriveAsTheirGlyphs,
                            APasteArrivesWholeWithItsLineEndAsEnter,
                            ABurstOfRefusedBatchesRingsOneBell,
                            KeysTypedAheadAreGoneAfterADiscardAndAtEveryEnd,
                            TheBreakArrivesFromEachSource, ARedirectedInputGivesEveryByteThenEnds);

}  // namespace platform::contract

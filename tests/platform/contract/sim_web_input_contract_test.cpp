// The input contract on the simulated PC, fed scripted keys, and on the web
// side, fed the events that the page's script queues for the program (a
// keydown's key, code and modifiers, or a character of text from the text
// field or a paste) and taken through the page's decoding of them.
#include <deque>
#include <variant>

#include "platform/cp437.h"
#include "platform/sim/sim_pc.h"
#include "platform/web/key_map.h"
#include "platform/web/web_platform.h"
#include "support/input_contract.h"

namespace platform::contract {
namespace {

// The key of a glyph typed as text on the PC: its code page 437 code.
std::optional<Key> glyphKey(char32_t c) {
  const int code = cp437FromUnicode(c);
  if (code < 0) return std::nullopt;
  return c < 128 ? charKey(static_cast<std::uint8_t>(code))
                 : textCharKey(static_cast<std::uint8_t>(code));
}

class SimSteps final : public Steps {
 public:
  SimSteps(sim::SimPc& pc, const std::vector<Stage>& stages) : pc_(pc), stages_(stages) {}
  void ready() override {
    if (next_ >= stages_.size()) return;
    for (const Typing& typing : stages_[next_++]) {
      switch (typing.kind) {
        case Typing::Kind::press: pc_.typeKeys({typing.key}); break;
        case Typing::Kind::interrupt: pc_.typeKeys({namedKey(KeyName::breakKey)}); break;
        case Typing::Kind::compose:
          if (const std::optional<Key> key = glyphKey(typing.text.at(0))) pc_.typeKeys({*key});
          break;
        case Typing::Kind::paste:
          forEachPasted(typing.text, [&](char32_t c) {
            if (c == U'\n') {
              pc_.typeKeys({namedKey(KeyName::enter)});
            } else if (const std::optional<Key> key = glyphKey(c)) {
              pc_.typeKeys({*key});
            }
          });
          break;
      }
    }
  }
  void note(const std::string& line) override { notes.push_back(line); }
  std::vector<std::string> notes;

 private:
  sim::SimPc& pc_;
  const std::vector<Stage>& stages_;
  std::size_t next_ = 0;
};

struct SimSide {
  static constexpr bool redirects = true;
  static constexpr bool terminalMergesBells = false;
  static constexpr bool hasBreakKey = true;
  static constexpr bool interrupts = false;  // nothing outside its keyboard breaks
  static const char* knownFault(std::string_view) { return nullptr; }

  static Arrived run(const InputCase& how, const Body& body) {
    sim::SimPc pc;
    if (how.input) pc.redirectInput(*how.input);
    if (how.inputHeld) pc.redirectInput("");
    if (how.outputRedirected) pc.redirectOutput();
    SimSteps steps(pc, how.stages);
    body(pc, steps);
    pc.flush();
    return Arrived{std::move(steps.notes), pc.bellsSounded(), static_cast<int>(pc.keysLeft())};
  }
};

// An event of the page's queue: a keydown, or a character of text.
struct KeyDown {
  std::string key;
  std::string code;
  unsigned modifiers = 0;
};
using PageEvent = std::variant<KeyDown, char32_t>;

// The keydown of a key of the PC's keyboard, as a US layout gives it.
KeyDown keyDownFor(const Key& key) {
  unsigned modifiers = 0;
  if ((key.mods & mod::ctrl) != 0) modifiers |= web::eventModCtrl;
  if ((key.mods & mod::alt) != 0) modifiers |= web::eventModAlt;
  if ((key.mods & mod::shift) != 0) modifiers |= web::eventModShift;
  switch (key.name) {
    case KeyName::enter: return {"Enter", "Enter", modifiers};
    case KeyName::left: return {"ArrowLeft", "ArrowLeft", modifiers};
    case KeyName::home: return {"Home", "Home", modifiers};
    case KeyName::end: return {"End", "End", modifiers};
    case KeyName::f1: return {"F1", "F1", modifiers};
    case KeyName::breakKey: return {"Cancel", "Pause", modifiers};
    default: break;
  }
  // A control code is Ctrl with its letter.
  char c = static_cast<char>(key.code < 32 ? key.code + 'a' - 1 : key.code);
  if (c == endMark) return {"~", "Backquote", modifiers | web::eventModShift};
  if (c >= 'A' && c <= 'Z') modifiers |= web::eventModShift;
  const char letter = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  return {std::string(1, c), std::string("Key") + letter, modifiers};
}

// A page that keeps the events recorded and hands them out through the
// page's decoding, as the browser's page does; a wait for an event that was
// never recorded ends the input, so that a faulty case cannot hang.
class RecordedPage final : public web::Page {
 public:
  void draw(const web::Drawing& drawing) override {
    if (drawing.bell) ++bells;
  }
  std::optional<Key> takeKey() override {
    while (!events.empty()) {
      const PageEvent event = events.front();
      events.pop_front();
      const std::optional<Key> key =
          std::holds_alternative<char32_t>(event)
              ? web::keyFromCharacter(std::get<char32_t>(event))
              : web::keyFromKeyboardEvent(std::get<KeyDown>(event).key,
                                          std::get<KeyDown>(event).code,
                                          std::get<KeyDown>(event).modifiers);
      if (key) return key;
    }
    if (!ended_) return std::nullopt;
    return namedKey(KeyName::endOfInput);
  }
  void awaitKey() override { ended_ = true; }
  void sleep(int) override {}

  std::deque<PageEvent> events;
  int bells = 0;

 private:
  bool ended_ = false;
};

class PageSteps final : public Steps {
 public:
  PageSteps(RecordedPage& page, const std::vector<Stage>& stages) : page_(page), stages_(stages) {}
  // A composed character and each character of a paste come through the
  // page's text field; the paste's line ends, as the page types them, as
  // Enter.
  void ready() override {
    if (next_ >= stages_.size()) return;
    for (const Typing& typing : stages_[next_++]) {
      switch (typing.kind) {
        case Typing::Kind::press: page_.events.emplace_back(keyDownFor(typing.key)); break;
        case Typing::Kind::interrupt: break;
        case Typing::Kind::compose: page_.events.emplace_back(typing.text.at(0)); break;
        case Typing::Kind::paste:
          forEachPasted(typing.text, [&](char32_t c) {
            if (c == U'\n') {
              page_.events.emplace_back(KeyDown{"Enter", "Enter", 0});
            } else {
              page_.events.emplace_back(c);
            }
          });
          break;
      }
    }
  }
  void note(const std::string& line) override { notes.push_back(line); }
  std::vector<std::string> notes;

 private:
  RecordedPage& page_;
  const std::vector<Stage>& stages_;
  std::size_t next_ = 0;
};

struct WebSide {
  static constexpr bool redirects = false;
  static constexpr bool terminalMergesBells = false;
  static constexpr bool hasBreakKey = true;
  static constexpr bool interrupts = false;
  static const char* knownFault(std::string_view) { return nullptr; }

  static Arrived run(const InputCase& how, const Body& body) {
    RecordedPage page;
    PageSteps steps(page, how.stages);
    {
      web::WebPlatform web(page);
      body(web, steps);
      web.flush();
    }
    return Arrived{std::move(steps.notes), page.bells, static_cast<int>(page.events.size())};
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, InputContract, SimSide);
INSTANTIATE_TYPED_TEST_SUITE_P(Web, InputContract, WebSide);

}  // namespace platform::contract

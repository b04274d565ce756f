// The input contract on the Windows side, in the test program's own
// console: each typing reaches the side as the console's key records (a
// key's press and release; a character that no key of the layout gives as
// Alt with the numeric keypad, the character on the Alt key's release, as
// the console composes it and as it pastes it), or as the console's Ctrl+C
// event. What is left is the records the console still holds.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/windows_platform.h"
#include "support/input_contract.h"
#include "windows/console_bed.h"

namespace platform::contract {
namespace {

KEY_EVENT_RECORD keyRecord(BOOL down, WORD virtualKey, char16_t c, DWORD state) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = down;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = virtualKey;
  record.uChar.UnicodeChar = static_cast<WCHAR>(c);
  record.dwControlKeyState = state;
  return record;
}

// The records of one key pressed and released.
void addKey(std::vector<KEY_EVENT_RECORD>& records, const bed::TypedKey& key) {
  records.push_back(keyRecord(TRUE, key.virtualKey, key.character, key.state));
  records.push_back(keyRecord(FALSE, key.virtualKey, key.character, key.state));
}

// Alt held while the code's digits are typed on the numeric keypad; the
// character comes on the Alt key's release.
void addComposed(std::vector<KEY_EVENT_RECORD>& records, char16_t c) {
  records.push_back(keyRecord(TRUE, VK_MENU, 0, LEFT_ALT_PRESSED));
  for (char digit : std::to_string(static_cast<unsigned>(c))) {
    const auto key = static_cast<WORD>(VK_NUMPAD0 + (digit - '0'));
    records.push_back(keyRecord(TRUE, key, 0, LEFT_ALT_PRESSED));
    records.push_back(keyRecord(FALSE, key, 0, LEFT_ALT_PRESSED));
  }
  records.push_back(keyRecord(FALSE, VK_MENU, c, 0));
}

// A character as the layout types it, or composed where no key gives it.
void addCharacter(std::vector<KEY_EVENT_RECORD>& records, char16_t c) {
  const SHORT scan = VkKeyScanW(static_cast<WCHAR>(c));
  if (scan == -1) {
    addComposed(records, c);
    return;
  }
  addKey(records, bed::TypedKey{static_cast<WORD>(scan & 0xFF), c,
                                (scan & 0x100) != 0 ? bed::keys::shift : 0});
}

bed::TypedKey typedKeyFor(const Key& key) {
  namespace keys = bed::keys;
  const bool ctrl = (key.mods & mod::ctrl) != 0;
  switch (key.name) {
    case KeyName::enter: return keys::enter;
    case KeyName::left: return ctrl ? keys::ctrlLeft : keys::left;
    case KeyName::home: return keys::home;
    case KeyName::end: return keys::end;
    case KeyName::f1: return keys::f1;
    case KeyName::breakKey: return keys::ctrlBreak;
    case KeyName::character: break;
    default: ADD_FAILURE() << "no record for " << arrival(key); return {};
  }
  if (key.code < 32) return keys::ctrlLetter(static_cast<char>(key.code + 'A' - 1));
  if ((key.mods & mod::alt) != 0) return keys::altA;
  const SHORT scan = VkKeyScanW(key.code);
  return bed::TypedKey{static_cast<WORD>(scan & 0xFF), key.code,
                       (scan & 0x100) != 0 ? keys::shift : 0};
}

// A pipe that holds `bytes` and ends, or (`held`) stays open and empty.
struct InputPipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  InputPipe(const std::string& bytes, bool held) {
    CreatePipe(&read, &write, nullptr, 65536);
    DWORD written = 0;
    WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (!held) closeWrite();
  }
  ~InputPipe() {
    closeWrite();
    CloseHandle(read);
  }
  void closeWrite() {
    if (write != nullptr) CloseHandle(write);
    write = nullptr;
  }
};

class ConsoleSteps final : public Steps {
 public:
  ConsoleSteps(bed::Console& console, const std::vector<Stage>& stages)
      : console_(console), stages_(stages) {}
  void ready() override {
    if (next_ >= stages_.size()) return;
    std::vector<KEY_EVENT_RECORD> records;
    for (const Typing& typing : stages_[next_++]) {
      switch (typing.kind) {
        case Typing::Kind::press: addKey(records, typedKeyFor(typing.key)); break;
        case Typing::Kind::compose:
          addComposed(records, static_cast<char16_t>(typing.text.at(0)));
          break;
        case Typing::Kind::paste:
          // The console pastes a line end as one Enter.
          forEachPasted(typing.text, [&](char32_t c) {
            if (c == U'\n') {
              addKey(records, bed::keys::enter);
            } else {
              addCharacter(records, static_cast<char16_t>(c));
            }
          });
          break;
        case Typing::Kind::interrupt:
          send(records);
          console_.sendCtrlC();
          break;
      }
    }
    send(records);
  }
  void note(const std::string& line) override { notes.push_back(line); }
  std::vector<std::string> notes;

 private:
  void send(std::vector<KEY_EVENT_RECORD>& records) {
    std::vector<INPUT_RECORD> input(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      input[i].EventType = KEY_EVENT;
      input[i].Event.KeyEvent = records[i];
    }
    DWORD written = 0;
    if (!input.empty()) {
      WriteConsoleInputW(console_.inputHandle(), input.data(), static_cast<DWORD>(input.size()),
                         &written);
    }
    records.clear();
  }

  bed::Console& console_;
  const std::vector<Stage>& stages_;
  std::size_t next_ = 0;
};

struct WindowsSide {
  static constexpr bool redirects = true;
  static constexpr bool terminalMergesBells = false;
  static constexpr bool hasBreakKey = true;
  static constexpr bool interrupts = true;
  static const char* knownFault(std::string_view) { return nullptr; }

  static Arrived run(const InputCase& how, const Body& body) {
    bed::Console console;
    std::optional<InputPipe> pipe;
    if (how.input || how.inputHeld) pipe.emplace(how.input.value_or(""), how.inputHeld);
    HANDLE outputRead = nullptr;
    HANDLE output = console.outputHandle();
    if (how.outputRedirected) CreatePipe(&outputRead, &output, nullptr, 65536);
    SetStdHandle(STD_INPUT_HANDLE, pipe ? pipe->read : console.inputHandle());
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    ConsoleSteps steps(console, how.stages);
    Arrived arrived;
    {
      windows::WindowsPlatform::Opened opened = windows::WindowsPlatform::open({});
      body(*opened.platform, steps);
      opened.platform->flush();
      arrived.bells = opened.platform->bellsSounded();
    }
    DWORD left = 0;
    GetNumberOfConsoleInputEvents(console.inputHandle(), &left);
    arrived.left = static_cast<int>(left);
    FlushConsoleInputBuffer(console.inputHandle());
    if (outputRead != nullptr) {
      CloseHandle(output);
      CloseHandle(outputRead);
    }
    arrived.notes = std::move(steps.notes);
    return arrived;
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, InputContract, WindowsSide);

}  // namespace platform::contract

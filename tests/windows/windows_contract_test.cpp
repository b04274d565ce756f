// The platform contract on the Windows side, in the test program's own
// console: the side opened on the console (or on pipes for a redirected
// stream) and what it showed read back through the console API.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/windows_platform.h"
#include "support/platform_contract.h"
#include "windows/console_bed.h"

namespace platform::contract {
namespace {

// A pipe whose read end holds `bytes` and then ends.
HANDLE inputPipe(const std::string& bytes) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  CreatePipe(&read, &write, nullptr, 65536);
  DWORD written = 0;
  WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(write);
  return read;
}

std::string drained(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != 0 && available > 0 &&
         ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    bytes.append(buffer, got);
  }
  return bytes;
}

// The case's keys typed once the body is ready.
class ConsoleSteps final : public Steps {
 public:
  ConsoleSteps(bed::Console& console, const std::string& typed)
      : console_(console), typed_(typed) {}
  void ready() override {
    std::u16string text(typed_.begin(), typed_.end());
    console_.typeText(text);
  }
  void note(const std::string& line) override { notes.push_back(line); }
  std::vector<std::string> notes;

 private:
  bed::Console& console_;
  std::string typed_;
};

struct WindowsSide {
  static constexpr bool redirects = true;

  static Shown run(const ContractCase& how, const Body& body) {
    bed::Console console;
    HANDLE input = how.input ? inputPipe(*how.input) : console.inputHandle();
    HANDLE outputRead = nullptr;
    HANDLE output = console.outputHandle();
    if (how.outputRedirected) CreatePipe(&outputRead, &output, nullptr, 65536);
    SetStdHandle(STD_INPUT_HANDLE, input);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    ConsoleSteps steps(console, how.typed);
    Shown shown;
    {
      windows::WindowsPlatform::Opened opened = windows::WindowsPlatform::open({});
      body(*opened.platform, steps);
      opened.platform->flush();
      shown.bells = opened.platform->bellsSounded();
      const bed::Screen screen = console.read();
      for (const std::string& row : screen.rows) {
        std::string text;
        for (const char c : row) {
          const auto byte = static_cast<unsigned char>(c);
          if (byte < 0x80) text.push_back(c);
          if (byte >= 0xC0) text.push_back('?');  // a glyph beyond ASCII
        }
        shown.rows.push_back(text);
      }
      shown.cursor = CellPlace{screen.cursorRow, screen.cursorColumn};
      shown.cursorVisible = screen.cursorVisible;
      shown.cursorShape = screen.cursorSize >= 50 ? CursorShape::block : CursorShape::underline;
    }
    if (how.input) CloseHandle(input);
    if (outputRead != nullptr) {
      CloseHandle(output);
      shown.output = drained(outputRead);
      CloseHandle(outputRead);
    }
    shown.notes = std::move(steps.notes);
    return shown;
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, PlatformContract, WindowsSide);

}  // namespace platform::contract

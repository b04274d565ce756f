// Mirvaket Quiz in the Windows console: the Windows platform under the frame.
#include <windows.h>

#include <string>
#include <vector>

#include "frame/frame.h"
#include "platform/cp437.h"
#include "platform/windows/windows_platform.h"

// Kept in the program although nothing reads it, so that `strings` shows
// which version this is.
[[gnu::used]] static constexpr char versionText[] = "Mirvaket Quiz " MVQ_VERSION;

namespace {

// The environment strings as the program's bytes: each character its code
// page 437 code, '?' where the page has none.
std::vector<std::string> environmentStrings() {
  std::vector<std::string> strings;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return strings;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    std::string bytes;
    for (; *entry != L'\0'; ++entry) {
      const auto c = static_cast<char32_t>(*entry);
      const int code = c < 128 ? static_cast<int>(c) : platform::cp437FromUnicode(c);
      bytes.push_back(static_cast<char>(code < 0 ? '?' : code));
    }
    ++entry;
    // Entries such as "=C:=C:\" hold the system's own drive settings.
    if (!bytes.empty() && bytes.front() != '=') strings.push_back(std::move(bytes));
  }
  FreeEnvironmentStringsW(block);
  return strings;
}

}  // namespace

int main() {
  platform::windows::WindowsPlatform::Opened opened =
      platform::windows::WindowsPlatform::open(environmentStrings());
  if (!opened.platform) {
    // A console window too small for the display is a start-up failure: one
    // line, and the usual exit status.
    const std::string line = opened.refusal + "\r\n";
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    return 0;
  }
  return frame::startProgram(*opened.platform).value_or(0);
}

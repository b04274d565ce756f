#include "platform/posix/terminfo.h"

#include <cstdint>
#include <cstdio>

#include "platform/posix/terminal.h"

namespace platform::posix {

namespace {

// The two header magics: 16-bit numbers, and the extended form with 32-bit
// numbers (ncurses 6.1 and later).
constexpr int legacyMagic = 0432;
constexpr int extendedMagic = 01036;
// cursor_address is string capability 10 in the standard order.
constexpr std::size_t cursorAddressIndex = 10;
constexpr std::size_t headerSize = 12;
// A compiled entry is at most a few kilobytes; a bigger file is no entry.
constexpr std::size_t largestEntry = 65536;

// The system's folders, as Debian's terminal library searches them.
constexpr const char* systemFolders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

int shortAt(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// Read with the C library's streams rather than iostreams: an fstream would
// bring the iostreams' and locales' machinery into the program, which costs
// every run its start-up time and memory.
std::optional<std::string> fileText(const std::string& name) {
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (in == nullptr) return std::nullopt;
  std::string text;
  text.resize(largestEntry + 1);
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);
  if (text.size() > largestEntry) return std::nullopt;
  return text;
}

}  // namespace

// The header's six 16-bit numbers: the magic, the sizes of the names, of
// the booleans, of the numbers (in entries), of the string offsets (in
// entries) and of the string table. The numbers start on an even byte.
std::optional<bool> entryHasCursorAddress(std::string_view entry) {
  if (entry.size() < headerSize) return std::nullopt;
  const int magic = shortAt(entry, 0);
  if (magic != legacyMagic && magic != extendedMagic) return std::nullopt;
  const int namesSize = shortAt(entry, 2);
  const int booleanCount = shortAt(entry, 4);
  const int numberCount = shortAt(entry, 6);
  const int stringCount = shortAt(entry, 8);
  const int tableSize = shortAt(entry, 10);
  if (namesSize < 0 || booleanCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) {
    return std::nullopt;
  }
  std::size_t at = headerSize + static_cast<std::size_t>(namesSize + booleanCount);
  at += at % 2;
  at += static_cast<std::size_t>(numberCount) * (magic == extendedMagic ? 4 : 2);
  const std::size_t tableAt = at + static_cast<std::size_t>(stringCount) * 2;
  if (tableAt + static_cast<std::size_t>(tableSize) > entry.size()) return std::nullopt;
  if (static_cast<std::size_t>(stringCount) <= cursorAddressIndex) return false;
  // -1 is absent, -2 cancelled; any other offset must lie in the table.
  const int offset = shortAt(entry, at + cursorAddressIndex * 2);
  return offset >= 0 && offset < tableSize;
}

std::vector<std::string> terminfoFolders(const std::vector<std::string>& environment) {
  std::vector<std::string> folders;
  if (std::optional<std::string> own = environmentValue(environment, "TERMINFO")) {
    if (!own->empty()) folders.push_back(*own);
  }
  if (std::optional<std::string> home = environmentValue(environment, "HOME")) {
    if (!home->empty()) folders.push_back(*home + "/.terminfo");
  }
  const auto addSystemFolders = [&folders] {
    for (const char* folder : systemFolders) folders.emplace_back(folder);
  };
  if (std::optional<std::string> list = environmentValue(environment, "TERMINFO_DIRS")) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = list->find(':', start);
      const std::string folder = list->substr(start, end - start);
      if (folder.empty()) {
        addSystemFolders();
      } else {
        folders.push_back(folder);
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  addSystemFolders();
  return folders;
}

// Each folder holds an entry under the name's first character, or under
// that character's two hexadecimal digits (as on file systems that do not
// tell upper from lower case). The first entry found decides.
std::optional<bool> terminfoHasCursorAddress(std::string_view term,
                                             const std::vector<std::string>& environment) {
  if (term.empty() || term.find('/') != std::string_view::npos || term == "." || term == "..") {
    return std::nullopt;
  }
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& folder : terminfoFolders(environment)) {
    for (const std::string& letter : {std::string(1, term[0]), std::string(hex)}) {
      std::string name = folder;
      name.append("/").append(letter).append("/").append(term);
      if (std::optional<std::string> entry = fileText(name)) {
        return entryHasCursorAddress(*entry);
      }
    }
  }
  return std::nullopt;
}

bool terminalPlacesCursor(std::string_view term, const std::vector<std::string>& environment) {
  if (term.empty() || term == "dumb") return false;
  return terminfoHasCursorAddress(term, environment).value_or(true);
}

}  // namespace platform::posix

// Compiled terminal database entries for the tests, laid out as term(5)
// describes them, and a folder of them that TERMINFO can name.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

// One entry: its names, and its string capabilities by their index in the
// standard order (10 is cursor_address) with their values; an index left
// out is absent (-1). `extended` writes the header of 32-bit numbers.
struct TerminfoEntry {
  std::string names;
  std::vector<std::pair<int, std::string>> strings;
  int numberCount = 1;
  bool extended = false;
};

inline std::string compiledEntry(const TerminfoEntry& e) {
  std::string bytes;
  const auto put16 = [&bytes](int value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  int stringCount = 0;
  std::string table;
  for (const auto& [index, value] : e.strings) stringCount = std::max(stringCount, index + 1);
  std::vector<int> offsets(static_cast<std::size_t>(stringCount), -1);
  for (const auto& [index, value] : e.strings) {
    offsets[static_cast<std::size_t>(index)] = static_cast<int>(table.size());
    table += value;
    table.push_back('\0');
  }
  const int booleanCount = 1;  // odd with the names' terminator: the pad byte is needed
  put16(e.extended ? 01036 : 0432);
  put16(static_cast<int>(e.names.size() + 1));
  put16(booleanCount);
  put16(e.numberCount);
  put16(stringCount);
  put16(static_cast<int>(table.size()));
  bytes += e.names;
  bytes.push_back('\0');
  bytes.append(static_cast<std::size_t>(booleanCount), '\1');
  if (bytes.size() % 2 != 0) bytes.push_back('\0');
  for (int i = 0; i < e.numberCount; ++i) {
    put16(80);
    if (e.extended) put16(0);
  }
  for (int offset : offsets) put16(offset);
  return bytes + table;
}

// A fresh folder in /tmp with each entry filed under its first name's first
// character; removed with the object.
class TerminfoFolder {
 public:
  explicit TerminfoFolder(const std::vector<TerminfoEntry>& entries) {
    char name[] = "/tmp/mvq_terminfo_XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
    for (const TerminfoEntry& e : entries) {
      const std::string first = e.names.substr(0, e.names.find('|'));
      const std::string letter = path_ + "/" + first.substr(0, 1);
      std::filesystem::create_directories(letter);
      std::ofstream(letter + "/" + first, std::ios::binary) << compiledEntry(e);
    }
  }
  ~TerminfoFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TerminfoFolder(const TerminfoFolder&) = delete;
  TerminfoFolder& operator=(const TerminfoFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_support

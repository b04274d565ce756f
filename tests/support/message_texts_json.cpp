// Writes the program's texts from its message table as a JSON object, by
// the names of base::message ({"hitAnyKey": "...", ...}), for the tests that
// are not C++ (the page's in a browser, the terminal emulators'): they read
// the file the build writes instead of holding the texts themselves, so that
// a changed text breaks only the test that pins each one
// (tests/base/messages_test.cpp).
// Usage: mvq_message_texts_json OUTPUT
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/messages.h"

namespace {

namespace message = base::message;

constexpr std::array<std::pair<std::string_view, std::uint16_t>, 8> namedTexts{{
    {"redoFromStart", message::redoFromStart},
    {"hitAnyKey", message::hitAnyKey},
    {"breakText", message::breakText},
    {"in", message::in},
    {"module", message::module},
    {"atAddress", message::atAddress},
    {"unprintableError", message::unprintableError},
    {"requiresNewerSystem", message::requiresNewerSystem},
}};

// A JSON string: the quote, the backslash and the control codes escaped.
std::string quoted(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned char>(c));
      json += escaped.data();
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: mvq_message_texts_json OUTPUT\n", stderr);
    return 2;
  }
  std::string json = "{\n";
  for (const auto& [name, code] : namedTexts) {
    const std::optional<std::string_view> text = base::messageText(code);
    if (!text) {
      std::fprintf(stderr, "mvq_message_texts_json: no text for %s (0x%04X) in the table\n",
                   std::string(name).c_str(), code);
      return 1;
    }
    json += "  " + quoted(name) + ": " + quoted(*text) +
            (name == namedTexts.back().first ? "\n" : ",\n");
  }
  json += "}\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << json;
  return out.good() ? 0 : 1;
}

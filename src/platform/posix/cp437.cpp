#include "platform/posix/cp437.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace platform::posix {

namespace {

// One converter of the C library, closed with its owner.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open fails with (iconv_t) -1.
  bool ok() const { return reinterpret_cast<std::intptr_t>(handle_) != -1; }

  // `text` converted whole, with the bytes that end a stateful set's shift;
  // none when the target lacks a character of it or `text` is not whole.
  std::optional<std::string> convert(std::string_view text) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string in(text);
    char out[32];
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      return std::nullopt;
    }
    if (iconv(handle_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, sizeof out - outLeft);
  }

 private:
  iconv_t handle_;
};

// The bytes of a glyph are sent as they are, so a glyph holding a control
// byte (a stateful set's shift, say) would reach the terminal as a control
// code.
bool printable(std::string_view bytes) {
  return !bytes.empty() && std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

// The one character that the UTF-32 bytes hold.
char32_t fromUtf32(std::string_view bytes) {
  char32_t c = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    c |= static_cast<char32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return c;
}

}  // namespace

bool isUtf8Codeset(std::string_view codeset) {
  std::string folded;
  for (char c : codeset) {
    if (c != '-' && c != '_')
      folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return folded == "utf8";
}

// In UTF-8 every glyph is shown as itself and typed bytes above 127 are
// parts of characters, which the key decoder takes whole. In any other set
// each glyph is converted from its UTF-8 text, and each upper byte to the
// character it stands for alone.
LocaleCharacters::LocaleCharacters(std::string_view codeset) : utf8_(isUtf8Codeset(codeset)) {
  codes_.fill(-1);
  if (utf8_) {
    for (int code = 0; code < 256; ++code) {
      glyphs_[static_cast<std::size_t>(code)] =
          std::string(cp437Glyph(static_cast<std::uint8_t>(code)));
    }
    glyphs_[0] = " ";
    return;
  }
  const std::string name(codeset);
  Converter toLocale(name.c_str(), "UTF-8");
  Converter fromLocale("UTF-32LE", name.c_str());
  for (int code = 0; code < 256; ++code) {
    std::string& glyph = glyphs_[static_cast<std::size_t>(code)];
    if (code >= 32 && code < 127) {
      glyph = std::string(1, static_cast<char>(code));
      continue;
    }
    std::optional<std::string> converted;
    if (toLocale.ok()) converted = toLocale.convert(cp437Glyph(static_cast<std::uint8_t>(code)));
    if (converted && printable(*converted)) {
      glyph = *converted;
    } else {
      glyph = code == 0 || code == 255 ? " " : "?";
    }
  }
  glyphs_[0] = " ";
  if (!fromLocale.ok()) return;
  for (int byte = 128; byte < 256; ++byte) {
    const char alone = static_cast<char>(byte);
    std::optional<std::string> converted = fromLocale.convert({&alone, 1});
    if (!converted || converted->size() != 4) continue;
    const int code = cp437FromUnicode(fromUtf32(*converted));
    if (code >= 0) codes_[static_cast<std::size_t>(byte - 128)] = static_cast<std::int16_t>(code);
  }
}

}  // namespace platform::posix

#include "platform/posix/cp437.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

namespace platform::posix {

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

  // What `text` converted whole came to: the converted bytes, or why none.
  enum class Outcome : std::uint8_t { whole, incomplete, invalid };
  struct Converted {
    Outcome outcome = Outcome::invalid;
    std::string bytes;
  };

  // `text` converted from the start state, with the bytes that end a
  // stateful set's shift: incomplete when `text` only begins a character,
  // invalid when the source set has no such bytes or the target lacks a
  // character of it.
  Converted convert(std::string_view text) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string in(text);
    char out[32];
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return {errno == EINVAL ? Outcome::incomplete : Outcome::invalid, {}};
    }
    if (inLeft != 0 ||
        iconv(handle_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return {};
    }
    return {Outcome::whole, std::string(out, sizeof out - outLeft)};
  }

 private:
  iconv_t handle_;
};

namespace {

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
// character it stands for alone; a set in which some byte alone only begins
// a character keeps its conversion, which reads typed characters whole.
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
  for (int code = 0; code < 256; ++code) {
    std::string& glyph = glyphs_[static_cast<std::size_t>(code)];
    if (code >= 32 && code < 127) {
      glyph = std::string(1, static_cast<char>(code));
      continue;
    }
    Converter::Converted converted;
    if (toLocale.ok()) converted = toLocale.convert(cp437Glyph(static_cast<std::uint8_t>(code)));
    if (converted.outcome == Converter::Outcome::whole && printable(converted.bytes)) {
      glyph = converted.bytes;
    } else {
      glyph = code == 0 || code == 255 ? " " : "?";
    }
  }
  glyphs_[0] = " ";
  auto typed = std::make_shared<const MultibyteSet>(codeset);
  if (!typed->ok()) return;
  bool multibyte = false;
  for (int byte = 128; byte < 256; ++byte) {
    const char alone = static_cast<char>(byte);
    const MultibyteSet::Character c = typed->front({&alone, 1});
    if (!c.complete) multibyte = true;
    codes_[static_cast<std::size_t>(byte - 128)] = static_cast<std::int16_t>(c.code);
  }
  if (multibyte) multibyte_ = std::move(typed);
}

namespace {

// Longer than any character of a set the C library knows (GB18030 and
// EUC-TW have four bytes).
constexpr std::size_t longestCharacter = 8;

}  // namespace

MultibyteSet::MultibyteSet(std::string_view codeset)
    : converter_(std::make_unique<Converter>("UTF-32LE", std::string(codeset).c_str())) {}

MultibyteSet::~MultibyteSet() = default;

bool MultibyteSet::ok() const {
  return converter_->ok();
}

// The front is read one byte longer at a time, each time from the start
// state, until the bytes are a character or cannot begin one: the bytes of a
// character that is not yet whole are kept by the caller, which reads them
// again with the next ones.
MultibyteSet::Character MultibyteSet::front(std::string_view bytes) const {
  for (std::size_t length = 1; length <= bytes.size(); ++length) {
    const Converter::Converted converted = converter_->convert(bytes.substr(0, length));
    switch (converted.outcome) {
      case Converter::Outcome::whole: {
        const bool one = converted.bytes.size() == 4;
        return {true, length, one ? cp437FromUnicode(fromUtf32(converted.bytes)) : -1};
      }
      case Converter::Outcome::invalid: return {true, std::max<std::size_t>(length - 1, 1), -1};
      case Converter::Outcome::incomplete:
        if (length == longestCharacter) return {true, length, -1};
        break;
    }
  }
  return {};
}

}  // namespace platform::posix

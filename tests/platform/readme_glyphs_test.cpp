// The README's list of the glyphs that, typed as text, give nothing: read
// from README.md and held against what the editor does with each code.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "support/code_meaning.h"

namespace {

// The part of the README's "Keys" section that lists the glyphs, from its
// first glyph to the sentence after the list.
std::string glyphList() {
  std::ifstream file(MVQ_README);
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const auto begin = readme.find("except these glyphs");
  const auto end = readme.find("Such a glyph is not", begin);
  if (begin == std::string::npos || end == std::string::npos) return {};
  return readme.substr(begin, end - begin);
}

// The codes that, typed as text, give nothing.
std::set<int> codesGivingNothing() {
  std::set<int> codes;
  for (int code = 1; code < 256; ++code) {
    if (test_support::typedMeaning(static_cast<std::uint8_t>(code)).meaning !=
        test_support::Meaning::enters) {
      codes.insert(code);
    }
  }
  return codes;
}

// The glyphs of the list, as their codes, and nothing else outside ASCII.
TEST(ReadmeKeys, ListsTheGlyphsThatGiveNothing) {
  std::string list = glyphList();
  ASSERT_FALSE(list.empty()) << "no glyph list in " << MVQ_README;
  std::set<int> listed;
  for (int code = 1; code < 256; ++code) {
    const std::string_view glyph = platform::cp437Glyph(static_cast<std::uint8_t>(code));
    if (static_cast<unsigned char>(glyph[0]) < 0x80) continue;
    for (auto at = list.find(glyph); at != std::string::npos; at = list.find(glyph, at)) {
      listed.insert(code);
      list.replace(at, glyph.size(), " ");
    }
  }
  EXPECT_EQ(listed, codesGivingNothing());
  for (const char c : list) {
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "a glyph outside code page 437: " << list;
  }
}

// The codes the list gives in numbers ("5 to 14" a range).
TEST(ReadmeKeys, ListsTheCodesThatGiveNothing) {
  std::istringstream words(glyphList());
  std::set<int> listed;
  std::string word;
  int previous = -1;
  bool range = false;
  while (words >> word) {
    if (word == "to") {
      range = previous >= 0;
      continue;
    }
    if (word[0] == '(') word.erase(0, 1);
    const bool number = !word.empty() && word[0] >= '0' && word[0] <= '9';
    if (!number) {
      previous = -1;
      range = false;
      continue;
    }
    const int value = std::stoi(word);
    for (int code = range ? previous + 1 : value; code <= value; ++code) listed.insert(code);
    previous = value;
    range = false;
  }
  EXPECT_EQ(listed, codesGivingNothing());
}

}  // namespace

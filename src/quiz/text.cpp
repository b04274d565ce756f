/*
 * Upper-cases a reply and compares texts exactly: b (98) less 32 is B (66).
 */
#include "quiz/text.h"

namespace quiz {

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return result;
}

bool textEquals(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace quiz

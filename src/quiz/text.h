// Text fields and the two text operations of the answer check.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quiz {

// A text field of fixed width: storing copies what fits from the left and
// fills the rest with blanks; reading yields all N characters.
template <std::size_t N>
struct FixedText {
  std::array<char, N> characters{};  // zero bytes until the first store
  std::string_view text() const { return {characters.data(), N}; }
};

template <std::size_t N>
void assignText(std::string_view item, FixedText<N>& field) {
  std::size_t kept = item.size() < N ? item.size() : N;
  for (std::size_t i = 0; i < N; ++i) field.characters[i] = i < kept ? item[i] : ' ';
}

inline void assignText(std::string_view item, std::string& target) {
  target.assign(item);
}

// A copy with the letters a to z turned to A to Z; every other byte as it is.
std::string upperCase(std::string_view text);

// Same length and the same byte at every position.
bool textEquals(std::string_view a, std::string_view b);

}  // namespace quiz

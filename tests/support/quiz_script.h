// The quiz's script as the tests know it, written down here apart from the
// program's own tables: the title, the ten questions with their choices and
// answer letters, the closing rows, and code page 437 as the PC's display
// draws it. Tests compare what the program shows with these, so a changed
// text, a wrong answer key or a wrong glyph in the program shows up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace script {

inline constexpr const char* title = "Mirvaket Quiz";

struct Question {
  const char* text;
  const char* choices;
  const char* answer;  // the letter that scores
};

inline constexpr Question questions[10] = {
    {"1. Which planet of the solar system is known as the Red Planet?",
     "[A] Venus [B] Jupiter [C] Mars", "C"},
    {"2. What is the chemical symbol of gold?", "[A] Ag [B] Au [C] Gd", "B"},
    {"3. Which is the largest ocean on Earth?",
     "[A] Atlantic Ocean [B] Indian Ocean [C] Pacific Ocean", "C"},
    {"4. Who wrote the play Romeo and Juliet?",
     "[A] William Shakespeare [B] Charles Dickens [C] Jane Austen", "A"},
    {"5. At what temperature in degrees Celsius does water boil at sea level?",
     "[A] 100 [B] 90 [C] 120", "A"},
    {"6. Which is the smallest prime number?", "[A] 0 [B] 2 [C] 1", "B"},
    {"7. What is the capital city of Australia?", "[A] Sydney [B] Melbourne [C] Canberra", "C"},
    {"8. How many sides does a hexagon have?", "[A] Five [B] Six [C] Eight", "B"},
    {"9. Which gas do green plants take in from the air for photosynthesis?",
     "[A] Oxygen [B] Nitrogen [C] Carbon dioxide", "C"},
    {"10. In which year did people first land on the Moon?", "[A] 1969 [B] 1959 [C] 1979", "A"},
};

// The answer key: the right reply to each question, in order.
inline const std::vector<std::string> rightAnswers = [] {
  std::vector<std::string> answers;
  for (const Question& q : questions) answers.emplace_back(q.answer);
  return answers;
}();

// The rows after the score line: the thanks, an empty row, the credit.
inline constexpr const char* thanks = "Thank you for playing our little game! :)";
inline constexpr const char* credit = "Code: kavro";

// The glyph of every code of code page 437 as the PC's display draws it: the
// pictures of codes 1 to 31 and 127, and 0 and 255 as blanks (255 is the
// no-break space).
inline constexpr char32_t cp437[256] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

inline std::string utf8(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return text;
}

}  // namespace script

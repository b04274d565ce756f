#include "platform/posix/terminal_conversation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform::posix {
namespace {

// What a signal handler reads of the terminal's bytes while it waits for
// the answers still to come: the device attributes answers it counts and the
// cursor style it keeps, however the answers are cut and whatever comes
// around them.
TEST(AnswerReader, ReadsTheAnswersAHandlerWaitsFor) {
  struct ReaderCase {
    const char* name;
    std::string_view bytes;
    int attributes;
    int style;
  };
  const std::string longAttributes = "\033[?64;1;2;6;9;15;16;17;18;21;22;28;100;200;300c";
  const ReaderCase cases[] = {
      {"xterm", "\033P1$r2 q\033\\\033[?1036;2$y\033[?64;1;2;6;9;15;16;17;18;21;22;28c", 1, 2},
      {"kitty", "\033[?0u\033P1$r1 q\033\\\033[?1036;0$y\033[?62;c", 1, 1},
      {"style ended by BEL, swapped 0", "\033P0$r4 q\a\033[?6c", 1, 4},
      {"style not known", "\033P0$r\033\\\033[?65;1;9c", 1, -1},
      {"another setting", "\033P1$r\"m\033\\", 0, -1},
      {"two batches", "\033[?62c\033[>4;2m\033[?62c", 2, -1},
      {"keys around", "ab\033[Ac\033[?62cd\033", 1, -1},
      {"cut by another sequence", "\033P1$r\033[?62c", 1, -1},
      {"long", longAttributes, 1, -1},
      {"not an answer", "\033[64c\033[?64$c", 0, -1},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerReader whole;
    for (char b : c.bytes) whole.add(b);
    EXPECT_EQ(whole.attributes(), c.attributes);
    EXPECT_EQ(whole.style(), c.style);
  }
}

// The end's wait and a handler's wait end at one time: the answer delay
// after the oldest questions still outstanding, as CLOCK_MONOTONIC reads it.
TEST(Conversation, TheEndWaitsUntilTheAnswerDelayAfterTheOldestQuestions) {
  Conversation conversation;
  EXPECT_FALSE(conversation.waitEndsAt().has_value());
  const Moment first = std::chrono::steady_clock::now();
  conversation.asked({Question::cursorStyle, Question::deviceAttributes}, first);
  conversation.asked({Question::modifyOtherKeys, Question::deviceAttributes},
                     first + std::chrono::milliseconds(300));
  EXPECT_EQ(conversation.waitEndsAt(), first + std::chrono::milliseconds(answerDelayMs));
  const long left = msUntil(monotonicTime(*conversation.waitEndsAt()));
  EXPECT_GT(left, answerDelayMs - 500);
  EXPECT_LE(left, answerDelayMs);
  conversation.takeControlSequence('?', "62", 'c');  // closes the first batch
  EXPECT_EQ(conversation.waitEndsAt(), first + std::chrono::milliseconds(300 + answerDelayMs));
  conversation.takeControlSequence('?', "62", 'c');
  EXPECT_FALSE(conversation.waitEndsAt().has_value());
}

}  // namespace
}  // namespace platform::posix

// The redirected input's block: bytes handed out in the order the side's
// reads brought them, a read only when every byte before it was taken, the
// end kept once seen, a break passed up without ending the input.
#include "platform/input_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
namespace {

// One answer of the side's source: these bytes, the end (empty), or a break.
struct SourceRead {
  std::string bytes;
  bool breaks = false;
};
const SourceRead ends{};
const SourceRead breaks{"", true};

// A source that answers its reads from a script, noting how many it got;
// past the script it has ended.
struct ScriptedSource {
  std::vector<SourceRead> script;
  std::size_t reads = 0;
  std::optional<std::size_t> operator()(std::span<std::uint8_t> into) {
    const SourceRead answer = reads < script.size() ? script[reads] : ends;
    ++reads;
    if (answer.breaks) return std::nullopt;
    std::copy(answer.bytes.begin(), answer.bytes.end(), into.begin());
    return answer.bytes.size();
  }
};

// What next() gives, call by call: the bytes, "<end>" and "<break>".
std::string taken(InputBlock& block, ScriptedSource& source, int calls) {
  std::string text;
  for (int i = 0; i < calls; ++i) {
    const int got = block.next(source);
    if (got == endOfInputByte) {
      text += "<end>";
    } else if (got == inputBreak) {
      text += "<break>";
    } else {
      text.push_back(static_cast<char>(got));
    }
  }
  return text;
}

struct BlockCase {
  const char* name;
  std::vector<SourceRead> script;
  int calls;
  std::string taken;
  std::size_t reads;  // how many reads the source saw
};

void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.name;
}

const BlockCase blockCases[] = {
    {"ShortReadsFollowEachOther", {{"ab"}, {"c"}}, 4, "abc<end>", 3},
    // Once ended, the source is not read again: a terminal that hung up or a
    // pipe that closed stays at its end.
    {"EndIsKept", {{"a"}, ends, {"late"}}, 4, "a<end><end><end>", 2},
    {"EmptyInputEndsAtOnce", {ends}, 2, "<end><end>", 1},
    // A break does not end the input: the next call reads again.
    {"BreakPassesUpAndTheInputGoesOn", {breaks, {"x"}, ends}, 3, "<break>x<end>", 3},
    {"BreakAfterBytes", {{"ab"}, breaks, ends}, 4, "ab<break><end>", 3},
    {"WholeBlockThenMore",
     {{std::string(InputBlock::size, 'z')}, {"y"}},
     static_cast<int>(InputBlock::size) + 2,
     std::string(InputBlock::size, 'z') + "y<end>",
     3},
};

class Blocks : public testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, HandOutTheSourcesBytesInOrder) {
  const BlockCase& c = GetParam();
  InputBlock block;
  ScriptedSource source{c.script};
  EXPECT_EQ(taken(block, source, c.calls), c.taken);
  EXPECT_EQ(source.reads, c.reads);
}

INSTANTIATE_TEST_SUITE_P(InputBlock, Blocks, testing::ValuesIn(blockCases),
                         [](const testing::TestParamInfo<BlockCase>& param) {
                           return std::string(param.param.name);
                         });

// answersAtOnce tells whether the next byte needs a read (which may wait).
TEST(InputBlock, AnswersAtOnceWhileBytesAreHeldAndAfterTheEnd) {
  InputBlock block;
  ScriptedSource source{{{"ab"}, breaks}};
  EXPECT_FALSE(block.answersAtOnce());
  block.next(source);
  EXPECT_TRUE(block.answersAtOnce());  // "b" is held
  block.next(source);
  EXPECT_FALSE(block.answersAtOnce());
  EXPECT_EQ(block.next(source), inputBreak);
  EXPECT_FALSE(block.answersAtOnce());  // a break ends nothing
  EXPECT_EQ(block.next(source), endOfInputByte);
  EXPECT_TRUE(block.answersAtOnce());
  EXPECT_EQ(source.reads, 3U);
}

}  // namespace
}  // namespace platform

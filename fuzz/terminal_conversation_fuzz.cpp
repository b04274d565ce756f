// The conversation with the terminal as a slow link delivers it: typed keys
// and the terminal's answers to the start-up questions, with arrival times,
// each cut into pieces with gaps and stalls that the fuzzer draws. The keys
// that come out must be exactly the keys typed, each as it decodes on its
// own, in order: nothing of an answer enters as a key and no typed key is
// lost, changed or merged with an answer. What the answers say is taken.
//
// The draws keep to what a terminal and a person do: an answer comes whole
// from the terminal, so keys arrive between answers, never inside one; the
// pieces of one answer come less than the answer delay apart, and an answer
// that begins after its questions stopped being due is cut only within its
// own part (a lone ESC then is the Esc key again); a key's own pieces come
// less than the escape delay apart; a key that a longer sequence may begin
// (Esc, Alt+[ and Alt+O) is followed by a pause of the escape delay, as a
// person types it; and no key spells the distinctive part of an answer
// ("?", ">" and "$" are not typed).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace {

using platform::Key;
using platform::posix::answerDelayMs;
using platform::posix::Arrival;
using platform::posix::escapeDelayMs;
using platform::posix::KeyDecoder;
using platform::posix::Moment;
using platform::posix::Question;

struct TypedKey {
  std::string_view bytes;
  bool pauseAfter;  // a longer sequence may begin with it
};

// clang-format off
constexpr TypedKey typedKeys[] = {
    {"a", false},        {"1", false},         {"0", false},        {"x", false},
    {" ", false},        {"\r", false},        {"\x7f", false},     {"\t", false},
    {"\x07", false},     {"\\", false},        {"\xc3\xa9", false},  // é
    {"\x1b", true},      {"\x1b[", true},      {"\x1bO", true},
    {"\x1bOD", false},   {"\x1b[D", false},    {"\x1b[A", false},   {"\x1b[3~", false},
    {"\x1b[1;5D", false}, {"\x1bOH", false},   {"\x1b[H", false},   {"\x1bOP", false},
    {"\x1b[15~", false}, {"\x1b" "a", false},     {"\x1bP", false},    {"\x1b\\", false},
    {"\x1b[27u", false}, {"\x1b[97;5u", false}, {"\x1b[13;5u", false},
};
// clang-format on

constexpr std::size_t kittyOwnFrom = 3;   // CSI ?: no key begins so
constexpr std::size_t statusOwnFrom = 4;  // ESC P 1 $

Moment at(long ms) {
  return Moment{} + std::chrono::milliseconds(ms);
}

void check(bool ok) {
  if (!ok) std::abort();
}

// The key that `bytes` give on their own, with nothing asked.
std::vector<Key> keysAlone(std::string_view bytes) {
  KeyDecoder decoder;
  for (char b : bytes) decoder.add(static_cast<std::uint8_t>(b));
  decoder.timeout();
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.next()) keys.push_back(*key);
  return keys;
}

// The decoder, driven as the terminal session drives it: what is held is
// decided whenever its deadline comes before the next bytes.
class Link {
 public:
  explicit Link(KeyDecoder& decoder) : decoder_(decoder) {}

  // `bytes` arriving `gapMs` after the last ones; with `stalled`, they were
  // found waiting after the program was held up that long, and may have come
  // at any time since the last ones.
  void deliver(std::string_view bytes, long gapMs, bool stalled) {
    const long earliest = stalled ? now_ : now_ + gapMs;
    now_ += gapMs;
    while (std::optional<Moment> due = decoder_.deadline()) {
      if (*due > at(earliest)) break;
      decoder_.settle(*due);
    }
    for (char b : bytes)
      decoder_.add(static_cast<std::uint8_t>(b), Arrival(at(earliest), at(now_)));
  }

  std::vector<Key> finish() {
    while (std::optional<Moment> due = decoder_.deadline()) decoder_.settle(*due);
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder_.next()) keys.push_back(*key);
    return keys;
  }

  long now() const { return now_; }

 private:
  KeyDecoder& decoder_;
  long now_ = 0;
};

struct Answer {
  std::string bytes;
  std::size_t ownFrom;
  bool asksMore = false;  // once it came, a second batch of questions is sent
};

// The terminal's answers, in the order of the questions, the device
// attributes last; each question's answer is there or not, by the draw. The
// mode state's answer may bring a second batch (XTQMODKEYS and the device
// attributes), as metaSendsEscape's does from xterm, whose answers follow.
std::vector<Answer> drawAnswers(FuzzedDataProvider& input, std::optional<int>& style,
                                bool& attributes) {
  std::vector<Answer> answers;
  if (input.ConsumeBool()) {
    answers.push_back(
        {"\x1b[?" + std::to_string(input.ConsumeIntegralInRange(0, 31)) + "u", kittyOwnFrom});
  }
  if (input.ConsumeBool()) {
    if (input.ConsumeBool()) {
      style = input.ConsumeIntegralInRange(0, 6);
      answers.push_back(
          {"\x1bP1$r" + std::to_string(*style) + " q" + (input.ConsumeBool() ? "\x1b\\" : "\a"),
           statusOwnFrom});
    } else {
      answers.push_back({"\x1bP0$r\x1b\\", statusOwnFrom});
    }
  }
  bool secondBatch = false;
  if (input.ConsumeBool()) {
    secondBatch = input.ConsumeBool();
    answers.push_back({"\x1b[?1036;" + std::to_string(input.ConsumeIntegralInRange(0, 4)) + "$y",
                       kittyOwnFrom, secondBatch});
  }
  attributes = input.ConsumeBool();
  static constexpr std::string_view forms[] = {"\x1b[?62;c", "\x1b[?64;1;2;6;9;15;18;21;22c",
                                               "\x1b[?6c", "\x1b[?65;1;9c"};
  const auto attributesAnswer = [&] {
    return Answer{std::string(forms[input.ConsumeIntegralInRange<std::size_t>(0, 3)]),
                  kittyOwnFrom};
  };
  if (attributes) {
    answers.push_back(attributesAnswer());
    if (secondBatch) {
      if (input.ConsumeBool()) {
        answers.push_back(
            {"\x1b[>4;" + std::to_string(input.ConsumeIntegralInRange(0, 2)) + "m", kittyOwnFrom});
      }
      answers.push_back(attributesAnswer());
    }
  }
  return answers;
}

// The second batch, sent when the answer that brings it came.
void askMore(KeyDecoder& decoder, const Link& link) {
  decoder.conversation().asked({Question::modifyOtherKeys, Question::deviceAttributes}, at(link.now()));
}

}  // namespace

// The input draws the terminal's answers, then, item by item, whether a key
// or the next answer comes, after which gap, and how it is cut.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::optional<int> style;
  bool attributes = false;
  const std::vector<Answer> answers = drawAnswers(input, style, attributes);

  KeyDecoder decoder;
  decoder.conversation().asked({Question::kittyFlags, Question::cursorStyle, Question::modeState,
                 Question::deviceAttributes},
                at(0));
  Link link(decoder);
  std::vector<Key> expected;
  std::size_t nextAnswer = 0;
  bool pauseDue = false;

  while (input.remaining_bytes() > 0) {
    long gap = input.ConsumeIntegralInRange<long>(0, 1500);
    if (pauseDue) gap = std::max<long>(gap, escapeDelayMs);
    const bool answerNow = nextAnswer < answers.size() && input.ConsumeBool();
    if (answerNow) {
      const Answer& answer = answers[nextAnswer++];
      // Before the answers stop being due, a cut may fall anywhere.
      const bool due = link.now() + gap < answerDelayMs;
      std::size_t from = 0;
      while (from < answer.bytes.size()) {
        std::size_t cut = answer.bytes.size();
        if (input.ConsumeBool()) {
          const std::size_t lowest = due ? from + 1 : std::max(from + 1, answer.ownFrom);
          if (lowest < answer.bytes.size()) {
            cut = input.ConsumeIntegralInRange<std::size_t>(lowest, answer.bytes.size());
          }
        }
        link.deliver(std::string_view(answer.bytes).substr(from, cut - from), gap,
                     from > 0 && input.ConsumeBool());
        from = cut;
        gap = input.ConsumeIntegralInRange<long>(0, answerDelayMs - 1);
      }
      if (answer.asksMore) askMore(decoder, link);
      pauseDue = false;
      continue;
    }
    const TypedKey& key =
        typedKeys[input.ConsumeIntegralInRange<std::size_t>(0, std::size(typedKeys) - 1)];
    const std::vector<Key> alone = keysAlone(key.bytes);
    expected.insert(expected.end(), alone.begin(), alone.end());
    std::size_t cut = key.bytes.size();
    if (key.bytes.size() > 1 && input.ConsumeBool()) {
      cut = input.ConsumeIntegralInRange<std::size_t>(1, key.bytes.size() - 1);
    }
    link.deliver(key.bytes.substr(0, cut), gap, false);
    if (cut < key.bytes.size()) {
      const bool stalled = input.ConsumeBool();
      const long rest = stalled ? input.ConsumeIntegralInRange<long>(0, 500)
                                : input.ConsumeIntegralInRange<long>(0, escapeDelayMs - 1);
      link.deliver(key.bytes.substr(cut), rest, stalled);
    }
    pauseDue = key.pauseAfter;
  }
  // The answers not yet sent come last.
  for (; nextAnswer < answers.size(); ++nextAnswer) {
    link.deliver(answers[nextAnswer].bytes, pauseDue ? escapeDelayMs : 0, false);
    if (answers[nextAnswer].asksMore) askMore(decoder, link);
    pauseDue = false;
  }

  check(link.finish() == expected);
  check(decoder.conversation().cursorStyleReport() == style);
  check(!attributes || !decoder.conversation().answersOutstanding());
  return 0;
}

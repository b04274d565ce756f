// The conversation with the terminal as a slow link delivers it: typed keys
// and the terminal's answers to the start-up questions, with arrival times,
// each cut into pieces with gaps and stalls that the fuzzer draws. The keys
// that come out must be exactly the keys typed, each as it decodes on its
// own, in order: nothing of an answer enters as a key and no typed key is
// lost, changed or merged with an answer. What the answers say is taken.
//
// The draws keep to what a terminal and a person do: an answer comes whole
// from the terminal, so keys arrive between answers, never inside one; an
// answer may start at any time, and its pieces come less than the answer
// delay apart; an answer cut right after its ESC, its rest later than the
// escape delay, may give the Esc key (and nothing more); a key's own pieces
// come less than the escape delay apart, except a character of the locale's
// set, whose bytes may come at any delay; a key that a longer sequence may
// begin (Esc, Alt+[ and Alt+O) is followed by a pause of the escape delay
// before the next key, as a person types it; and no key spells the
// distinctive part of an answer ("?", ">" and "$" are not typed). The locale
// is drawn too: UTF-8 or a set of more than one byte a character.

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
using platform::posix::DecoderOptions;
using platform::posix::escapeDelayMs;
using platform::posix::KeyDecoder;
using platform::posix::Moment;
using platform::posix::Question;

struct TypedKey {
  std::string_view bytes;
  bool pauseAfter;  // a longer sequence may begin with it
};

// The locales, each with characters of its own set (a byte 128 or more
// first), typed as keys whose bytes may come at any delay.
struct Locale {
  const char* codeset;
  std::vector<std::string_view> characters;
};
// clang-format off
const Locale locales[] = {
    {"UTF-8",      {"\xc3\xa9", "\xe2\x94\x80", "\xe2\x82\xac"}},  // é, ─, € (not in the page)
    {"SHIFT_JIS",  {"\x81\x7d", "\x81\x8b", "\x93\xfa", "\xb1"}},  // ±, °, 日, a katakana
    {"GB18030",    {"\x81\x30\x87\x35", "\xa8\xa6", "\xc8\xd5"}},  // Ç, é, 日
    {"BIG5",       {"\xa2\x58", "\xa1\xd3", "\xa4\xe9"}},          // °, ±, 日
    {"EUC-KR",     {"\xa1\xbe", "\xa1\xc6"}},                      // ±, °
    {"EUC-JP",     {"\x8f\xab\xb1", "\xa1\xde"}},                  // é, ±
};
// clang-format on

DecoderOptions optionsOf(std::size_t locale) {
  static std::vector<DecoderOptions> options = [] {
    std::vector<DecoderOptions> all;
    for (const Locale& l : locales) {
      all.push_back(DecoderOptions::typedIn(platform::posix::LocaleCharacters(l.codeset)));
    }
    return all;
  }();
  return options[locale];
}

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
    {"\x1b[O3P", false},  // terminology's Alt+F1
};
// clang-format on

Moment at(long ms) {
  return Moment{} + std::chrono::milliseconds(ms);
}

void check(bool ok) {
  if (!ok) std::abort();
}

// The key that `bytes` give on their own, with nothing asked.
std::vector<Key> keysAlone(std::string_view bytes, const DecoderOptions& options) {
  KeyDecoder decoder(options);
  decoder.feed(bytes);
  decoder.settle(platform::posix::noMoreInput);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.takeKey()) keys.push_back(*key);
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
    while (due_ && *due_ <= at(earliest)) due_ = decoder_.settle(*due_);
    due_ = decoder_.feed(bytes, Arrival(at(earliest), at(now_)));
  }

  // The questions were asked: held bytes may wait longer.
  void asked() { due_ = decoder_.feed({}); }

  std::vector<Key> finish() {
    while (due_ && *due_ != platform::posix::noMoreInput) due_ = decoder_.settle(*due_);
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder_.takeKey()) keys.push_back(*key);
    return keys;
  }

  long now() const { return now_; }

 private:
  KeyDecoder& decoder_;
  std::optional<Moment> due_;  // when what is held is decided, as the decoder last told
  long now_ = 0;
};

struct Answer {
  std::string bytes;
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
    answers.push_back({"\x1b[?" + std::to_string(input.ConsumeIntegralInRange(0, 31)) + "u"});
  }
  if (input.ConsumeBool()) {
    if (input.ConsumeBool()) {
      style = input.ConsumeIntegralInRange(0, 6);
      answers.push_back(
          {"\x1bP1$r" + std::to_string(*style) + " q" + (input.ConsumeBool() ? "\x1b\\" : "\a")});
    } else {
      answers.push_back({"\x1bP0$r\x1b\\"});
    }
  }
  bool secondBatch = false;
  if (input.ConsumeBool()) {
    secondBatch = input.ConsumeBool();
    answers.push_back(
        {"\x1b[?1036;" + std::to_string(input.ConsumeIntegralInRange(0, 4)) + "$y", secondBatch});
  }
  attributes = input.ConsumeBool();
  static constexpr std::string_view forms[] = {"\x1b[?62;c", "\x1b[?64;1;2;6;9;15;18;21;22c",
                                               "\x1b[?6c", "\x1b[?65;1;9c"};
  const auto attributesAnswer = [&] {
    return Answer{std::string(forms[input.ConsumeIntegralInRange<std::size_t>(0, 3)])};
  };
  if (attributes) {
    answers.push_back(attributesAnswer());
    if (secondBatch) {
      if (input.ConsumeBool()) {
        answers.push_back({"\x1b[>4;" + std::to_string(input.ConsumeIntegralInRange(0, 2)) + "m"});
      }
      answers.push_back(attributesAnswer());
    }
  }
  return answers;
}

// The second batch, sent when the answer that brings it came.
void askMore(KeyDecoder& decoder, Link& link) {
  decoder.conversation().asked({Question::modifyOtherKeys, Question::deviceAttributes},
                               at(link.now()));
  link.asked();
}

}  // namespace

// The input draws the terminal's answers, then, item by item, whether a key
// or the next answer comes, after which gap, and how it is cut.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t locale = input.ConsumeIntegralInRange<std::size_t>(0, std::size(locales) - 1);
  const DecoderOptions options = optionsOf(locale);
  std::optional<int> style;
  bool attributes = false;
  const std::vector<Answer> answers = drawAnswers(input, style, attributes);

  KeyDecoder decoder(options);
  decoder.conversation().asked({Question::kittyFlags, Question::cursorStyle, Question::modeState,
                                Question::deviceAttributes},
                               at(0));
  Link link(decoder);
  std::vector<Key> expected;
  std::size_t nextAnswer = 0;
  bool pauseDue = false;

  while (input.remaining_bytes() > 0) {
    long gap = input.ConsumeIntegralInRange<long>(0, 5000);
    const bool answerNow = nextAnswer < answers.size() && input.ConsumeBool();
    if (answerNow) {
      const Answer& answer = answers[nextAnswer++];
      std::size_t from = 0;
      while (from < answer.bytes.size()) {
        std::size_t cut = answer.bytes.size();
        if (input.ConsumeBool()) {
          cut = input.ConsumeIntegralInRange<std::size_t>(from + 1, answer.bytes.size());
        }
        const bool stalled = from > 0 && input.ConsumeBool();
        // Its ESC alone, the rest later than the escape delay: the Esc key.
        if (from == 1 && !stalled && gap >= escapeDelayMs) {
          expected.push_back(platform::namedKey(platform::KeyName::escape));
        }
        link.deliver(std::string_view(answer.bytes).substr(from, cut - from), gap, stalled);
        from = cut;
        gap = input.ConsumeIntegralInRange<long>(0, answerDelayMs - 1);
      }
      if (answer.asksMore) askMore(decoder, link);
      pauseDue = false;
      continue;
    }
    if (pauseDue) gap = std::max<long>(gap, escapeDelayMs);
    const std::vector<std::string_view>& characters = locales[locale].characters;
    const std::size_t choice =
        input.ConsumeIntegralInRange<std::size_t>(0, std::size(typedKeys) + characters.size() - 1);
    const bool character = choice >= std::size(typedKeys);
    const TypedKey key =
        character ? TypedKey{characters[choice - std::size(typedKeys)], false} : typedKeys[choice];
    const std::vector<Key> alone = keysAlone(key.bytes, options);
    expected.insert(expected.end(), alone.begin(), alone.end());
    std::size_t from = 0;
    bool stalled = false;
    while (from < key.bytes.size()) {
      std::size_t cut = key.bytes.size();
      if (key.bytes.size() - from > 1 && input.ConsumeBool()) {
        cut = input.ConsumeIntegralInRange<std::size_t>(from + 1, key.bytes.size() - 1);
      }
      link.deliver(key.bytes.substr(from, cut - from), gap, stalled);
      from = cut;
      // A key's next piece comes within the escape delay, or was found
      // waiting after a hold-up; a character's at any delay.
      stalled = input.ConsumeBool();
      gap = character ? input.ConsumeIntegralInRange<long>(0, 5000)
            : stalled ? input.ConsumeIntegralInRange<long>(0, 500)
                      : input.ConsumeIntegralInRange<long>(0, escapeDelayMs - 1);
    }
    pauseDue = key.pauseAfter;
  }
  // The answers not yet sent come last.
  for (; nextAnswer < answers.size(); ++nextAnswer) {
    link.deliver(answers[nextAnswer].bytes, 0, false);
    if (answers[nextAnswer].asksMore) askMore(decoder, link);
  }

  check(link.finish() == expected);
  check(decoder.conversation().cursorStyleReport() == style);
  check(!attributes || !decoder.conversation().answersOutstanding());
  return 0;
}

// Arbitrary terminal input for the key decoder: it must never crash, every
// key it yields must be one the line editor can be given, and whatever it
// holds must be decided once the Esc delay passes.

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace {

using platform::Key;
using platform::KeyName;

// A key the decoder may produce: a character of any code, or a key of the
// keyboard without a code; only Shift, Ctrl and Alt as modifiers. Break,
// PrtSc and the end of input never come from the terminal's bytes.
bool isValidKey(const Key& key) {
  if ((key.mods & ~(platform::mod::shift | platform::mod::ctrl | platform::mod::alt)) != 0) {
    return false;
  }
  if (key.name == KeyName::character) return true;
  if (key.code != 0) return false;
  return key.name > KeyName::character && key.name <= KeyName::f12;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void drain(platform::posix::KeyDecoder& decoder) {
  while (std::optional<Key> key = decoder.takeKey()) check(isValidKey(*key));
}

}  // namespace

// The input is a few option bits, then runs of bytes, each run followed by
// a choice of what happens next: more bytes, the delay passing, the
// start-up questions being asked, or a pause before the next run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static constexpr std::uint8_t erases[] = {127, 8, 21, 0};
  // The locale's set: UTF-8, ASCII, one of a byte a character, or one of
  // more (which reads a character's bytes whole, any byte from 0x30 up among
  // its later ones).
  using platform::posix::DecoderOptions;
  using platform::posix::LocaleCharacters;
  static const DecoderOptions sets[] = {
      DecoderOptions::typedIn(LocaleCharacters("UTF-8")),
      DecoderOptions::typedIn(LocaleCharacters("ANSI_X3.4-1968")),
      DecoderOptions::typedIn(LocaleCharacters("ISO-8859-1")),
      DecoderOptions::typedIn(LocaleCharacters("GB18030")),
      DecoderOptions::typedIn(LocaleCharacters("SHIFT_JIS")),
  };
  DecoderOptions options = sets[input.ConsumeIntegralInRange<std::size_t>(0, std::size(sets) - 1)];
  options.erase = erases[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
  platform::posix::KeyDecoder decoder(options);
  using platform::posix::Question;
  platform::posix::Moment now{};

  while (input.remaining_bytes() > 0) {
    const std::vector<std::uint8_t> run =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(1, 64));
    decoder.feed({reinterpret_cast<const char*>(run.data()), run.size()}, now);
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: break;
      case 1: check(!decoder.settle(platform::posix::noMoreInput)); break;
      case 2:
        decoder.conversation().asked({Question::kittyFlags, Question::cursorStyle,
                                      Question::modeState, Question::deviceAttributes},
                                     now);
        break;
      case 3:
        now += std::chrono::milliseconds(input.ConsumeIntegralInRange<int>(0, 2000));
        decoder.settle(now);
        break;
    }
    drain(decoder);
  }
  check(!decoder.settle(platform::posix::noMoreInput));
  drain(decoder);
  return 0;
}

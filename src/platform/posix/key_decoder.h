// The keyboard of a terminal: a pure decoder that turns the bytes the
// terminal sends into keys. It is fed bytes with the times they arrived and
// told what time it is (so that a lone ESC becomes the Esc key once the
// escape delay has passed); it never reads a file descriptor and never looks
// at the clock. It reads its conversation with the terminal (the questions
// still to be answered, each answer's form, how long a beginning waits), so
// that the answers are told apart from keys however late or cut they arrive.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/cp437.h"
#include "platform/posix/terminal_conversation.h"

namespace platform::posix {

struct DecoderOptions {
  // termios VERASE: this byte is Backspace; the other of 8 and 127 is Ctrl+H,
  // also Backspace.
  std::uint8_t erase = 127;
  // The locale's codeset is UTF-8.
  bool utf8 = true;
  // Outside UTF-8: the code page 437 code that each byte 128 to 255 stands for
  // (LocaleCharacters::upperHalf), -1 for none. None by default, as in ASCII.
  std::array<std::int16_t, 128> upperHalf = noUpperHalf();
  // A set whose characters may take more than one byte (EUC-JP, Shift-JIS,
  // GB18030, Big5): its conversion reads a character begun by a byte 128 to
  // 255 whole, in place of `upperHalf`. Null in the other sets.
  std::shared_ptr<const MultibyteSet> multibyte = nullptr;

  // The decoding of what is typed in the locale's set `characters`.
  static DecoderOptions typedIn(const LocaleCharacters& characters) {
    return {.utf8 = characters.utf8(),
            .upperHalf = characters.upperHalf(),
            .multibyte = characters.multibyte()};
  }

  static constexpr std::array<std::int16_t, 128> noUpperHalf() {
    std::array<std::int16_t, 128> none{};
    none.fill(-1);
    return none;
  }
};

// When a byte arrived: at `latest`, when it was waited for, or at some time
// between `earliest` and `latest` when it was already waiting as the terminal
// was looked at (the program had been busy or held up since its last look).
// A pause between bytes counts only where even the earliest time of the one
// is the escape delay after the latest of the other.
struct Arrival {
  Moment earliest;
  Moment latest;
  Arrival(Moment at = {}) : earliest(at), latest(at) {}  // NOLINT(google-explicit-constructor)
  Arrival(Moment from, Moment to) : earliest(from), latest(to) {}
};

// The time after which no byte comes (the terminal hung up): settling at it
// decides everything held, even the beginning of a character of more than
// one byte, which only its next byte decides otherwise.
inline constexpr Moment noMoreInput = Moment::max();

// Bytes in with their arrival, keys out: feed() what the terminal sent,
// settle() at the time it is now, takeKey() what was decided. Both feed()
// and settle() return when what is still held is to be decided if nothing
// more comes: by the conversation's rule, after the last byte; noMoreInput
// for the beginning of a character, which waits for its next byte however
// long that takes; none when nothing is held.
class KeyDecoder {
 public:
  explicit KeyDecoder(DecoderOptions options = {});

  // `bytes` arrived `at` that time; without one, with the bytes before.
  // Feeding none changes nothing and only tells that time again, which the
  // questions asked since may have made later.
  std::optional<Moment> feed(std::string_view bytes, std::optional<Arrival> at = std::nullopt);
  // Decides what is held once its time has come by `now`.
  std::optional<Moment> settle(Moment now);
  std::optional<Key> takeKey();  // the next decided key, in order, or none

  // The questions asked and the answers taken: the session asks through it.
  Conversation& conversation() { return conversation_; }
  const Conversation& conversation() const { return conversation_; }

 private:
  // What the bytes at the front of a text come to.
  struct Scan {
    bool complete = false;   // false: the bytes so far may begin a longer sequence
    std::size_t length = 0;  // bytes taken, when complete
    std::optional<Key> key;  // the key they give, if any
    bool character = false;  // not complete: a character of more than one byte
  };

  // What continueAnswer did with the held bytes.
  enum class Step : std::uint8_t { decided, held, none };

  void add(std::uint8_t byte, Arrival at);
  void decideDue(Moment now);
  void decideAll();
  std::optional<Moment> deadline() const;
  std::optional<std::chrono::milliseconds> holdLimit() const;
  void eraseHeld(std::size_t count);
  void decideHeld(bool final, bool dueOnly = false);
  Step continueAnswer(bool final);
  std::size_t pauseInHeld() const;
  bool heldAcrossPause(std::size_t pause, bool final) const;
  void decideBeforePause(std::size_t pause);
  bool partialCharacter(std::string_view bytes) const;
  Scan scan(std::string_view bytes, bool final);
  Scan scanEscape(std::string_view bytes, bool final);
  bool answerFollows(std::string_view bytes) const;
  static Scan withAltPrefix(Scan s);
  Scan scanCharacter(std::string_view bytes, bool final) const;
  static Scan scanUtf8(std::string_view bytes, bool final);
  Scan scanMultibyte(std::string_view bytes, bool final) const;
  Scan scanControlSequence(std::string_view bytes);
  static Scan scanSs3(std::string_view bytes, std::size_t from);
  Scan scanStatusString(std::string_view bytes, bool final);
  std::optional<Key> controlSequenceKey(char marker, std::string_view body, char final);
  std::optional<Key> kittyKey(int number, std::uint8_t mods) const;
  std::optional<Key> textKey(char32_t c, std::uint8_t mods) const;
  Key byteKey(std::uint8_t byte) const;
  std::optional<Key> upperByteKey(std::uint8_t byte) const;

  DecoderOptions options_;
  Conversation conversation_;
  std::string held_;
  std::vector<Arrival> arrivals_;  // of each held byte
  Arrival lastArrival_;            // of the last byte fed
  // The beginning of an outstanding answer (ESC, ESC [, ESC P, ESC P 1) that
  // the delay decided as keys: the bytes right after it are still read as
  // that answer's rest, however late they come.
  std::string decidedBeginning_;
  // What is held is only the beginning of a character (after an ESC, maybe).
  bool characterHeld_ = false;
  std::deque<Key> keys_;
  // An over-long control sequence is skipped to its final byte without being
  // held; `skipMarker_` keeps its private marker so that a long reply still counts.
  bool skipping_ = false;
  char skipMarker_ = 0;
};

}  // namespace platform::posix

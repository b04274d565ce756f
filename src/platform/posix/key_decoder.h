// The keyboard of a terminal: a pure decoder that turns the bytes the
// terminal sends into keys. It is fed bytes with the times they arrived and
// told what time it is (so that a lone ESC becomes the Esc key once the
// escape delay has passed); it never reads a file descriptor and never looks
// at the clock. It also keeps the conversation with the terminal: which of
// the questions sent to it are still to be answered, so that their answers
// are told apart from keys however late or cut they arrive.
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

// How long a lone ESC waits for the rest of a sequence before it is the Esc
// key. A terminal writes a key's whole sequence at once, and a pseudo-terminal,
// an SSH connection or tmux and screen pass it on in one piece or, when a
// buffer boundary splits it, within a few milliseconds; 50 ms covers that with
// room to spare while staying below the tenth of a second at which a person
// notices that Esc reacted late.
inline constexpr int escapeDelayMs = 50;

// How long the bytes of an answer may be held waiting for the rest of it,
// counted from the last one's arrival, and how long after the questions were
// sent the end of a run waits for their answers. An answer comes in one piece
// from the terminal, but a slow link (a modem, a congested connection, a
// loaded machine between) may cut it and deliver the rest much later.
inline constexpr int answerDelayMs = 1000;

using Moment = std::chrono::steady_clock::time_point;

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

// The questions that the run asks the terminal; each has an answer of its own
// form. The device attributes are asked last in every batch of questions:
// every terminal answers them, after the questions before, so their answer
// says that no earlier answer is to come.
enum class Question : std::uint8_t {
  kittyFlags,        // CSI ? u, answered CSI ? flags u (kitty's keyboard protocol)
  cursorStyle,       // DECRQSS for DECSCUSR, answered DCS 1 $ r n SP q ST
  modeState,         // DECRQM for a private mode, answered CSI ? mode ; state $ y
  modifyOtherKeys,   // XTQMODKEYS, answered CSI > 4 ; level m
  deviceAttributes,  // DA, answered CSI ? attributes c
};

class KeyDecoder {
 public:
  explicit KeyDecoder(DecoderOptions options = {});

  // Feeds one byte with the time it arrived; without one, it arrived with
  // the byte before.
  void add(std::uint8_t byte, Arrival at);
  void add(std::uint8_t byte) { add(byte, lastArrival_); }
  // When what is held is to be decided, if nothing more comes: the escape
  // delay after its last byte, or answerDelayMs for a beginning of an
  // answer. None when nothing is held.
  std::optional<Moment> deadline() const;
  void settle(Moment now);    // decides what is held once its deadline is reached
  void timeout();             // decides what is held, as if its deadline had passed
  bool pending() const;       // bytes are held that a timeout would decide
  std::optional<Key> next();  // the next decoded key, in order, or none

  // The conversation: `questions` were sent at `at`, the device attributes
  // last. Each is outstanding until its answer comes or the device attributes
  // answer after it shows that it will not come.
  void asked(const std::vector<Question>& questions, Moment at);
  bool outstanding(Question question) const;
  bool answersOutstanding() const { return !outstanding_.empty(); }
  // When the oldest questions still outstanding were sent.
  std::optional<Moment> askedAt() const;
  // How many batches of questions are still outstanding: device attributes
  // answers still to come.
  int batchesOutstanding() const;

  // Terminal replies are consumed, never keys:
  bool kittyReplySeen() const { return kittyReplySeen_; }              // CSI ? flags u arrived
  bool deviceAttributesSeen() const { return deviceAttributesSeen_; }  // CSI ? ... c arrived
  // The answer to DECRQSS for the cursor style: the DECSCUSR number. ESC P
  // is taken as the start of such an answer only while the question is
  // outstanding, and only as far as the bytes after it can continue one: it
  // is Alt+P otherwise.
  std::optional<int> cursorStyleReport() const { return cursorStyleReport_; }
  // The last DECRPM answer for a private mode (CSI ? mode ; state $ y): 0 the
  // terminal does not know it, 1 set, 2 reset, 3 always set, 4 always reset.
  std::optional<int> modeReport(int mode) const;

 private:
  // What the bytes at the start of `held_` come to.
  struct Scan {
    bool complete = false;   // false: the bytes so far may begin a longer sequence
    std::size_t length = 0;  // bytes taken, when complete
    std::optional<Key> key;  // the key they give, if any
  };

  struct Asked {
    Question question;
    int batch;
    Moment sentAt;
  };

  void decideHeld(bool final);
  std::size_t pauseInHeld() const;
  bool answerAcrossPause(std::size_t pause, bool final) const;
  void decideBeforePause(std::size_t pause);
  std::chrono::milliseconds holdLimit() const;
  void answered(Question question);
  void answeredDeviceAttributes();
  void answeredWithoutParameters(char final);
  Scan scan(std::size_t start, bool final);
  Scan scanEscape(std::size_t start, bool final);
  static Scan withAltPrefix(Scan s);
  Scan scanUtf8(std::size_t start, bool final) const;
  Scan scanMultibyte(std::size_t start, bool final) const;
  Scan scanControlSequence(std::size_t start);
  Scan scanSs3(std::size_t start) const;
  Scan scanStatusString(std::size_t start, bool final);
  void noteModeReport(int mode, int state);
  std::optional<Key> controlSequenceKey(char marker, std::string_view body, char final);
  std::optional<Key> kittyKey(int number, std::uint8_t mods) const;
  std::optional<Key> textKey(char32_t c, std::uint8_t mods) const;
  Key byteKey(std::uint8_t byte) const;
  std::optional<Key> upperByteKey(std::uint8_t byte) const;

  DecoderOptions options_;
  std::string held_;
  std::vector<Arrival> arrivals_;  // of each held byte
  Arrival lastArrival_;
  std::vector<Asked> outstanding_;
  int batches_ = 0;
  std::deque<Key> keys_;
  // An over-long control sequence is skipped to its final byte without being
  // held; `skipMarker_` keeps its private marker so that a long reply still counts.
  bool skipping_ = false;
  char skipMarker_ = 0;
  bool kittyReplySeen_ = false;
  bool deviceAttributesSeen_ = false;
  // The terminal answered that its modifyOtherKeys is at level 2 (only
  // xterm answers the question): Ctrl+H then comes as CSI 27;5;104~, so a
  // lone 8 is Ctrl+Backspace where Backspace sends 127. Terminals that take
  // the mode's switch without it (VTE) send Ctrl+H as a lone 8.
  bool modifyOtherKeys_ = false;
  std::optional<int> cursorStyleReport_;
  std::vector<std::pair<int, int>> modeReports_;
};

}  // namespace platform::posix

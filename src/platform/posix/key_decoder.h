// The keyboard of a terminal: a pure decoder that turns the bytes the
// terminal sends into keys. It is fed bytes as they arrive and told when a
// short delay passed without one (so that a lone ESC is the Esc key); it
// never reads a file descriptor and never looks at the clock.
#pragma once

#include <array>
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

class KeyDecoder {
 public:
  explicit KeyDecoder(DecoderOptions options = {});

  void add(std::uint8_t byte);  // feed one byte as it arrives
  void timeout();               // no further byte arrived within escapeDelayMs: decide what is held
  bool pending() const;         // bytes are held that a timeout would decide
  std::optional<Key> next();    // the next decoded key, in order, or none

  // Terminal replies are consumed, never keys:
  bool kittyReplySeen() const { return kittyReplySeen_; }              // CSI ? flags u arrived
  bool deviceAttributesSeen() const { return deviceAttributesSeen_; }  // CSI ? ... c arrived
  // The answer to DECRQSS for the cursor style: the DECSCUSR number. ESC P
  // is taken as the start of such an answer only while one is expected (it
  // is Alt+P otherwise); the device attributes reply, always the last
  // answer, ends the expectation.
  std::optional<int> cursorStyleReport() const { return cursorStyleReport_; }
  void expectStatusString(bool on) { expectStatusString_ = on; }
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

  void decideHeld(bool final);
  Scan scan(std::size_t start, bool final);
  Scan scanEscape(std::size_t start, bool final);
  Scan scanUtf8(std::size_t start, bool final) const;
  Scan scanMultibyte(std::size_t start, bool final) const;
  Scan scanControlSequence(std::size_t start);
  Scan scanSs3(std::size_t start) const;
  Scan scanStatusString(std::size_t start);
  void noteModeReport(int mode, int state);
  std::optional<Key> controlSequenceKey(char marker, std::string_view body, char final);
  std::optional<Key> kittyKey(int number, std::uint8_t mods) const;
  std::optional<Key> textKey(char32_t c, std::uint8_t mods) const;
  Key byteKey(std::uint8_t byte) const;
  std::optional<Key> upperByteKey(std::uint8_t byte) const;

  DecoderOptions options_;
  std::string held_;
  std::deque<Key> keys_;
  // An over-long control sequence is skipped to its final byte without being
  // held; `skipMarker_` keeps its private marker so that a long reply still counts.
  bool skipping_ = false;
  char skipMarker_ = 0;
  bool kittyReplySeen_ = false;
  bool deviceAttributesSeen_ = false;
  bool expectStatusString_ = false;
  // The terminal answered that its modifyOtherKeys is at level 2 (only
  // xterm answers the question): Ctrl+H then comes as CSI 27;5;104~, so a
  // lone 8 is Ctrl+Backspace where Backspace sends 127. Terminals that take
  // the mode's switch without it (VTE) send Ctrl+H as a lone 8.
  bool modifyOtherKeys_ = false;
  std::optional<int> cursorStyleReport_;
  std::vector<std::pair<int, int>> modeReports_;
};

}  // namespace platform::posix

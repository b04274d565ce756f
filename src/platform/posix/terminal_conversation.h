// The conversation with the terminal: the questions the run asked it, which
// of them are still to be answered, each answer by its own form, what the
// answers said, and the one rule for how long bytes that may begin an answer
// or a key wait for their rest. The key decoder reads it to tell answers from
// keys; the session asks through it and waits at the end until waitEndsAt();
// a signal handler that gives the terminal back reads the answers still to
// come with AnswerReader, its async-signal-safe form, until that same time.
#pragma once

#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::posix {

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

// How far bytes follow the answer of an outstanding question: not at all
// (`length` is where they leave it), as a beginning that more bytes may
// finish, or whole (`length` bytes; more may follow it). `own`: the bytes so
// far are the answer's alone (CSI ?, DCS 1 $), unlike ESC, ESC [, ESC P and
// ESC P 1, which Esc, Alt+[ and Alt+P also send.
struct AnswerMatch {
  enum Result : std::uint8_t { no, beginning, whole };
  Result result = no;
  std::size_t length = 0;
  bool own = false;
};

// The parameters of a control sequence: fields separated by ";", each of
// sub-parameters separated by ":". Only the first sub-parameter of the first
// few fields is kept, and the kitty protocol's event type.
struct Parameters {
  static constexpr int maxFields = 4;
  std::array<int, maxFields> value{};  // 0 when empty
  int count = 0;                       // "" has none, "1" one, "1;" two
  int eventType = 1;                   // kitty: 1 press, 2 repeat, 3 release
  bool valid = true;
};
Parameters parseParameters(std::string_view text);

// Private markers ("<", "=", ">", "?") open the parameters of answers.
constexpr bool isPrivateMarker(std::uint8_t b) {
  return b >= 0x3C && b <= 0x3F;
}

class Conversation {
 public:
  // `questions` were sent at `at`, the device attributes last. Each is
  // outstanding until its answer comes or the device attributes answer after
  // it shows that it will not come.
  void asked(const std::vector<Question>& questions, Moment at);
  bool outstanding(Question question) const;
  bool answersOutstanding() const { return !outstanding_.empty(); }
  // When the oldest questions still outstanding were sent.
  std::optional<Moment> askedAt() const;
  // How many batches of questions are still outstanding: device attributes
  // answers still to come.
  int batchesOutstanding() const;
  // Until when the end of the run waits for the answers still to come: the
  // answer delay after the oldest questions outstanding; none when none is.
  std::optional<Moment> waitEndsAt() const;

  // How far `bytes` follow the answer of some outstanding question; the
  // answer of `question`, asked or not.
  AnswerMatch match(std::string_view bytes) const;
  static AnswerMatch matchAnswer(Question question, std::string_view bytes);
  // The one rule for how long `held`, bytes that came together and are not
  // decided yet, waits after its last byte for more: a lone ESC the escape
  // delay, always; while an answer is outstanding, ESC [, ESC O and ESC P
  // (Alt+[, Alt+O and Alt+P, or an answer or a key that a slow link cut)
  // and every other beginning of an outstanding answer the answer delay; any
  // other beginning of a key the escape delay.
  std::chrono::milliseconds holdLimit(std::string_view held) const;

  // The answers, as the key decoder finds them. A control sequence CSI
  // marker body final: true when it is an answer of one of the forms above,
  // asked or not, and taken. A device control string that came whole while
  // the cursor style was outstanding. An answer too long to hold, of which
  // only the marker and the final byte are known.
  bool takeControlSequence(char marker, std::string_view body, char final);
  void takeStatusString(std::string_view answer);
  void takeLongAnswer(char marker, char final);

  bool kittyReplySeen() const { return kittyReplySeen_; }              // CSI ? flags u arrived
  bool deviceAttributesSeen() const { return deviceAttributesSeen_; }  // CSI ? ... c arrived
  // The answer to DECRQSS for the cursor style: the DECSCUSR number.
  std::optional<int> cursorStyleReport() const { return cursorStyleReport_; }
  // The last DECRPM answer for a private mode (CSI ? mode ; state $ y): 0 the
  // terminal does not know it, 1 set, 2 reset, 3 always set, 4 always reset.
  std::optional<int> modeReport(int mode) const;
  // The terminal answered that its modifyOtherKeys is at level 2.
  bool modifyOtherKeys() const { return modifyOtherKeys_; }

 private:
  struct Asked {
    Question question;
    int batch;
    Moment sentAt;
  };

  void answered(Question question);
  void answeredDeviceAttributes();
  void noteModeReport(int mode, int state);

  std::vector<Asked> outstanding_;
  int batches_ = 0;
  bool kittyReplySeen_ = false;
  bool deviceAttributesSeen_ = false;
  bool modifyOtherKeys_ = false;
  std::optional<int> cursorStyleReport_;
  std::vector<std::pair<int, int>> modeReports_;
};

// --- The async-signal-safe form, for a handler that gives the terminal back ------

// A moment of the steady clock as CLOCK_MONOTONIC, which that clock reads, for
// a handler that cannot use the library's clock; and the milliseconds left
// until such a time (negative once it passed). Only async-signal-safe calls.
timespec monotonicTime(Moment moment);
long msUntil(const timespec& until);

// Reads the terminal's bytes one at a time, by the same forms as the decoder,
// and counts the device attributes answers and keeps the cursor style that
// came: in fixed storage, with no allocation, so that a signal handler can use
// it. An answer cut anywhere is read whole; other bytes are dropped.
class AnswerReader {
 public:
  void add(char byte);
  int attributes() const { return attributes_; }  // device attributes answers read
  int style() const { return style_; }            // the cursor style answered, or -1

 private:
  std::array<char, 256> bytes_{};
  std::size_t length_ = 0;
  int attributes_ = 0;
  int style_ = -1;
};

}  // namespace platform::posix

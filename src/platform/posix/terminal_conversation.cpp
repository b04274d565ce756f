#include "platform/posix/terminal_conversation.h"

#include <algorithm>
#include <iterator>

#include "base/control_codes.h"

namespace platform::posix {

namespace {

namespace control = base::control;

constexpr char esc = static_cast<char>(control::escape);

// The form of each question's answer. In a form "#" stands for any number of
// parameter bytes (digits, ";" and ":"), "@" for any number of bytes of a
// status string's text (32 to 126), "%" for one of "0" and "1", and "^" for
// the string terminator, ESC \ or BEL; every other byte stands for itself.
// `ownFrom`: from this many bytes on, a beginning is the answer's alone; a
// shorter one (ESC, ESC [, ESC P, ESC P 1) may also begin a key.
struct AnswerForm {
  Question question;
  std::string_view form;
  std::size_t ownFrom;
};
// clang-format off
constexpr AnswerForm answerForms[] = {
    {Question::kittyFlags,       "\x1b[?#u",    3},
    {Question::cursorStyle,      "\x1bP%$r@^",  4},
    {Question::modeState,        "\x1b[?#$y",   3},
    {Question::modifyOtherKeys,  "\x1b[>#m",    3},
    {Question::deviceAttributes, "\x1b[?#c",    3},
};
// clang-format on

constexpr const AnswerForm& formOf(Question question) {
  for (const AnswerForm& f : answerForms) {
    if (f.question == question) return f;
  }
  return answerForms[0];
}

// How far `bytes` follow a form. Async-signal-safe: the handlers' reader
// uses it too.
AnswerMatch matchForm(const AnswerForm& answer, std::string_view bytes) {
  const auto fitsRun = [](char token, std::uint8_t b) {
    if (token == '#') return (b >= '0' && b <= '9') || b == ';' || b == ':';
    return b >= 0x20 && b <= 0x7E;
  };
  const auto beginning = [&](std::size_t length) {
    return AnswerMatch{AnswerMatch::beginning, length, length >= answer.ownFrom};
  };
  const auto leaves = [&](std::size_t length) {
    return AnswerMatch{AnswerMatch::no, length, length >= answer.ownFrom};
  };
  std::size_t i = 0;
  for (const char token : answer.form) {
    if (token == '#' || token == '@') {
      while (i < bytes.size() && fitsRun(token, static_cast<std::uint8_t>(bytes[i]))) ++i;
      continue;
    }
    if (i == bytes.size()) return beginning(i);
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (token == '^') {
      if (b == control::bell) return {AnswerMatch::whole, i + 1, true};
      if (b != control::escape) return leaves(i);
      if (i + 1 == bytes.size()) return beginning(i + 1);
      if (bytes[i + 1] != '\\') return leaves(i);
      return {AnswerMatch::whole, i + 2, true};
    }
    const bool fits = token == '%' ? (b == '0' || b == '1') : b == static_cast<std::uint8_t>(token);
    if (!fits) return leaves(i);
    ++i;
  }
  return {AnswerMatch::whole, i, true};
}

}  // namespace

Parameters parseParameters(std::string_view text) {
  constexpr int tooLarge = 1'000'000;
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  int field = 0;
  int sub = 0;
  int current = 0;
  auto store = [&] {
    if (sub == 0 && field < Parameters::maxFields) p.value[field] = current;
    if (field == 1 && sub == 1) p.eventType = current;
    current = 0;
  };
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      current = std::min(current * 10 + (ch - '0'), tooLarge);
    } else if (ch == ':') {
      store();
      ++sub;
    } else if (ch == ';') {
      store();
      ++field;
      sub = 0;
      ++p.count;
    } else {
      p.valid = false;
      return p;
    }
  }
  store();
  return p;
}

void Conversation::asked(const std::vector<Question>& questions, Moment at) {
  ++batches_;
  for (Question q : questions) outstanding_.push_back({q, batches_, at});
}

bool Conversation::outstanding(Question question) const {
  return std::any_of(outstanding_.begin(), outstanding_.end(),
                     [&](const Asked& a) { return a.question == question; });
}

std::optional<Moment> Conversation::askedAt() const {
  if (outstanding_.empty()) return std::nullopt;
  return outstanding_.front().sentAt;
}

int Conversation::batchesOutstanding() const {
  return static_cast<int>(
      std::count_if(outstanding_.begin(), outstanding_.end(),
                    [](const Asked& a) { return a.question == Question::deviceAttributes; }));
}

std::optional<Moment> Conversation::waitEndsAt() const {
  const std::optional<Moment> sent = askedAt();
  if (!sent) return std::nullopt;
  return *sent + std::chrono::milliseconds(answerDelayMs);
}

// The furthest match among the outstanding answers: whole before a
// beginning, a beginning of an answer's own before one that a key shares.
AnswerMatch Conversation::match(std::string_view bytes) const {
  AnswerMatch best;
  for (const Asked& a : outstanding_) {
    const AnswerMatch m = matchAnswer(a.question, bytes);
    if (m.result == AnswerMatch::whole) return m;
    if (m.result == AnswerMatch::beginning && (best.result == AnswerMatch::no || m.own)) best = m;
  }
  return best;
}

AnswerMatch Conversation::matchAnswer(Question question, std::string_view bytes) {
  return matchForm(formOf(question), bytes);
}

std::chrono::milliseconds Conversation::holdLimit(std::string_view held) const {
  const auto escapeDelay = std::chrono::milliseconds(escapeDelayMs);
  const auto answerDelay = std::chrono::milliseconds(answerDelayMs);
  if (!answersOutstanding() || held == "\x1b") return escapeDelay;
  if (held == "\x1b[" || held == "\x1bO" || held == "\x1bP") return answerDelay;
  return match(held).result == AnswerMatch::beginning ? answerDelay : escapeDelay;
}

void Conversation::answered(Question question) {
  auto found = std::find_if(outstanding_.begin(), outstanding_.end(),
                            [&](const Asked& a) { return a.question == question; });
  if (found != outstanding_.end()) outstanding_.erase(found);
}

// The device attributes answer closes its batch: what was asked before it
// and is not answered yet will not be.
void Conversation::answeredDeviceAttributes() {
  deviceAttributesSeen_ = true;
  auto found = std::find_if(outstanding_.begin(), outstanding_.end(), [](const Asked& a) {
    return a.question == Question::deviceAttributes;
  });
  if (found == outstanding_.end()) return;
  const int batch = found->batch;
  std::erase_if(outstanding_, [&](const Asked& a) { return a.batch <= batch; });
}

// An answer CSI ? … final whose parameters are not kept, whether read whole
// or skipped as too long: the kitty keyboard flags (u) and the device
// attributes (c).
void Conversation::takeLongAnswer(char marker, char final) {
  if (marker != '?') return;
  if (final == 'u') {
    kittyReplySeen_ = true;
    answered(Question::kittyFlags);
  }
  if (final == 'c') answeredDeviceAttributes();
}

bool Conversation::takeControlSequence(char marker, std::string_view body, char final) {
  if (marker == '?') {
    takeLongAnswer(marker, final);
    // DECRPM, the state of a private mode: CSI ? mode ; state $ y.
    if (final == 'y' && body.ends_with('$')) {
      const Parameters mode = parseParameters(body.substr(0, body.size() - 1));
      if (mode.valid && mode.count == 2) noteModeReport(mode.value[0], mode.value[1]);
      answered(Question::modeState);
    }
    return true;
  }
  // xterm's answer to XTQMODKEYS for modifyOtherKeys: CSI > 4 ; level m.
  const Parameters p = parseParameters(body);
  if (marker == '>' && final == 'm' && p.valid && p.count == 2 && p.value[0] == 4) {
    modifyOtherKeys_ = p.value[1] == 2;
    answered(Question::modifyOtherKeys);
    return true;
  }
  return false;
}

// DCS 1 $ r text ST, the answer to DECRQSS. Of the answers only that for the
// cursor style, "n SP q" (DECSCUSR n), is kept; "0 $ r" says the terminal
// does not know the setting. Some terminals swapped 0 and 1, so the text
// decides.
void Conversation::takeStatusString(std::string_view answer) {
  const std::size_t terminator = answer.ends_with('\a') ? 1 : 2;
  const std::string_view body = answer.substr(2, answer.size() - 2 - terminator);
  if (body.size() > 3 && body.ends_with(" q")) {
    const Parameters style = parseParameters(body.substr(3, body.size() - 5));
    if (style.valid && style.count == 1) cursorStyleReport_ = style.value[0];
  }
  answered(Question::cursorStyle);
}

std::optional<int> Conversation::modeReport(int mode) const {
  for (const auto& [number, state] : modeReports_) {
    if (number == mode) return state;
  }
  return std::nullopt;
}

// One entry per mode, the last answer; a terminal that answers for many
// modes nobody asked about gets no more room than a few.
void Conversation::noteModeReport(int mode, int state) {
  for (auto& [number, known] : modeReports_) {
    if (number == mode) {
      known = state;
      return;
    }
  }
  constexpr std::size_t modesKept = 8;
  if (modeReports_.size() < modesKept) modeReports_.push_back({mode, state});
}

timespec monotonicTime(Moment moment) {
  const auto since = moment.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
}

long msUntil(const timespec& until) {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (until.tv_sec - now.tv_sec) * 1000L + (until.tv_nsec - now.tv_nsec) / 1'000'000L;
}

// The bytes from an ESC on are held while they follow the device
// attributes' or the cursor style's form; an answer taken whole ends them,
// and a byte that leaves both forms drops them up to the last ESC among them.
void AnswerReader::add(char byte) {
  if (length_ == 0 && byte != esc) return;
  if (length_ == bytes_.size()) length_ = 0;  // longer than any answer
  bytes_[length_++] = byte;
  const std::string_view held(bytes_.data(), length_);
  const AnswerMatch attributes = matchForm(formOf(Question::deviceAttributes), held);
  const AnswerMatch style = matchForm(formOf(Question::cursorStyle), held);
  if (attributes.result == AnswerMatch::whole) {
    ++attributes_;
    length_ = 0;
  } else if (style.result == AnswerMatch::whole) {
    // "ESC P 0|1 $ r n SP q" and its terminator: the style.
    const std::size_t terminator = byte == '\a' ? 1 : 2;
    const std::string_view text = held.substr(5, held.size() - 5 - terminator);
    if (text.size() == 3 && text[0] >= '0' && text[0] <= '9' && text.ends_with(" q")) {
      style_ = text[0] - '0';
    }
    length_ = 0;
  } else if (attributes.result == AnswerMatch::no && style.result == AnswerMatch::no) {
    // An ESC among them may begin an answer afresh: they are read again
    // from the last one on.
    std::size_t from = length_ - 1;
    while (from > 0 && bytes_[from] != esc) --from;
    const std::array<char, 256> again = bytes_;
    const std::size_t end = length_;
    length_ = 0;
    if (from == 0) return;
    for (std::size_t i = from; i < end; ++i) add(again[i]);
  }
}

}  // namespace platform::posix

// The keys of the man page's and the README's key tables as a terminal sends
// them, through the POSIX side's key decoder and the line editor: each does
// what its row says.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/posix/key_decoder.h"
#include "support/key_table.h"

namespace {

// What xterm sends for each key in its default settings, with the
// modifyOtherKeys that the quiz asks for where a key needs it; Ctrl+M, Ctrl+I
// and Ctrl+H are the bytes of Enter, Tab and Ctrl+H on every terminal.
const std::map<std::string, std::string> sentBytes = {
    {"Enter", "\r"},
    {"Ctrl+M", "\r"},
    {"Backspace", "\x7f"},
    {"Ctrl+H", "\b"},
    {"Del", "\x1b[3~"},
    {"Esc", "\x1b"},  // taken once the escape delay has passed
    {"Ctrl+U", "\x15"},
    {"Ctrl+End", "\x1b[1;5F"},
    {"Ctrl+E", "\x05"},
    {"Home", "\x1b[H"},
    {"Ctrl+K", "\x0b"},
    {"End", "\x1b[F"},
    {"Ctrl+N", "\x0e"},
    {"Left", "\x1b[D"},
    {"Ctrl+]", "\x1d"},
    {"Right", "\x1b[C"},
    {"Ctrl+\\", "\x1c"},
    {"Ctrl+Left", "\x1b[1;5D"},
    {"Ctrl+B", "\x02"},
    {"Ctrl+Right", "\x1b[1;5C"},
    {"Ctrl+F", "\x06"},
    {"Tab", "\t"},
    {"Ctrl+I", "\t"},
    {"Ins", "\x1b[2~"},
    {"Ctrl+R", "\x12"},
    {"Ctrl+T", "\x14"},
    {"Ctrl+Enter", "\x1b[27;5;13~"},  // modifyOtherKeys
    {"Ctrl+J", "\n"},
    {"Ctrl+C", "\x03"},
    {"Ctrl+Backspace", "\x1b[127;5u"},  // kitty's keyboard protocol; xterm's is a lone 8
};

// The one key that the bytes decode to, once nothing more comes.
std::optional<platform::Key> decoded(const std::string& bytes) {
  platform::posix::KeyDecoder decoder;
  decoder.feed(bytes);
  decoder.settle(platform::posix::noMoreInput);
  const std::optional<platform::Key> key = decoder.takeKey();
  if (const std::optional<platform::Key> more = decoder.takeKey()) {
    ADD_FAILURE() << testing::PrintToString(bytes)
                  << " decodes to more than one key: " << testing::PrintToString(key) << ", "
                  << testing::PrintToString(more);
  }
  return key;
}

TEST(DocumentedKeys, AsATerminalSendsThemDoWhatTheirRowsSay) {
  test_support::expectDocumentedKeys(sentBytes, decoded);
}

}  // namespace

// The keys that bytes typed at a terminal stand for, by the names the README
// and the man page give them (tests/support/key_names.h): "\x1b[1;5D" is
// Ctrl+Left, "\x15" Ctrl+U, "\r" Enter. For a test's failure message, so that
// a reader sees the keys sent, not their bytes.
#pragma once

#include <string>
#include <string_view>

namespace pty_test {

// The keys of `bytes`, each named, separated by blanks: what an xterm sends
// (CSI and SS3 keys with xterm's modifier parameter, ESC before a key for
// Alt), kitty's CSI ... u, control codes, printable characters and UTF-8.
// What is none of these shows as its bytes ("ESC[?62c", "byte 0x81").
std::string keyNamesOf(std::string_view bytes);

// The bytes as they are, ESC and the other control codes spelled out
// ("ESC[?62c", "\x07").
std::string bytesShown(std::string_view bytes);

}  // namespace pty_test

// The keys of a web page: a keydown event's `key` and `code` values and its
// modifier flags, the characters that the page's text field receives
// (composed with a dead key or an input method) and the deletions made
// through it, as the platform's keys.
//
// A page gets key identities directly, so nothing is guessed: "Home" is Home,
// "ArrowLeft" with Ctrl is Ctrl+Left. A Ctrl combination gives the control
// code that the PC's keyboard gives for it (Ctrl+A 1, Ctrl+[ 27, Ctrl+2 0);
// Alt with a letter or digit is that key's character with Alt, by the key's
// place on the keyboard, whatever the layout makes of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "platform/web/page_constants.h"

namespace platform::web {

// The key of a keydown event, or none for an event that is no key of the PC's
// keyboard (a modifier alone, a dead key, a combination with Meta, which the
// browser and the system keep). `key` is UTF-8; `modifiers` holds the page's
// flags (eventModShift and the others).
std::optional<Key> keyFromKeyboardEvent(std::string_view key, std::string_view code,
                                        unsigned modifiers);

// The key of a character typed as text (marked as text beyond ASCII), or
// none when code page 437 has no such character.
std::optional<Key> keyFromCharacter(char32_t c);

// The key that a deletion through the page's empty text field means, by
// the input event's `inputType` (a soft keyboard deletes so, with no key
// event of its own), or none for any other input.
std::optional<Key> keyFromDeletion(std::string_view inputType);

}  // namespace platform::web

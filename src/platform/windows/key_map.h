// The keys of the Windows console: a key event record (its virtual key, its
// character and its modifier state) as the platform's keys.
//
// The console tells keys apart by their virtual key, so nothing is guessed:
// VK_HOME is Home, VK_LEFT with a Ctrl key down is Ctrl+Left, VK_CANCEL (Ctrl
// with Pause/Break) is the break key. A Ctrl combination gives the control
// code that the PC's keyboard gives for it (Ctrl+A 1, Ctrl+2 0, Ctrl+[ 27),
// Alt with a letter or digit that key's character with Alt. Every other key
// is what the record's character makes it: the keyboard layout's character,
// an AltGr character or one composed with a dead key.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/platform.h"

namespace platform::windows {

// The key of one key event, or none for a key release, a modifier pressed
// alone, a dead key's first press, a digit of the numeric keypad typed with
// Alt, and any key that gives no character and has no name of its own. The
// one release that gives a key is the Alt key's with a character: the
// character that the console composed (Alt with a code on the numeric
// keypad, or a paste), as text. The record's repeat count is the caller's.
std::optional<Key> keyFromRecord(const KEY_EVENT_RECORD& record);

}  // namespace platform::windows

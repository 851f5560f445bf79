// Keys to characters: the one table of the window system. The layout is the
// US one; other scripts (Chinese) come through the input method, and a
// desktop back end that has its own layout sends the text it typed instead
// (see kKeyTextFollows in input_injection.h).
#pragma once

#include "platform/base/wintypes.h"

DECLARE_PLATFORM_HANDLE(HKL);

// The US layout: language 0x0409 in both halves.
HKL GetKeyboardLayout(DWORD threadId);
// The platform's keyboard layouts are plain layouts (an input method runs
// outside the program and hands over compositions): no layout is an IME.
BOOL ImmIsIME(HKL layout);
// The IME's description; 0 (nothing copied) for a plain layout.
UINT ImmGetDescriptionW(HKL layout, LPWSTR buffer, UINT bufferChars);

// The characters a key gives with the keys in `keyState` (256 bytes as
// GetKeyboardState fills it: bit 0x80 held, bit 1 toggled). Returns the number
// of UTF-16 units written (terminated when there is room), 0 when the key
// gives none. `scanCode` bit 0x8000 marks a released key, which gives none.
int ToUnicodeEx(UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferChars, UINT flags,
                HKL layout);
int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferChars, UINT flags);

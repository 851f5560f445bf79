// ToUnicode over the US layout, and TranslateMessage on top of it.
#include "platform/user/keyboard.h"

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"

namespace {

// Turns key presses into characters by a fixed US layout. TranslateMessage takes a key-down, reads
// the key table and asks ToUnicode, which goes through ToUnicodeEx to CharFor; a character found
// is queued to the calling thread as WM_CHAR or WM_SYSCHAR. The layout does not depend on the
// thread or HKL passed, and there are no dead keys, so one press gives at most one character.
constexpr ULONG_PTR kUsLayout = 0x04090409;

// Shift alone chooses between the two characters; Caps Lock has no effect on these keys.
struct OemKey {
  UINT vk;
  char16_t plain;
  char16_t shifted;
};
// Every character key of the US layout that is neither a letter nor a digit.
constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, u';', u':'},     {VK_OEM_PLUS, u'=', u'+'}, {VK_OEM_COMMA, u',', u'<'},
    {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},
    {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},    {VK_OEM_5, u'\\', u'|'},
    {VK_OEM_6, u']', u'}'},     {VK_OEM_7, u'\'', u'"'},   {VK_OEM_102, u'\\', u'|'},
};

// Indexed by the digit, so it starts with the character on 0: '2' - '0' is 2, which gives '@'.
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";

bool Held(const BYTE* keys, UINT vk) { return (keys[vk] & 0x80) != 0; }
bool Toggled(const BYTE* keys, UINT vk) { return (keys[vk] & 0x01) != 0; }

// 0 when the key gives no character.
char16_t CharFor(UINT vk, const BYTE* keys) {
  // A caller's own table may set just a left or right code, so all three are checked.
  const bool shift = Held(keys, VK_SHIFT) || Held(keys, VK_LSHIFT) || Held(keys, VK_RSHIFT);
  const bool ctrl = Held(keys, VK_CONTROL) || Held(keys, VK_LCONTROL) || Held(keys, VK_RCONTROL);
  const bool alt = Held(keys, VK_MENU) || Held(keys, VK_LMENU) || Held(keys, VK_RMENU);
  // Ctrl+Alt is AltGr, which the US layout leaves empty.
  if (ctrl && alt) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl gives control codes whatever the case: for C, 'C' - 'A' + 1 is 3.
    if (ctrl) return static_cast<char16_t>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other, so both together give a small letter.
    const bool upper = shift != Toggled(keys, VK_CAPITAL);
    return static_cast<char16_t>(upper ? vk : vk - 'A' + 'a');
  }
  // Comes before the general Ctrl test below, because these keys have Ctrl results of their own.
  switch (vk) {
    case VK_RETURN: return ctrl ? u'\n' : u'\r';
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return u' ';
    case VK_TAB: return ctrl ? 0 : u'\t';
    case VK_OEM_4: if (ctrl) return 0x1B; break;
    case VK_OEM_5: if (ctrl) return 0x1C; break;
    case VK_OEM_6: if (ctrl) return 0x1D; break;
    default: break;
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char16_t>(vk);
  for (const OemKey& k : kOemKeys)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  // The keypad's operators type whatever the lock; its digits and point only
  // with Num Lock on (off, the keys move the caret).
  switch (vk) {
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DIVIDE: return u'/';
    default: break;
  }
  if (!Toggled(keys, VK_NUMLOCK)) return 0;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
  if (vk == VK_DECIMAL) return u'.';
  return 0;
}

}  // namespace

HKL GetKeyboardLayout(DWORD) { return reinterpret_cast<HKL>(kUsLayout); }

int ToUnicodeEx(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferChars, UINT, HKL) {
  // Bit 0x8000 of the scan code marks a key going up, which types nothing.
  if (!keyState || vk > 255 || (scanCode & 0x8000)) return 0;
  const char16_t c = CharFor(vk, keyState);
  if (!c || !buffer || bufferChars < 1) return 0;
  buffer[0] = c;
  // The terminator is written only if there is room, and the returned count leaves it out.
  if (bufferChars > 1) buffer[1] = 0;
  return 1;
}

int ToUnicode(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferChars, UINT flags) {
  return ToUnicodeEx(vk, scanCode, keyState, buffer, bufferChars, flags, GetKeyboardLayout(0));
}

using namespace platform::user;

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  // The desktop typed this key's text itself; it arrives as WM_CHAR next.
  if (GetMessageExtraInfo() == static_cast<LPARAM>(platform::kKeyTextFollows)) return TRUE;
  BYTE keys[256];
  // This is the state as of the messages retrieved, so a Shift still waiting in the queue does not
  // alter the character.
  GetKeyboardState(keys);
  WCHAR text[2];
  // The mask keeps the scan code and drops the flag bits above it. A key without a character, such
  // as an arrow, still returns TRUE.
  if (ToUnicode(static_cast<UINT>(msg->wParam), HIWORD(msg->lParam) & 0xFF, keys, text, 2, 0) != 1) return TRUE;
  const UINT charMsg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  const MSG m{msg->hwnd, charMsg, text[0], msg->lParam, msg->time, msg->pt};
  // The character goes to the calling thread's own queue, so a thread without one gets an error.
  auto q = ThisQueue();
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  {
    std::lock_guard lock(S().mu);
    PostLocked(*q, m, QS_POSTMESSAGE, true);
  }
  return TRUE;
}

BOOL ImmIsIME(HKL) { return FALSE; }

// Gives an empty description and length 0, in line with ImmIsIME, which reports no layout as an
// input method.
UINT ImmGetDescriptionW(HKL, LPWSTR buffer, UINT bufferChars) {
  if (buffer && bufferChars > 0) buffer[0] = 0;
  return 0;
}

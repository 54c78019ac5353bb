/*
 * Keeps a fixed table of two keyboard layouts and translates virtual keys through the active one.
 * The active layout is a single index shared by the whole program: the layout calls move it, and
 * the translation reads it on each key. The reverse lookup has no table of its own but tries keys
 * through the forward translation, so the two agree whichever layout is active.
 */
#include "platform/win/keyboard.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/win/window_impl.h"

namespace plat {

namespace {

struct Layout {
  const char* name;
  uintptr_t handle;
};

// The layouts a designer of this program has: US English and Russian.
const Layout kLayouts[] = {{"00000409", 0x04090409}, {"00000419", 0x04190419}};
constexpr int kLayoutCount = 2;
int g_active = 0;

HKL HandleOf(int i) { return reinterpret_cast<HKL>(kLayouts[i].handle); }

int IndexOf(HKL h) {
  for (int i = 0; i < kLayoutCount; ++i)
    if (reinterpret_cast<uintptr_t>(h) == kLayouts[i].handle) return i;
  return -1;
}

// Keys of the letter rows, and what the Russian layout puts on them.
const char kLetterKeys[] = "QWERTYUIOP\xDB\xDD" "ASDFGHJKL\xBA\xDE" "ZXCVBNM\xBC\xBE\xC0";
// Each letter stands at the position of its key in kLetterKeys, so Q at 0 gives й; the two strings
// must stay in step.
const char* kRussianLetters = "йцукенгшщзхъфывапролджэячсмитьбюё";

int RussianLetter(int vk) {
  // In UTF-8 each of these letters takes two bytes; the conversion to one byte each makes the
  // key's position usable as an index.
  static std::string letters = Utf8ToCp1251(kRussianLetters);
  const char* p = std::strchr(kLetterKeys, vk);
  // strchr also finds the terminating zero, so key 0 would otherwise count as a match.
  if (!p || vk == 0) return 0;
  size_t i = static_cast<size_t>(p - kLetterKeys);
  return i < letters.size() ? static_cast<unsigned char>(letters[i]) : 0;
}

int UpperCp1251(int c) { return Cp1251ToUpper(static_cast<unsigned char>(c)); }

int UsPunctuation(int vk, bool shift) {
  switch (vk) {
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

}  // namespace

// The thread id is ignored: there is one active layout for all threads.
HKL GetKeyboardLayout(DWORD) { return HandleOf(g_active); }

bool GetKeyboardLayoutName(LPSTR buffer) {
  if (!buffer) return false;
  std::snprintf(buffer, KL_NAMELENGTH, "%s", kLayouts[g_active].name);
  return true;
}

HKL ActivateKeyboardLayout(HKL layout, UINT) {
  HKL previous = HandleOf(g_active);
  if (layout == HKL_NEXT) {
    g_active = (g_active + 1) % kLayoutCount;
  } else if (layout == HKL_PREV) {
    // Adding the count first keeps the index from going negative: from 0, (0 + 2 - 1) % 2 is 1.
    g_active = (g_active + kLayoutCount - 1) % kLayoutCount;
  } else {
    int i = IndexOf(layout);
    // An unknown handle leaves the active layout as it was.
    if (i < 0) {
      win::Log("ActivateKeyboardLayout: unknown layout");
      return nullptr;
    }
    g_active = i;
  }
  return previous;
}

// Nothing is loaded: the name is looked up in the table, and the active layout changes only with
// KLF_ACTIVATE.
HKL LoadKeyboardLayout(LPCSTR name, UINT flags) {
  if (!name) return nullptr;
  for (int i = 0; i < kLayoutCount; ++i)
    if (EqualsNoCase(name, kLayouts[i].name)) {
      if (flags & KLF_ACTIVATE) g_active = i;
      return HandleOf(i);
    }
  return nullptr;
}

int GetKeyboardLayoutList(int count, HKL* list) {
  // Without room for handles the call gives the total, so a caller can size its list first.
  if (count <= 0 || !list) return kLayoutCount;
  int n = count < kLayoutCount ? count : kLayoutCount;
  for (int i = 0; i < n; ++i) list[i] = HandleOf(i);
  return n;
}

int VirtualKeyToChar(int vk, bool shift, bool ctrl, bool capsLock) {
  // These keys come before the Ctrl test, so Ctrl with Enter still gives 13.
  switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return ' ';
    default: break;
  }
  if (ctrl) {
    // Ctrl with a letter gives its control code in either layout: C is 67 - 65 + 1 = 3.
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    return 0;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  bool russian = g_active == 1;
  if (russian) {
    int letter = RussianLetter(vk);
    // Shift and Caps Lock cancel each other out, so both together give the small letter.
    if (letter) return (shift != capsLock) ? UpperCp1251(letter) : letter;
    if (vk >= '0' && vk <= '9') {
      if (!shift) return vk;
      // Indexed by the digit, starting at 0: Shift with 2 gives the double quote.
      static const unsigned char shifted[] = {')', '!', '"', 0xB9, ';', '%', ':', '?', '*', '('};
      return shifted[vk - '0'];
    }
    if (vk == VK_OEM_2) return shift ? ',' : '.';
    if (vk == VK_OEM_5) return shift ? '/' : '\\';
    // Letters took most punctuation keys above, so of the US table only the plus and minus keys
    // are still reached here.
    return UsPunctuation(vk, shift);
  }
  if (vk >= 'A' && vk <= 'Z') return (shift != capsLock) ? vk : std::tolower(vk);
  if (vk >= '0' && vk <= '9') {
    if (!shift) return vk;
    static const char shifted[] = ")!@#$%^&*(";
    return shifted[vk - '0'];
  }
  return UsPunctuation(vk, shift);
}

bool CharToVirtualKey(unsigned char ch, int* vk, bool* shift) {
  // Unshifted keys are tried first and the lowest key code wins: '*' comes out as the numeric
  // pad's multiply key, not Shift with 8, and '5' as the digit row's key, not the pad's. Ctrl and
  // Caps Lock are held off throughout.
  for (int s = 0; s < 2; ++s)
    for (int k = 1; k < 256; ++k)
      if (VirtualKeyToChar(k, s != 0, false, false) == ch) {
        if (vk) *vk = k;
        if (shift) *shift = s != 0;
        return true;
      }
  return false;
}

}  // namespace plat

#ifndef UI_KEYS_H
#define UI_KEYS_H

// The keyboard convention of the data-entry screens and the small key routines every
// screen uses: function keys that type Enter + 1 (look-up request) or Ctrl-W + k (end the
// form with key k), the key that ended the last read, hot-key binding and the saved
// hot-key levels of pick lists.

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "platform/console/keyboard.h"

namespace ui {

class Session;

// The 21 keys whose bindings ZOLSALVAT saves and clears, in their order: F1, F2..F10, Up,
// Down, Right, Left, Tab, Home, End, Shift-F3, PgDn, PgUp, Esc.
inline constexpr std::array<int, 21> kSavedKeys = {
    console::key::kF1,    console::key::kF2,    console::key::kF3,     console::key::kF4,
    console::key::kF5,    console::key::kF6,    console::key::kF7,     console::key::kF8,
    console::key::kF9,    console::key::kF10,   console::key::kUp,     console::key::kDown,
    console::key::kRight, console::key::kLeft,  console::key::kTab,    console::key::kHome,
    console::key::kEnd,   console::key::kShiftF3, console::key::kPgDn, console::key::kPgUp,
    console::key::kEsc};
// The code F1 types after Enter (FUNCION): the look-up request a field's validation
// recognises (last key Enter, next key this code).
inline constexpr int kLookupRequest = 1;
// Deepest nesting of ZOLSALVAT levels.
inline constexpr int kMaxSavedLevels = 7;

// The saved hot-key levels of ZOLSALVAT, one set of 21 bindings per level (held by the
// Session).
struct KeyState {
  std::vector<std::array<console::HotKeyHandler, kSavedKeys.size()>> saved;
};

// Reads one key.  No argument: does not wait (0 when none is waiting); 0: waits for a key;
// n: waits at most n seconds (0 when none came).
int ZOLINKEY(Session& s, std::optional<double> seconds = std::nullopt);

// Function keys of a data-entry screen: 1 makes F1 type Enter followed by code 1; any other
// k (2-10) makes Fk type Ctrl-W followed by code k.  An empty list removes the definitions
// of F1 to F10.
void FUNCION(Session& s, std::span<const int> keys);
void FUNCION(Session& s, std::initializer_list<int> keys);
void FUNCION(Session& s);

// The key that ended the last read: the last key, but when it is Ctrl-W the waiting code
// typed after it by the function key is taken and returned (F10 -> 10, Esc -> 27).
int ULTIMATEC(Session& s);
// True when the last key is Ctrl-W (the read was ended by a function key).
bool ESTECESP(Session& s);
// Puts one Enter into the type-ahead.
bool RETURNPROC(Session& s);
// Binds `action` to `key` (an empty action unbinds) and returns the previous binding.
console::HotKeyHandler JSETKEY(Session& s, int key, console::HotKeyHandler action);
// true: pushes one level holding the bindings of the 21 keys of kSavedKeys and clears
// them; false: restores the top level's bindings and pops it.  Returns true.  More than
// kMaxSavedLevels levels, or a restore with none saved, is a RuntimeError.
bool ZOLSALVAT(Session& s, bool save);
// A key action that does nothing (swallows the key).
void NADA(const console::HotKeyContext& context = {});

}  // namespace ui

#endif

#ifndef UI_KEY_BINDING_H
#define UI_KEY_BINDING_H

// A hot key bound for as long as a screen routine runs: the key's previous binding comes
// back when the guard goes out of scope, also when the routine is left by an exception.
//
//   ui::KeyBinding down(s, console::key::kDown, [&s](const console::HotKeyContext&) { ... });

#include "platform/console/keyboard.h"
#include "ui/keys.h"

namespace ui {

class KeyBinding {
 public:
  KeyBinding(Session& s, int key, console::HotKeyHandler action)
      : s_(s), key_(key), before_(JSETKEY(s, key, std::move(action))) {}
  ~KeyBinding() { JSETKEY(s_, key_, before_); }
  KeyBinding(const KeyBinding&) = delete;
  KeyBinding& operator=(const KeyBinding&) = delete;

 private:
  Session& s_;
  int key_;
  console::HotKeyHandler before_;
};

}  // namespace ui

#endif

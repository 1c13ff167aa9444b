/*
 * Screens and the keyboard talk through the type-ahead here: FUNCION binds a function key to an
 * action that stuffs two codes, the first to end the read and the second to say why. The second
 * code stays queued until ULTIMATEC or a field's validation takes it. ESTECESP must be asked
 * before ULTIMATEC, which makes the taken code the last key. ZOLSALVAT keeps whole sets of
 * bindings on a stack in the Session.
 */
#include "ui/keys.h"

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "ui/session.h"

namespace ui {

int ZOLINKEY(Session& s, std::optional<double> seconds) {
  if (!seconds) return s.keyboard().inkey(console::Wait::none());
  return s.keyboard().inkey(console::Wait::seconds(*seconds));
}

void FUNCION(Session& s, std::span<const int> keys) {
  console::Keyboard& kb = s.keyboard();
  if (keys.empty()) {
    for (int n = 1; n <= 10; ++n) kb.unbind(console::key::function_key(n));
    return;
  }
  // The whole list is checked before the first bind, so {3, 11} throws and leaves F3 as it was.
  for (int n : keys) {
    if (n < 1 || n > 10) {
      throw base::RuntimeError("BASE", 1, base::utf8_to_cp850("Tecla de función fuera de rango"),
                               "FUNCION");
    }
  }
  for (int n : keys) {
    // F1 asks the field's validation for its look-up list (Enter + code 1); any other
    // function key ends the form (Ctrl-W) and tells which key did it (code n).
    const bool lookup = n == 1;
    const int first = lookup ? console::key::kEnter : console::key::kCtrlW;
    const int code = lookup ? kLookupRequest : n;
    // F10 queues 23 and then 10. The handler outlives this loop, so it copies both codes.
    kb.bind(console::key::function_key(n),
            [&kb, first, code](const console::HotKeyContext&) { kb.stuff({first, code}); });
  }
}

void FUNCION(Session& s, std::initializer_list<int> keys) {
  FUNCION(s, std::span<const int>(keys.begin(), keys.size()));
}

void FUNCION(Session& s) { FUNCION(s, std::span<const int>()); }

int ULTIMATEC(Session& s) {
  console::Keyboard& kb = s.keyboard();
  if (kb.last_key() != console::key::kCtrlW) return kb.last_key();
  return kb.inkey(console::Wait::none());
}

bool ESTECESP(Session& s) { return s.keyboard().last_key() == console::key::kCtrlW; }

bool RETURNPROC(Session& s) {
  s.keyboard().stuff(console::key::kEnter);
  return true;
}

console::HotKeyHandler JSETKEY(Session& s, int key, console::HotKeyHandler action) {
  return s.keyboard().bind(key, std::move(action));
}

bool ZOLSALVAT(Session& s, bool save) {
  console::Keyboard& kb = s.keyboard();
  auto& levels = s.keys.saved;
  if (save) {
    if (levels.size() >= static_cast<std::size_t>(kMaxSavedLevels)) {
      throw base::RuntimeError("BASE", 2, "Demasiados niveles de teclas guardadas", "ZOLSALVAT");
    }
    auto& level = levels.emplace_back();
    // unbind hands back the old action; an unbound key stores an empty one, which unbinds again on
    // restore.
    for (std::size_t i = 0; i < kSavedKeys.size(); ++i) level[i] = kb.unbind(kSavedKeys[i]);
    return true;
  }
  if (levels.empty()) {
    throw base::RuntimeError("BASE", 3, "No hay teclas guardadas", "ZOLSALVAT");
  }
  // A reference into the stack, so the pop must come last.
  auto& level = levels.back();
  for (std::size_t i = 0; i < kSavedKeys.size(); ++i) kb.bind(kSavedKeys[i], level[i]);
  levels.pop_back();
  return true;
}

void NADA(const console::HotKeyContext&) {}

}  // namespace ui

#ifndef DATA_HOOK_H
#define DATA_HOOK_H

// A routine that one layer calls and a layer above it provides: the printer list that the
// opening of the tables loads, the printer retry question around a print, the routines that
// the menu and the screens' advertised keys name.  Every hook of the program is set in one
// place at start-up (shell::install_parts); a hook called while nothing is set is the
// run-time error "Rutina no definida" naming it, as an unknown routine of the menu is.
//
//   data::Hook<void()> printers{"CARGAIMPS"};
//   printers.set([&s] { printing::CARGAIMPS(s); });
//   printers();                          // runs it, or "Rutina no definida: CARGAIMPS"
//   if (printers.defined()) printers();  // where having none means there is nothing to do

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/errors.h"

namespace data {

// The run-time error of a routine that is not defined (the menu's and the hooks').
[[noreturn]] inline void routine_not_defined(std::string_view name) {
  throw base::RuntimeError("BASE", 1, "Rutina no definida", std::string(name));
}

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  explicit Hook(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  bool defined() const { return static_cast<bool>(fn_); }
  void set(Function fn) { fn_ = std::move(fn); }
  void clear() { fn_ = nullptr; }

  R operator()(Args... args) const {
    if (!fn_) routine_not_defined(name_);
    return fn_(std::forward<Args>(args)...);
  }

 private:
  std::string name_;
  Function fn_;
};

}  // namespace data

#endif

#ifndef PLATFORM_BASE_SCOPE_H
#define PLATFORM_BASE_SCOPE_H

// Guards that run a piece of cleanup when a scope ends: ScopeExit always, ScopeFail only when
// the scope is left by an exception (the work it guards did not complete).  They take the
// place of `catch (...) { cleanup; throw; }`.  The cleanup must not throw.

#include <exception>
#include <utility>

namespace base {

template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

template <class F>
class ScopeFail {
 public:
  explicit ScopeFail(F f) : f_(std::move(f)), pending_(std::uncaught_exceptions()) {}
  ~ScopeFail() {
    if (std::uncaught_exceptions() > pending_) f_();
  }
  ScopeFail(const ScopeFail&) = delete;
  ScopeFail& operator=(const ScopeFail&) = delete;

 private:
  F f_;
  int pending_;
};

}  // namespace base

#endif

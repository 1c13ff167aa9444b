#include "platform/console/console.h"

#include <time.h>

namespace console {

Console::Console(Backend& backend)
    : backend_(backend), keyboard_(backend), progress_(backend.watched()) {
  backend_.attach(screen_);
  keyboard_.set_before_wait([this] { present(); });
  // The work a key starts is timed from the key.
  keyboard_.set_after_wait([this] { last_shown_ = now(); });
  screen_.set_change_hook(&Console::screen_changed, this);
  last_shown_ = now();
}

Console::TimePoint Console::now() const {
  if (clock_) return clock_();
  // The coarse clock: read from memory the kernel keeps up to date, without a system call
  // and at a few milliseconds' resolution, plenty for a tenth of a second.
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return TimePoint(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

void Console::set_clock(Clock clock) {
  clock_ = std::move(clock);
  last_shown_ = now();
}

void Console::present() {
  backend_.present(screen_);
  if (progress_) last_shown_ = now();
}

void Console::show_progress() {
  if (!progress_) return;
  backend_.present(screen_);
  last_shown_ = now();
  ++progress_shows_;
}

void Console::screen_changed(void* console) {
  Console& c = *static_cast<Console*>(console);
  if (!c.progress_) return;
  const TimePoint t = c.now();
  if (t - c.last_shown_ < kProgressEvery) return;
  c.backend_.present(c.screen_);
  c.last_shown_ = t;
  ++c.progress_shows_;
}

}  // namespace console

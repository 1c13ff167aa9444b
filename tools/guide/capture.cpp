#include "capture.h"

#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "shell/parts.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace guide {
namespace {

// A program that only ever polls after its last key would never give its picture.
constexpr long kMaxIdlePolls = 1'000'000;

}  // namespace

int PictureBackend::read_key(std::optional<std::chrono::milliseconds> timeout) {
  if (on_read_) on_read_();
  const bool poll = timeout && timeout->count() == 0;
  for (;;) {
    if (keys_.empty()) {
      if (poll) {
        if (++idle_polls_ > kMaxIdlePolls)
          throw CaptureError("the program polls the keyboard without ever waiting");
        return console::key::kNone;
      }
      // The wait the picture shows.  Stopping goes the way a test's script running out does:
      // no protected block takes it for the program's error.
      picture_ = presented_;
      throw console::ScriptExhausted();
    }
    const int k = keys_.front();
    if (k != kWaitMark) {
      keys_.pop_front();
      return k;
    }
    // A wait mark ends a timed read; a poll does not get past it, a read without a time
    // limit passes over it.
    if (poll) return console::key::kNone;
    keys_.pop_front();
    if (timeout) return console::key::kNone;
  }
}

base::Date picture_date() { return base::make_date(2026, 12, 22); }

console::Screen capture(const Picture& picture, const std::filesystem::path& data_dir) {
  PictureBackend backend(picture.keys);
  console::Console con(backend);
  ui::Session session(con, data_dir);
  // No "\BN" marker: the banner and the corner mark in their colours.
  session.set_drive_root(data_dir);
  session.kit.wipe_pause = [](int) {};
  shell::shell_state(session).colour_adapter = true;
  shell::install_parts(session);
  backend.on_read([&session] { session.g.S_FECHAHOY = picture_date(); });
  try {
    shell::MAIN(session, std::string("TAKU"));
  } catch (const ui::ProgramEnd&) {
  } catch (const console::ScriptExhausted&) {
    if (!backend.picture()) throw;
  }
  if (backend.picture()) return *backend.picture();
  if (backend.keys_left() > 0) {
    throw CaptureError("the program ended with " + std::to_string(backend.keys_left()) +
                       " keys of the picture not typed");
  }
  return backend.presented();
}

}  // namespace guide

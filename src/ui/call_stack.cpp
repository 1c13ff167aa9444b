/*
 * Keeps the session's list of running routines and, when an exception unwinds them, one copy of
 * that list as it stood before the first frame went, so that a handler can still name them.
 */
#include "ui/call_stack.h"

#include "ui/session.h"

namespace ui {

RoutineFrame::RoutineFrame(Session& s, std::string_view name, std::source_location where)
    : s_(s), uncaught_(std::uncaught_exceptions()) {
  s_.calls.has_unwound = false;
  s_.calls.unwound.clear();
  s_.calls.frames.push_back(CallFrame{std::string(name), static_cast<int>(where.line())});
}

RoutineFrame::~RoutineFrame() {
  CallStack& c = s_.calls;
  // Comparing with the count taken at opening tells a frame that an exception is ending from one
  // that closes normally inside clean-up code while an older exception is in flight.
  if (std::uncaught_exceptions() > uncaught_ && !c.has_unwound) {
    c.unwound = c.frames;
    c.has_unwound = true;
  }
  c.frames.pop_back();
}

std::vector<CallFrame> take_error_chain(Session& s) {
  CallStack& c = s.calls;
  const std::vector<CallFrame>& from = c.has_unwound ? c.unwound : c.frames;
  std::vector<CallFrame> chain(from.rbegin(), from.rend());
  c.has_unwound = false;
  c.unwound.clear();
  return chain;
}

namespace {
const CallFrame* frame_at(const Session& s, int level) {
  const auto& frames = s.calls.frames;
  if (level < 0 || static_cast<std::size_t>(level) >= frames.size()) return nullptr;
  return &frames[frames.size() - 1 - static_cast<std::size_t>(level)];
}
}  // namespace

std::string PROCNAME(const Session& s, int level) {
  const CallFrame* f = frame_at(s, level);
  return f ? f->name : std::string();
}

int PROCLINE(const Session& s, int level) {
  const CallFrame* f = frame_at(s, level);
  return f ? f->line : 0;
}

}  // namespace ui

#ifndef UI_CALL_STACK_H
#define UI_CALL_STACK_H

// The routines running now, innermost last: each shared routine and screen routine opens a
// RoutineFrame with its name when it starts.  The form reader names the caller of the
// screen that started the form to its hot keys from here, and the error report lists the
// "Llamado por" lines from it.

#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Session;

struct CallFrame {
  std::string name;
  int line = 0;
};

// Held by the Session.
struct CallStack {
  std::vector<CallFrame> frames;
  // The frames as they stood when the exception now unwinding left its innermost frame
  // (innermost last), so that the handler that catches it can still name the routines
  // that raised it.  Taken by the first frame destroyed by the unwinding; dropped when a
  // new frame opens or the handler takes it.
  std::vector<CallFrame> unwound;
  bool has_unwound = false;
};

// The frames of the error being handled (innermost first): those taken while it unwound,
// or the running ones when nothing unwound.  Clears what was taken.
std::vector<CallFrame> take_error_chain(Session& s);

// Pushes a frame for the routine `name` while it lives; the line is where the frame was
// opened.
class RoutineFrame {
 public:
  RoutineFrame(Session& s, std::string_view name,
               std::source_location where = std::source_location::current());
  ~RoutineFrame();
  RoutineFrame(const RoutineFrame&) = delete;
  RoutineFrame& operator=(const RoutineFrame&) = delete;

 private:
  Session& s_;
  int uncaught_;  // exceptions already in flight when the frame opened
};

// The name and line of the routine `level` frames out from the innermost one (0 = the
// innermost); "" and 0 past the outermost.
std::string PROCNAME(const Session& s, int level);
int PROCLINE(const Session& s, int level);

}  // namespace ui

#endif

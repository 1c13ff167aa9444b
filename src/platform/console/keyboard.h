#ifndef PLATFORM_CONSOLE_KEYBOARD_H
#define PLATFORM_CONSOLE_KEYBOARD_H

// The keyboard: PC key codes, one type-ahead queue the program can fill, and hot keys.
//
// The program's key codes: printable characters are their CP850 byte (32-255), control
// letters 1-26, and the special keys below.  Several keys share the code of a control
// letter (Up = Ctrl-E = 5 ...), exactly as on the PC, so a terminal that cannot send a key
// still reaches it through its control letter.  0 means "no key".

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console {

namespace key {
inline constexpr int kNone = 0;
inline constexpr int kUp = 5;
inline constexpr int kDown = 24;
inline constexpr int kLeft = 19;
inline constexpr int kRight = 4;
inline constexpr int kHome = 1;
inline constexpr int kEnd = 6;
inline constexpr int kPgUp = 18;
inline constexpr int kPgDn = 3;
inline constexpr int kIns = 22;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kSpace = 32;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kCtrlRight = 2;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlUp = 397;
inline constexpr int kCtrlDown = 401;
inline constexpr int kShiftTab = 271;
// Control letters the form reader and the editors give a meaning of their own (the same
// codes as the cursor keys above where they coincide: Ctrl-B = Ctrl-Right, Ctrl-Z =
// Ctrl-Left, Ctrl-W = Ctrl-End).
inline constexpr int kCtrlB = 2;
inline constexpr int kCtrlT = 20;
inline constexpr int kCtrlU = 21;
inline constexpr int kCtrlW = 23;
inline constexpr int kCtrlY = 25;
inline constexpr int kCtrlZ = 26;
inline constexpr int kF1 = 28;
inline constexpr int kF2 = -1;
inline constexpr int kF3 = -2;
inline constexpr int kF4 = -3;
inline constexpr int kF5 = -4;
inline constexpr int kF6 = -5;
inline constexpr int kF7 = -6;
inline constexpr int kF8 = -7;
inline constexpr int kF9 = -8;
inline constexpr int kF10 = -9;
inline constexpr int kShiftF1 = -10;
inline constexpr int kShiftF3 = -12;
inline constexpr int kShiftF10 = -19;
inline constexpr int kCtrlF1 = -20;
inline constexpr int kCtrlF10 = -29;
inline constexpr int kAltF1 = -30;
inline constexpr int kAltF10 = -39;

// Printable characters: their CP850 byte, 32-255.
inline constexpr int kFirstCharacter = 32;
inline constexpr int kLastCharacter = 255;
constexpr bool is_character(int code) { return code >= kFirstCharacter && code <= kLastCharacter; }

// Ctrl + letter ('A'..'Z' or 'a'..'z') -> 1..26.
constexpr int ctrl(char letter) { return (letter & 0x1F); }
// F1..F10 (n = 1..10) -> 28, -1..-9; Shift-, Ctrl-, Alt- forms -10..-39.
constexpr int function_key(int n) { return n == 1 ? kF1 : 1 - n; }
constexpr int shift_function_key(int n) { return -9 - n; }
constexpr int ctrl_function_key(int n) { return -19 - n; }
constexpr int alt_function_key(int n) { return -29 - n; }
}  // namespace key

// Where keys come from: the terminal or a test script.  read_key returns one key code, or 0
// when none arrived within `timeout` (nullopt = wait as long as it takes; zero = only what
// is already there).
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual int read_key(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Drops what was typed ahead and not read yet (a test script's future keys stay).
  virtual void discard_typeahead() {}
};

// Who was waiting when a hot key fired: the routine, its line and the variable being read
// (the form reader fills these; other wait states leave them empty).
struct HotKeyContext {
  std::string procedure;
  int line = 0;
  std::string variable;
  int key = 0;  // the key that fired
};

using HotKeyHandler = std::function<void(const HotKeyContext&)>;

// How long a read waits.
struct Wait {
  // No wait: 0 when no key is waiting.
  static Wait none() { return Wait{0.0, false}; }
  // Until a key comes.
  static Wait forever() { return Wait{0.0, true}; }
  // At most `s` seconds (0 when none came); seconds(0) waits forever (ZOLINKEY(0)).
  static Wait seconds(double s) { return s <= 0 ? forever() : Wait{s, false}; }
  double secs = 0.0;
  bool wait_forever = false;
};

class Keyboard {
 public:
  explicit Keyboard(KeySource& source);

  // Called before every read that may wait (the console presents the screen there), and
  // after it (the work that follows the key starts then).
  void set_before_wait(std::function<void()> hook) { before_wait_ = std::move(hook); }
  void set_after_wait(std::function<void()> hook) { after_wait_ = std::move(hook); }

  // --- type-ahead -----------------------------------------------------------------------
  // Puts codes at the end of the type-ahead queue.  Stuffed codes come out exactly as
  // stuffed, and before anything the terminal sends afterwards.
  void stuff(int code);
  void stuff(std::initializer_list<int> codes);
  void stuff(std::span<const int> codes);
  // Each CP850 byte of the text as its key code.
  void stuff_text(std::string_view cp850);
  // Empties the queue and drops the keys the source already holds (CLEAR TYPEAHEAD).
  void clear();
  // Codes waiting in the queue (for tests and the form reader).
  const std::deque<int>& queued() const { return queue_; }

  // --- reading --------------------------------------------------------------------------
  // The last key taken by any read (0 before the first).
  int last_key() const { return last_key_; }
  // Sets what last_key() reports (rarely needed; the error box copies it).
  void set_last_key(int code) { last_key_ = code; }
  // The key that the next read will take, without taking it; 0 when none is waiting.  Never
  // waits.
  int next_key();
  // Reads one key, with no hot keys.  Returns 0 when the wait ends without a
  // key.  The key taken becomes last_key(); a read that ends without a key leaves it as it
  // was.
  int inkey(Wait wait = Wait::none());
  // Reads one key in a wait state that honours hot keys: a bound key calls its handler
  // (with `context`, key filled in) instead of being returned, and the read goes on.  While
  // a key's handler runs, that key is not fired again (it is returned as an ordinary key).
  // Returns 0 only when a timed or no-wait read ends without a key.
  int wait_key(const HotKeyContext& context = {}, Wait wait = Wait::forever());

  // --- hot keys -------------------------------------------------------------------------
  // Binds a handler to a key and returns the previous binding (empty when none).
  HotKeyHandler bind(int code, HotKeyHandler handler);
  // Removes a binding and returns it.
  HotKeyHandler unbind(int code);
  // The current binding (empty when none).
  HotKeyHandler binding(int code) const;
  bool is_bound(int code) const;
  // True while the handler of `code` runs.
  bool is_firing(int code) const;

 private:
  int take(Wait wait);
  int from_source(std::optional<std::chrono::milliseconds> timeout);

  KeySource& source_;
  std::function<void()> before_wait_;
  std::function<void()> after_wait_;
  std::deque<int> queue_;
  int last_key_ = 0;
  std::map<int, HotKeyHandler> bindings_;
  std::vector<int> firing_;
};

}  // namespace console

#endif

#ifndef TOOLS_GUIDE_SCRIPT_H
#define TOOLS_GUIDE_SCRIPT_H

// The picture script: one entry per picture of the guide, each the name of the picture and
// the keys typed from the start of the program (on a fresh copy of the demo data) up to the
// screen the picture shows.
//
//   # comment
//   menu-almacen   Enter A             the colour question answered, then "Almacén"
//   note-new       Enter F Enter F3
//                  Enter*3 "4000001"   a line that starts with a blank goes on the entry
//
// Keys are separated by blanks:
//   Enter Esc Tab S-Tab BS Ins Del Home End PgUp PgDn Up Down Left Right Space
//   C-Left C-Right C-Home C-End C-PgUp C-PgDn   F1 ... F10   S-F1 ... S-F10
//   C-A ... C-Z                  a control letter
//   X                            a single character types itself (UTF-8: "ñ" is one)
//   "text"                       each character of the text
//   Wait                         a timed wait passes without a key (a wait without a time
//                                limit goes on to the next key)
//   NAME*N                       any of these N times
//   @name                        the keys of the earlier picture `name`, so that a picture
//                                can go on from another one (a tour, step by step)
// A "#" after a blank (or at the start of a line) begins a comment.  Names are lower-case
// letters, digits and "-"; each is used once.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace guide {

// Marks a timed wait that passes without a key.
inline constexpr int kWaitMark = 0x7FFFFFFF;

struct Picture {
  std::string name;
  std::vector<int> keys;  // key codes of the program (console/keyboard.h), kWaitMark
  int line = 0;           // where the entry starts in the script
};

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The code of a key name ("F10", "C-W"); 0 for an unknown name.
int key_code(std::string_view name);

// Throws ScriptError naming the line for an unknown key, a malformed or repeated name.
std::vector<Picture> parse_script(std::string_view text);

}  // namespace guide

#endif

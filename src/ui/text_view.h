#ifndef UI_TEXT_VIEW_H
#define UI_TEXT_VIEW_H

// The full-screen text viewer and the text editor: one widget over a text of CP850 lines
// separated by CR LF, drawn in a window of the screen in the current colour, read-only
// (viewer) or editable (editor), with a key routine that the caller gives.
//
// Keys of the editor: arrows move the cursor; Home/End start and end of the line;
// PgUp/PgDn one window up or down; Ctrl-PgUp/Ctrl-PgDn start and end of the text; Ctrl-Home
// the top line of the window; Ctrl-Left/Ctrl-Right the previous and next word; Ins insert /
// overwrite; Enter splits the line; Backspace and Del delete, joining lines at their ends;
// Tab goes to the next tab stop (inserting blanks in insert mode); Ctrl-Y deletes the line;
// Esc ends and gives back the text as it was; Ctrl-W (the same code as Ctrl-End) ends and
// gives back the edited text.  Lines may not grow past the line length (a key that would
// make them longer is refused with a beep); a longer line read in is kept as it is.
//
// Keys of the viewer: the arrows move the text in their direction one line or column;
// Home/End show the start and the end of the longest line in the window; PgUp/PgDn one
// window; Ctrl-PgUp/Ctrl-PgDn and Ctrl-Home/Ctrl-End the start and the end of the text (the
// viewer has no cursor, so the top and bottom of the window is the start and end of what can
// be shown); Esc ends.
//
// Tab characters of the text are shown expanded to the tab stops (every 8 columns); in the
// editor they become blanks (a text ended with Ctrl-W but not changed comes back unchanged,
// byte for byte).  Other control bytes are shown as the PC shows them.
//
// The key routine.  It is called with (mode, line, column) -- the line counted from 1, the
// column from 0 -- and reads the key from last_key():
//   kModeStart  once before editing;
//   kModeIdle   whenever no key is waiting, before the editor waits for one;
//   kModeKey / kModeKeyChanged  for a key that the widget does not handle (function keys,
//               F1...), with the text not yet / already changed.
// Its reply: kReplyDefault (0) lets the widget do what it does with the key (for an unknown
// key: nothing); kReplyIgnore (32) drops the key; kReplyData (33) takes a key of code
// 32-255 as a character; any other code makes the widget act as if that key had been
// pressed (27 ends as Esc does, 23 ends saving).  Replies to the start-up and idle calls
// other than a key code are ignored.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Session;

inline constexpr int kModeIdle = 0;
inline constexpr int kModeKey = 1;
inline constexpr int kModeKeyChanged = 2;
inline constexpr int kModeStart = 3;

inline constexpr int kReplyDefault = 0;
inline constexpr int kReplyIgnore = 32;
inline constexpr int kReplyData = 33;

using TextKeyRoutine = std::function<int(int mode, int line, int column)>;

struct TextViewOptions {
  bool editable = false;
  int line_length = 160;
  int tab_width = 8;
  TextKeyRoutine key_routine;  // none: every reply is kReplyDefault
};

struct TextViewResult {
  std::string text;    // the edited text (Ctrl-W), or the original one (Esc, viewer)
  bool saved = false;  // ended with Ctrl-W in the editor
};

// Shows or edits `text` in the window (top, left)-(bottom, right) of the session's screen
// until Esc or (editor) Ctrl-W.  The editor's insert mode is the session's and stays as the
// user left it.  The window's cells stay as last drawn; the cursor's visibility is put back.
TextViewResult edit_text(Session& s, std::string_view text, int top, int left, int bottom,
                         int right, const TextViewOptions& options);

// The text split into its lines (CR LF or a lone LF ends a line) and joined back with CR LF.
std::vector<std::string> split_lines(std::string_view text);
std::string join_lines(const std::vector<std::string>& lines);
// The line with its tab characters replaced by blanks up to the next multiple of tab_width.
std::string expand_tabs(std::string_view line, int tab_width);

// The listing viewer: shows the file full screen, read-only, and returns true.  When a
// program "verf" is in the data directory it is run with the file name as its argument
// instead, and nothing is drawn.  A file that cannot be read shows as an empty text.
bool ZOLSHOW(Session& s, std::string_view file);
// The viewer's key routine: F1 shows the key help and drops the key.
int SHOWCTRL(Session& s, int mode, int line, int column);

// The text editor of the document formats: edits `text` in the window and returns it.  When
// a program "ed" is in the data directory, the text goes through the file "nada" of the data
// directory, edited by that program, instead.  Rows 22-24 are put back at the end.  Esc
// gives back the text as it was; the key that ended the edit stays for ULTIMATEC (a
// function key of FUNCION ends it as Ctrl-W with its code waiting).
std::string ZOLEDIT(Session& s, std::string_view text, int top, int left, int bottom,
                    int right);
// The editor's key routine: shows the line and column at (22, 17) and (22, 34); F1 runs the
// session's editor help (the list of control codes), when set.
int EDITCTRL(Session& s, int mode, int line, int column);

}  // namespace ui

#endif

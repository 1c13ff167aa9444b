// consoledemo: a small program of the console.  It draws two framed boxes in colours and
// writes the code of every key it reads, with the key's name, so that the terminal layer
// can be tried by hand and by the end-to-end test.  Ctrl-Q ends it, leaving a goodbye box
// on the screen.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/base/cp850.h"
#include "platform/console/console.h"
#include "platform/console/terminal.h"

namespace {

using namespace base::literals;
namespace key = console::key;

// Named keys are matched before the ranges, so a key whose code also lies between 1 and 26, such
// as Enter, gets its own name and not a Ctrl letter.
std::string key_name(int k) {
  switch (k) {
    case key::kF1: return "F1";
    case key::kShiftF3: return "Shift-F3";
    case key::kUp: return "Arriba";
    case key::kDown: return "Abajo";
    case key::kLeft: return "Izquierda";
    case key::kRight: return "Derecha";
    case key::kHome: return "Inicio";
    case key::kEnd: return "Fin";
    case key::kPgUp: return "RePág"_cp;
    case key::kPgDn: return "AvPág"_cp;
    case key::kIns: return "Insert";
    case key::kDel: return "Supr";
    case key::kEnter: return "Intro";
    case key::kEsc: return "Esc";
    case key::kTab: return "Tab";
    case key::kBackspace: return "Retroceso";
    case key::kCtrlHome: return "Ctrl-Inicio";
    case key::kShiftTab: return "Mays-Tab";
    default: break;
  }
  // Function key codes run downwards from F2 at -1, so the bounds look reversed: -1 gives 1 + 1 =
  // 2 and -9 gives F10. Shifted ones start at -10, where -9 + 10 = 1.
  if (k <= key::kF2 && k >= key::kF10) return "F" + std::to_string(1 - k);
  if (k <= key::kShiftF1 && k >= key::kShiftF10) return "Shift-F" + std::to_string(-9 - k);
  if (k >= 32 && k <= 255) return std::string(1, static_cast<char>(k));
  // Control codes count from A at 1, so 17 gives Q.
  if (k >= 1 && k <= 26) return std::string("Ctrl-") + static_cast<char>('A' + k - 1);
  return "?";
}

// The outer box is drawn first because its blank filling would wipe the smaller ones. It leaves
// row 0 for the instructions and row 23 for the byte count.
void draw(console::Screen& s) {
  s.set_color("W/B");
  s.clear();
  s.box(1, 0, 22, 79, console::kFrameDouble, ' ');
  s.write(0, 0, "Prueba de consola. Pulse teclas; <Ctrl-Q> termina.");
  s.set_color("GR+/R");
  s.box(3, 4, 7, 40, console::kFrameSingle, ' ');
  s.write(5, 8, "Caja amarilla sobre rojo");
  s.set_color("N/W");
  s.box(3, 44, 7, 74, console::kFrameDouble, ' ');
  s.write(5, 47, "Negro sobre blanco ██↑↓◄"_cp);
  s.set_color("W+/B");
  s.write(9, 4, "Tecla:");
  s.set_color("W/B");
  s.write(10, 4, "Historia:");
}

}  // namespace

int main() {
  // The console and its backend live inside the try block, so both are destroyed before the
  // handler prints its message.
  try {
    console::TerminalBackend term;
    console::Console con(term);
    console::Screen& s = con.screen();
    draw(s);
    int line = 11;
    for (;;) {
      s.set_cursor(9, 11);
      int k = con.keyboard().wait_key();
      if (k == key::ctrl('Q')) break;
      std::string shown = "Código "_cp + std::to_string(k) + " = " + key_name(k);
      s.set_color("W+/B");
      // Blanks the rest of a longer earlier text, stopping at column 78 to spare the frame.
      s.clear(9, 11, 9, 78);
      s.write(9, 11, shown);
      s.set_color("W/B");
      // The history has rows 11 to 21. After the eleventh key line is 22, so each further key
      // scrolls the area up one row and writes on row 21 again.
      if (line > 21) {
        s.scroll(11, 4, 21, 78, 1);
        line = 21;
      }
      s.write(line++, 4, shown);
      // The count is read before this text is drawn, so it leaves out the output for the current
      // key.
      s.write(23, 0, "Bytes escritos: " + std::to_string(term.bytes_written()) + "   ");
    }
    s.set_color("W+/G");
    s.box(10, 25, 14, 55, console::kFrameDouble, ' ');
    s.write(12, 31, "Fin de la prueba");
    s.set_cursor(23, 0);
    // No wait_key follows to bring the last box to the terminal, so it is presented explicitly.
    con.present();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consoledemo: %s\n", e.what());
    return 1;
  }
  return 0;
}

// kitdemo: a small program of the screen kit and the dialogs, to try them by hand and for
// the end-to-end check.  A standard screen with a light-bar menu of five prompts:
//   "Lista"     the pick list over 30 articles; the choice is shown on row 20
//   "Marcar"    the multiple choice; the chosen texts are shown on row 20
//   "Pregunta"  the yes/no question; the answer is shown on row 20
//   "Escribir"  echoes the characters typed on row 20 until Enter
//   "Salir"     asks for confirmation and ends
// Hot keys: F1 shows a help box until a key is pressed, Shift-F3 shows the error box, F10
// (on the menu) ends at once.  The end wipes the screen and leaves the goodbye box.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"
#include "ui/widgets.h"

namespace {

using namespace base::literals;
namespace key = console::key;

void show_result(ui::Session& s, const std::string& text) {
  s.screen().set_color(s.palette(1));
  s.screen().clear(20, 1, 20, 78);
  s.screen().write(20, 2, text);
  s.screen().set_color(s.palette(8));
}

void pick(ui::Session& s) {
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i)
    items.push_back("Artículo "_cp + (i < 10 ? "0" : "") + std::to_string(i));
  int n = ui::ZOLPICK(s, items, 1, "Elija:");
  show_result(s, "Elegido: " + std::to_string(n));
}

void mark(ui::Session& s) {
  const std::vector<std::string> texts = {" Albarán 1"_cp, " Albarán 2"_cp, "~ Albarán 3"_cp,
                                          " Albarán 4"_cp};
  s.screen().set_color(s.palette(1));
  ui::ApickResult r = ui::APICK(s, 6, 20, 11, 50, texts, "Seleccione Albaranes:");
  std::string out = r.ended ? "Marcados:" : "Cancelado:";
  for (std::size_t i = 0; i < r.texts.size(); ++i)
    if (r.texts[i].back() == ui::kChosenMark) out += " " + std::to_string(i + 1);
  show_result(s, out);
}

void ask(ui::Session& s) {
  bool yes = ui::YES_NO2(s, {"¿Seguir con la prueba?"_cp}, 10, "Sí"_cp, "No");
  show_result(s, yes ? "Respuesta: Sí"_cp : "Respuesta: No");
}

void type_text(ui::Session& s) {
  std::string typed;
  show_result(s, "Escriba y pulse <Intro>: ");
  for (;;) {
    int k = s.keyboard().wait_key();
    if (k == key::kEnter || k == key::kEsc) break;
    if (k >= 32 && k <= 255) typed.push_back(static_cast<char>(k));
    show_result(s, "Escriba y pulse <Intro>: " + typed);
  }
  show_result(s, "Escrito: " + typed);
}

void draw(ui::Session& s) {
  ui::BORRAPAN(s);
  ui::PRINTMENS(s, "Demo del kit. <F1> Ayuda  <Mays-F3> Error  <F10> Fin"_cp);
  ui::BORFINAL(s);
  s.screen().write(23, 0, "<Flechas> Mueve  <Intro> Elige  <Letra> Elige  <ESC> Sale");
  s.screen().set_color(s.palette(8));
  s.screen().write(3, 3, "Elija una opción:"_cp);
}

int run(ui::Session& s) {
  s.g.S_COLOR = true;
  bool finished = false;
  s.keyboard().bind(key::kF1, [&s](const console::HotKeyContext&) {
    ui::WAITON(s, {"Teclas del programa:"_cp, "<F1> esta ayuda", "<Mays-F3> el cuadro de error",
                   "<F10> termina"},
               false, s.palette(6));
    s.keyboard().inkey(console::Wait::forever());
    ui::WAITON(s, false);
  });
  s.keyboard().bind(key::kShiftF3, [&s](const console::HotKeyContext&) {
    ui::ZOLERRORB(s, "El código de entidad no existe.\r\nPulse <F1> para ver la lista."_cp);
  });

  draw(s);
  const std::vector<ui::MenuPrompt> prompts = {
      {5, 6, "Lista", "La lista de 30 artículos"_cp},
      {5, 16, "Marcar", "Elección múltiple de albaranes"_cp},
      {5, 27, "Pregunta", "La pregunta de sí o no"_cp},
      {5, 40, "Escribir", "Escriba letras con acentos"},
      {5, 53, "Salir", "Fin de la demo"},
  };
  ui::MenuOptions options;
  options.message_row = 24;
  options.centre_message = true;
  int choice = 1;
  while (!finished) {
    s.screen().set_color("W+/B,N/W");
    // F10 ends from the menu only (inside the dialogs it has their own meaning).
    s.keyboard().bind(key::kF10, [&](const console::HotKeyContext&) {
      finished = true;
      s.keyboard().stuff(key::kEsc);
    });
    int c = ui::light_bar_menu(s, prompts, choice, options);
    s.keyboard().unbind(key::kF10);
    if (c == 0) {
      if (finished) break;
      continue;
    }
    choice = c;
    switch (c) {
      case 1: pick(s); break;
      case 2: mark(s); break;
      case 3: ask(s); break;
      case 4: type_text(s); break;
      default:
        if (ui::CONFIRMA(s, "Finalizar ejecución del programa ? (S/N)"_cp, "SN") == "S")
          finished = true;
    }
  }
  s.screen().set_color(s.palette(1));
  ui::CLRSCR(s, 6, 50);
  ui::WAITON(s, "Gracias por usar ZOL Velmora", false, "W+/B");
  s.screen().set_cursor(23, 0);
  s.console().present();
  return 0;
}

}  // namespace

int main() {
  try {
    console::TerminalBackend term;
    console::Console con(term);
    ui::Session s(con, ".");
    try {
      return run(s);
    } catch (const ui::ProgramEnd& end) {
      return end.exit_code;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kitdemo: %s\n", e.what());
    return 1;
  }
}

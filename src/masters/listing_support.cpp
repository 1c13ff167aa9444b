/*
 * Carries a listing screen from its menus to the print job and prepares what the listing engine
 * prints. Nested loops ask for type, order and parameters, and each listing runs between the
 * opening and closing of its job. The column, title and legend helpers write into the session's
 * shared state, while the form and menu helpers handle the prompts that come before.
 */
#include "masters/listing_support.h"

#include <algorithm>
#include <utility>

#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/base/cp850.h"
#include "printing/printers.h"
#include "printing/report_engine.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/session.h"

namespace masters {

// A number out of range is clamped and not refused: 0 reaches the first entry and anything above
// kMaxColumns the last, so a wrong number overwrites an end column.
base::Value& INFO(ui::Session& s, int i) {
  return s.g.INFO[static_cast<size_t>(std::clamp(i, 1, printing::kMaxColumns) - 1)];
}

// With first = 2 and three values, entries 2, 4 and 6 are set while 3 and 5 keep their rules.
void data_columns(ui::Session& s, int first, std::initializer_list<base::Value> values) {
  int i = first;
  for (const base::Value& v : values) {
    INFO(s, i) = v;
    i += 2;
  }
}

bool listing_esc(ui::Session& s) {
  return s.keyboard().inkey(console::Wait::none()) == console::key::kEsc;
}

void show_progress(ui::Session& s) { ui::PRINTMENS(s, base::transform(s.g.LIS_MENS, "")); }

void set_layout(ui::Session& s, const std::array<std::string, 4>& titles, std::string_view legend,
                std::string_view mask) {
  s.g.TITULO = titles;
  s.g.LEYENDA = {std::string(legend), ""};
  printing::RELLENACOL(s, mask);
}

void range_fields(ui::Session& s, int row, int col, std::string_view label, base::Value& from,
                  std::string_view from_name, base::Value& to, std::string_view to_name,
                  std::string_view picture, const ui::Validation& valid) {
  ui::GetField& first = ui::SAY_GET(s, row, col, label, from, from_name, picture, valid);
  // Positions follow the real field width: a field at column 30, 8 wide, puts the comma at 38 and
  // asks for the second field at 40.
  const int comma = first.col() + first.width();
  ui::SAY(s, row, comma, ",");
  ui::GetField& second = ui::GET(s, row, comma + 2, to, to_name, picture, valid);
  ui::SAY(s, row, second.col() + second.width(), "]");
}

// The returned check owns its letters, so it may outlive the caller's string. Empty text and text
// longer than one character are refused.
ui::Validation one_of(std::string letters) {
  return [letters = std::move(letters)](const base::Value& v, bool) {
    const std::string t = v.text_or_empty();
    return t.size() == 1 && letters.find(t[0]) != std::string::npos;
  };
}

bool read_listing_form(ui::Session& s) {
  ui::FUNCION(s, {1, 10});
  ui::READ(s);
  ui::FUNCION(s);
  return ui::ULTIMATEC(s) != console::key::kEsc;
}

void listing_help(ui::Session& s, std::string_view row24, std::string_view message) {
  ui::BORFINAL(s);
  s.screen().write(24, 0, base::utf8_to_cp850(row24));
  ui::PRINTMENS(s, base::utf8_to_cp850(message));
  s.screen().set_color(s.palette(1));
}

int listing_menu_step(ui::Session& s, std::string_view row24, std::string_view message,
                      int clear_from, std::span<const ui::MenuPrompt> prompts, int& choice) {
  listing_help(s, row24, message);
  s.screen().clear(clear_from, 5, 21, 78);
  const int chosen = ui::light_bar_menu(s, prompts, choice >= 1 ? choice : 1);
  // Esc leaves the earlier choice alone, so the bar stands on it when the menu comes back.
  if (chosen != 0) choice = chosen;
  return chosen;
}

void run_listing_chain(ui::Session& s, std::string_view title, const ListingChain& chain) {
  for (;;) {
    ui::BORRAPAN(s);
    s.screen().set_color(s.palette(1));
    ui::CENTRAR(s, title, 2);
    if (chain.type() == 0) return;
    while (chain.order() != 0) {
      while (chain.parameters()) {
        // When no job is opened the parameters are asked again, and APAGAIMP is skipped because
        // there is nothing to close.
        if (!printing::ACTIVAIMP(s)) continue;
        chain.listing();
        printing::APAGAIMP(s);
      }
    }
  }
}

}  // namespace masters

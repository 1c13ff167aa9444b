#include "masters/listing_support.h"

#include <algorithm>
#include <utility>

#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "printing/report_engine.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/session.h"

namespace masters {

base::Value& INFO(ui::Session& s, int i) {
  return s.g.INFO[static_cast<size_t>(std::clamp(i, 1, printing::kMaxColumns) - 1)];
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
  const int comma = first.col() + first.width();
  ui::SAY(s, row, comma, ",");
  ui::GetField& second = ui::GET(s, row, comma + 2, to, to_name, picture, valid);
  ui::SAY(s, row, second.col() + second.width(), "]");
}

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

}  // namespace masters

#ifndef MASTERS_LISTING_SUPPORT_H
#define MASTERS_LISTING_SUPPORT_H

// What the listing screens share (the article, entity and document listings, the labels):
// the columns of the listing engine by their number, the Esc check between the records of a
// walk, the walk's progress on the message line, the setting up of a listing's titles and
// columns, and the "[from, to]" range prompts of the parameter forms.

#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "data/records.h"
#include "platform/base/errors.h"
#include "platform/base/value.h"
#include "platform/table/workarea.h"
#include "ui/form_reader.h"
#include "ui/widgets.h"

namespace ui {
class Session;
}

namespace masters {

// The table open in work area `n`, checked against record R the first time a listing reaches
// it; a table that is not open is a base::RuntimeError.  The selection is not changed.
template <class R>
table::WorkArea& listed_area(table::Workspace& ws, int n) {
  table::WorkArea* a = ws.area(n);
  if (a == nullptr)
    throw base::RuntimeError("BASE", 1003, "Tabla no abierta", "area " + std::to_string(n));
  if (a->layout() != static_cast<const void*>(&R::layout())) data::check_layout<R>(*a);
  return *a;
}

// Entry i (1..32) of the listing engine's INFO, as the listings number their columns.
base::Value& INFO(ui::Session& s, int i);

// The data columns of a line, every other column from `first` (the rules between them keep
// their "|"): INFO[first], INFO[first + 2] ... take `values` in order.
void data_columns(ui::Session& s, int first, std::initializer_list<base::Value> values);

// The check between the records of a walk: a key waiting is taken without waiting (any
// other key is dropped, so that a stray key never hides the Esc typed after it); true when
// it was Esc, which stays the last key.
bool listing_esc(ui::Session& s);

// LIS_MENS on the message line: the progress of a walk over a record that prints no line
// (LIN_GENE shows it for those that do).
void show_progress(ui::Session& s);

// The titles (TITULO[1..4]), the column legend (LEYENDA[1]; LEYENDA[2] empty) and the columns
// of a listing (RELLENACOL of `mask`).
void set_layout(ui::Session& s, const std::array<std::string, 4>& titles, std::string_view legend,
                std::string_view mask);

// A range of two fields on one row: `label` at (row, col), the first field one column after
// it, "," right after the first field, the second field one column after the comma and "]"
// right after it.  Both fields take `picture` and `valid`.
void range_fields(ui::Session& s, int row, int col, std::string_view label, base::Value& from,
                  std::string_view from_name, base::Value& to, std::string_view to_name,
                  std::string_view picture = {}, const ui::Validation& valid = {});

// The check of a one-letter field that takes only the letters of `letters` ("SN", "RD"); a
// refused letter keeps the cursor in the field without a message.
ui::Validation one_of(std::string letters);

// The parameter forms of the listings: F1 and F10 active while the form runs; false when it
// was left with Esc.
bool read_listing_form(ui::Session& s);

// The key help on row 24 and the message line of a step (UTF-8 texts), then palette entry 1.
void listing_help(ui::Session& s, std::string_view row24, std::string_view message);

// A menu step of a listing screen: its help, rows `clear_from` to 21 (columns 5 to 78)
// cleared, the prompts with the bar on the previous choice (`choice`, 0 for none yet: the
// first); the choice made (also into `choice`), 0 after Esc.
int listing_menu_step(ui::Session& s, std::string_view row24, std::string_view message,
                      int clear_from, std::span<const ui::MenuPrompt> prompts, int& choice);

// The chain of a listing screen: the screen cleared with `title` on row 2, then the type, the
// order and the parameters, Esc in each going back one step (out of the type: the end); after
// each listing the parameters come again.  `listing` runs between ACTIVAIMP and APAGAIMP.
struct ListingChain {
  std::function<int()> type, order;
  std::function<bool()> parameters;
  std::function<void()> listing;
};
void run_listing_chain(ui::Session& s, std::string_view title, const ListingChain& chain);

}  // namespace masters

#endif

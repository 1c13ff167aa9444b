#ifndef MASTERS_LOOKUPS_H
#define MASTERS_LOOKUPS_H

// The code fields with look-up: the validations of every field that takes an account
// (customer or supplier, CLIENTES) or an article (ARTIC) code.  F1 in the field (Enter
// followed by code 1, the key convention of the data-entry screens) opens the record browser
// over the master table and types the chosen code into the field; leaving the field checks
// the code against the table.  Both are validations: false keeps the cursor in the field.
// Both put back the work area that was selected on entry, on every way out.
//
//   GET(s, 5, 20, XCUENTA, "XCUENTA", "@!", [&s](const base::Value& v, bool) {
//     return masters::VENTIDAD(s, v.text_or_empty(),
//                              masters::EntityCheck().in_group(s.g.S_GRPCLIE).name_at(5, 30));
//   });

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ui {
class Session;
}

namespace masters {

// What F1's list types into an account field.
enum class Typed { kCode, kName };

// The options of an account field, set by chaining:
//   EntityCheck().in_group(s.g.S_GRPCLIE).name_at(5, 30)
struct EntityCheck {
  bool check = true;           // false: any text is accepted (range bounds of listings)
  std::string group;           // account-group prefix the code must have ("" none)
  std::optional<int> row;      // where the account's name is shown (none: not shown)
  int column = 0;
  bool allow_blank = false;    // a blank code is accepted
  Typed typed = Typed::kCode;  // what F1 types: the code or the name

  EntityCheck& unchecked() { check = false; return *this; }
  EntityCheck& in_group(std::string g) { group = std::move(g); return *this; }
  EntityCheck& name_at(int r, int c) { row = r; column = c; return *this; }
  EntityCheck& blank_allowed() { allow_blank = true; return *this; }
  EntityCheck& typing(Typed t) { typed = t; return *this; }
};

// Account code: F1 look-up, then the blank, group and existence checks with their error
// boxes; shows NOMBRE at (row, column) in palette entry 5.
bool VENTIDAD(ui::Session& s, std::string_view code, const EntityCheck& options = {});

// Article code: F1 look-up by reference (order 1) or by description (order 2); with `check`
// the code must exist in that order.
bool VARTIC(ui::Session& s, std::string_view code, bool check = false, int order = 1);

}  // namespace masters

#endif

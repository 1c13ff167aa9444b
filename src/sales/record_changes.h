#ifndef SALES_RECORD_CHANGES_H
#define SALES_RECORD_CHANGES_H

// Records as they are stored, and writing only what changed in one.

#include <string>
#include <type_traits>
#include <variant>

#include "data/records.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"

namespace sales {

// Pads (or cuts) every text of `record` to the width of its field, as a read gives it back.
template <class R>
void pad_texts(R& record) {
  for (const data::FieldSpec<R>& f : R::layout()) {
    if (f.def.type != 'C') continue;
    if (const auto* m = std::get_if<std::string R::*>(&f.member)) {
      std::string& text = record.*(*m);
      if (static_cast<int>(text.size()) != f.def.width) text = base::padr(text, f.def.width);
    }
  }
}

// Writes into the current record of `area` (checked for R) the fields in which `after`
// differs from `before`, what the record holds now; the indexes follow the key fields that
// change and nothing else is touched.
template <class R>
void write_changes(table::WorkArea& area, const R& before, const R& after) {
  const data::Layout<R>& layout = R::layout();
  for (std::size_t i = 0; i < layout.size(); ++i) {
    std::visit(
        [&](auto member) {
          if (before.*member != after.*member)
            area.put(static_cast<int>(i), base::Value(after.*member));
        },
        layout[i].member);
  }
}

}  // namespace sales

#endif

/*
 * Moves data between a work area and the typed records by walking the record's layout. Each access
 * first confirms that the area carries the tag of that record type, then uses the index in the
 * layout as the field position. The conversions to and from base::Value are chosen at compile time
 * by the member's type.
 */
#ifndef DATA_RECORDS_IMPL_H
#define DATA_RECORDS_IMPL_H

// The templates of records.h (included from there only).

#include <type_traits>

#include "platform/table/workarea.h"

namespace data {
namespace detail {

template <class T>
base::Value to_value(const T& v) {
  return base::Value(v);
}

// The static_assert makes a new member type in FieldSpec fail to compile until it gets a branch
// here, instead of being read as a logical.
template <class T>
void from_value(const base::Value& v, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    out = v.text_or_empty();
  } else if constexpr (std::is_same_v<T, double>) {
    out = v.number_or_zero();
  } else if constexpr (std::is_same_v<T, base::Date>) {
    out = v.date_or_empty();
  } else {
    static_assert(std::is_same_v<T, bool>);
    out = v.logical_or_false();
  }
}

// The layout is a static object, so its address is the same on every call and differs between
// record types.
template <class R>
const void* tag() {
  return &R::layout();
}

}  // namespace detail

template <class R>
R blank_record() {
  R record;
  for (const FieldSpec<R>& f : R::layout()) {
    // Memo members are strings too, so the type letter, not the member type, decides what is
    // padded. Numbers and logicals keep their member initializers.
    if (f.def.type != 'C') continue;
    if (const auto* m = std::get_if<std::string R::*>(&f.member))
      record.**m = std::string(static_cast<size_t>(f.def.width), ' ');
  }
  return record;
}

// Changes the record in memory only; a text is not padded or cut to the field's width here.
template <class R>
void set_value(R& record, const Member<R>& member, const base::Value& value) {
  std::visit([&](auto m) { detail::from_value(value, record.*m); }, member);
}

template <class R>
void check_layout(table::WorkArea& area) {
  const std::vector<table::FieldDef> defs = field_defs<R>();
  detail::check_fields(area, defs, detail::tag<R>());
}

template <class R>
void require_checked(table::WorkArea& area) {
  detail::require_layout(area, detail::tag<R>(), "read");
}

// Fills every member that has a layout entry, overwriting what the caller's record held.
template <class R>
void read(table::WorkArea& area, R& record) {
  detail::require_layout(area, detail::tag<R>(), "read");
  const Layout<R>& layout = R::layout();
  for (size_t i = 0; i < layout.size(); ++i) {
    const base::Value v = area.get(static_cast<int>(i));
    std::visit([&](auto member) { detail::from_value(v, record.*member); }, layout[i].member);
  }
}

template <class R>
R read(table::WorkArea& area) {
  R record;
  read(area, record);
  return record;
}

template <class R>
void write(table::WorkArea& area, const R& record) {
  detail::require_layout(area, detail::tag<R>(), "write");
  const Layout<R>& layout = R::layout();
  for (size_t i = 0; i < layout.size(); ++i) {
    std::visit([&](auto member) { area.put(static_cast<int>(i), detail::to_value(record.*member)); },
               layout[i].member);
  }
}

template <class R, class T>
int field_of(T R::*member) {
  const Layout<R>& layout = R::layout();
  for (size_t i = 0; i < layout.size(); ++i) {
    // get_if gives null for entries of another member type, so only pointers of the same type are
    // compared.
    if (const auto* m = std::get_if<T R::*>(&layout[i].member); m && *m == member)
      return static_cast<int>(i);
  }
  // Does not return, which is why no return statement follows.
  detail::no_such_member(layout.empty() ? std::string_view() : layout[0].def.name);
}

// Searches the layout on every call; a loop over many records can call require_checked and
// field_of once beforehand.
template <class R, class T>
T get(table::WorkArea& area, T R::*member) {
  detail::require_layout(area, detail::tag<R>(), "get");
  T out{};
  detail::from_value(area.get(field_of(member)), out);
  return out;
}

// T is deduced from both arguments, so the value must have the member's exact type: a double
// member needs 0.0, not 0.
template <class R, class T>
void put(table::WorkArea& area, T R::*member, const T& value) {
  detail::require_layout(area, detail::tag<R>(), "put");
  area.put(field_of(member), detail::to_value(value));
}

template <class R>
uint32_t append(table::WorkArea& area, const R& record) {
  detail::require_layout(area, detail::tag<R>(), "append");
  const Layout<R>& layout = R::layout();
  std::vector<base::Value> values;
  values.reserve(layout.size());
  // The values are collected in layout order because append_values receives no field names.
  for (const FieldSpec<R>& f : layout)
    std::visit([&](auto member) { values.push_back(detail::to_value(record.*member)); }, f.member);
  return area.append_values(values);
}

}  // namespace data

#endif

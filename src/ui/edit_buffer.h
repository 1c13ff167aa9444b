#ifndef UI_EDIT_BUFFER_H
#define UI_EDIT_BUFFER_H

// An edit buffer of a maintenance screen: the variables named "X" + field name, in the
// order they were made, looked up by name (letter case does not matter, as with the old
// variable names).  References to entries stay valid until clear(), so input fields can be
// bound to them.

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "platform/base/value.h"

namespace ui {

class EditBuffer {
 public:
  struct Entry {
    std::string name;  // as first given
    base::Value value;
  };

  // The entry `name`, made (nil) at the end when missing.
  base::Value& operator[](std::string_view name);
  // Sets (or makes) the entry.
  base::Value& set(std::string_view name, base::Value value);
  // The entry, or nullptr when missing.
  base::Value* find(std::string_view name);
  const base::Value* find(std::string_view name) const;
  // The entry; a missing one is a RuntimeError naming it.
  const base::Value& at(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // In the order made.
  const std::deque<Entry>& entries() const { return entries_; }
  void clear();

 private:
  std::deque<Entry> entries_;
  std::map<std::string, std::size_t> index_;  // upper-cased name -> position
};

}  // namespace ui

#endif

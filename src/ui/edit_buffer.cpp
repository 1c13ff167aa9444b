/*
 * Keeps named values in the order they were made, in a deque, with a map from the upper-cased name
 * to the position there. operator[] and set() add a missing name to both containers and clear()
 * empties both, so a stored position always fits the deque.
 */
#include "ui/edit_buffer.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace ui {

base::Value& EditBuffer::operator[](std::string_view name) {
  if (base::Value* v = find(name)) return *v;
  // The size before the append is the index the new entry gets.
  index_.emplace(base::upper(name), entries_.size());
  return entries_.emplace_back(Entry{std::string(name), base::Value()}).value;
}

base::Value& EditBuffer::set(std::string_view name, base::Value value) {
  base::Value& v = (*this)[name];
  v = std::move(value);
  return v;
}

base::Value* EditBuffer::find(std::string_view name) {
  auto it = index_.find(base::upper(name));
  return it == index_.end() ? nullptr : &entries_[it->second].value;
}

const base::Value* EditBuffer::find(std::string_view name) const {
  auto it = index_.find(base::upper(name));
  return it == index_.end() ? nullptr : &entries_[it->second].value;
}

const base::Value& EditBuffer::at(std::string_view name) const {
  if (const base::Value* v = find(name)) return *v;
  throw base::RuntimeError("BASE", 1003, "Variable no existe", std::string(name));
}

void EditBuffer::clear() {
  entries_.clear();
  index_.clear();
}

}  // namespace ui

/*
 * Delivers key codes to the program from two places, the type-ahead queue first and the key source
 * after it. Both kinds of read go through take(): inkey() returns what it gets, while wait_key()
 * looks the key up among the bindings and may run a handler and read again. The hooks surround
 * just those source reads that may wait.
 */
#include "platform/console/keyboard.h"

#include <algorithm>
#include <cmath>

namespace console {

Keyboard::Keyboard(KeySource& source) : source_(source) {}

void Keyboard::stuff(int code) {
  // 0 is the "no key" answer, so a queued 0 would look like an empty read.
  if (code != key::kNone) queue_.push_back(code);
}

void Keyboard::stuff(std::initializer_list<int> codes) {
  for (int c : codes) stuff(c);
}

void Keyboard::stuff(std::span<const int> codes) {
  for (int c : codes) stuff(c);
}

void Keyboard::stuff_text(std::string_view cp850) {
  for (char c : cp850) stuff(static_cast<unsigned char>(c));
}

void Keyboard::clear() {
  queue_.clear();
  source_.discard_typeahead();
}

int Keyboard::from_source(std::optional<std::chrono::milliseconds> timeout) {
  return source_.read_key(timeout);
}

int Keyboard::take(Wait wait) {
  // A queued key is returned before the hooks are reached, so it does not cause the screen to be
  // presented.
  if (!queue_.empty()) {
    int k = queue_.front();
    queue_.pop_front();
    return k;
  }
  if (!wait.wait_forever && wait.secs <= 0) return from_source(std::chrono::milliseconds(0));
  if (before_wait_) before_wait_();
  int k = key::kNone;
  if (wait.wait_forever) {
    k = from_source(std::nullopt);
  } else {
    // Rounded up so that a tiny wait does not become 0, which means a poll: 0.0004 s gives 1 ms.
    auto ms = static_cast<long long>(std::ceil(wait.secs * 1000.0));
    k = from_source(std::chrono::milliseconds(ms));
  }
  if (after_wait_) after_wait_();
  return k;
}

int Keyboard::next_key() {
  if (queue_.empty()) {
    int k = from_source(std::chrono::milliseconds(0));
    if (k == key::kNone) return k;
    // The peeked key has left the source, so it is parked in the queue; codes stuffed later line
    // up behind it.
    queue_.push_back(k);
  }
  return queue_.front();
}

int Keyboard::inkey(Wait wait) {
  int k = take(wait);
  if (k != key::kNone) last_key_ = k;
  return k;
}

int Keyboard::wait_key(const HotKeyContext& context, Wait wait) {
  for (;;) {
    int k = take(wait);
    if (k == key::kNone) return k;
    // Set before the handler runs, so the handler finds its own key in last_key().
    last_key_ = k;
    auto it = bindings_.find(k);
    if (it == bindings_.end() || !it->second || is_firing(k)) return k;
    // The handler may rebind or unbind keys: run a copy.
    HotKeyHandler handler = it->second;
    HotKeyContext ctx = context;
    ctx.key = k;
    firing_.push_back(k);
    // The destructor removes the key even when the handler throws. Nested handlers end in reverse
    // order, so the last entry is this call's own.
    struct Done {
      std::vector<int>& firing;
      ~Done() { firing.pop_back(); }
    } done{firing_};
    handler(ctx);
  }
}

HotKeyHandler Keyboard::bind(int code, HotKeyHandler handler) {
  // A copy, taken before the entry is overwritten or erased.
  HotKeyHandler previous = binding(code);
  if (handler) {
    bindings_[code] = std::move(handler);
  } else {
    bindings_.erase(code);
  }
  return previous;
}

HotKeyHandler Keyboard::unbind(int code) { return bind(code, nullptr); }

HotKeyHandler Keyboard::binding(int code) const {
  auto it = bindings_.find(code);
  return it == bindings_.end() ? HotKeyHandler{} : it->second;
}

bool Keyboard::is_bound(int code) const { return bindings_.count(code) != 0; }

bool Keyboard::is_firing(int code) const {
  return std::find(firing_.begin(), firing_.end(), code) != firing_.end();
}

}  // namespace console

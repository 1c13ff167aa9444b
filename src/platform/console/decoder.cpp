#include "platform/console/decoder.h"

#include "platform/base/cp850.h"
#include "platform/console/keyboard.h"

namespace console {
namespace {

constexpr unsigned char kEscByte = 0x1B;
// A sequence longer than this is not a key: it is dropped instead of being kept waiting.
constexpr std::size_t kMaxSequence = 32;

// The keys a sequence can name before its modifiers apply.
enum class Base { kNone, kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn, kF, kShiftTab };

struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The modifier parameter m of "CSI 1;m X" carries m-1 as bits: Shift 1, Alt 2, Ctrl 4.
Mods mods_from_param(int m) {
  Mods mods;
  if (m >= 2) {
    int bits = m - 1;
    mods.shift = (bits & 1) != 0;
    mods.alt = (bits & 2) != 0;
    mods.ctrl = (bits & 4) != 0;
  }
  return mods;
}

int apply(Base base, int fn, Mods mods) {
  switch (base) {
    case Base::kUp: return mods.ctrl ? key::kCtrlUp : key::kUp;
    case Base::kDown: return mods.ctrl ? key::kCtrlDown : key::kDown;
    case Base::kRight: return mods.ctrl ? key::kCtrlRight : key::kRight;
    case Base::kLeft: return mods.ctrl ? key::kCtrlLeft : key::kLeft;
    case Base::kHome: return mods.ctrl ? key::kCtrlHome : key::kHome;
    case Base::kEnd: return mods.ctrl ? key::kCtrlEnd : key::kEnd;
    case Base::kIns: return key::kIns;
    case Base::kDel: return key::kDel;
    case Base::kPgUp: return mods.ctrl ? key::kCtrlPgUp : key::kPgUp;
    case Base::kPgDn: return mods.ctrl ? key::kCtrlPgDn : key::kPgDn;
    case Base::kShiftTab: return key::kShiftTab;
    case Base::kF:
      if (fn < 1 || fn > 12) return key::kNone;
      if (fn > 10) return -29 - fn;  // F11 -40, F12 -41
      if (mods.ctrl) return key::ctrl_function_key(fn);
      if (mods.alt) return key::alt_function_key(fn);
      if (mods.shift) return key::shift_function_key(fn);
      return key::function_key(fn);
    case Base::kNone: break;
  }
  return key::kNone;
}

// "CSI n ~" (and urxvt's "n ^" / "n $" / "n @" with Ctrl / Shift / Ctrl-Shift).
int tilde_key(int n, Mods mods) {
  switch (n) {
    case 1: case 7: return apply(Base::kHome, 0, mods);
    case 2: return apply(Base::kIns, 0, mods);
    case 3: return apply(Base::kDel, 0, mods);
    case 4: case 8: return apply(Base::kEnd, 0, mods);
    case 5: return apply(Base::kPgUp, 0, mods);
    case 6: return apply(Base::kPgDn, 0, mods);
    case 11: case 12: case 13: case 14: case 15: return apply(Base::kF, n - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return apply(Base::kF, n - 11, mods);
    case 23: case 24: return apply(Base::kF, n - 12, mods);  // F11, F12
    // urxvt's shifted function keys: Shift-F3 = 25 ... Shift-F10 = 34.
    case 25: case 26: return apply(Base::kF, n - 22, Mods{true, mods.alt, mods.ctrl});
    case 28: case 29: return apply(Base::kF, n - 23, Mods{true, mods.alt, mods.ctrl});
    case 31: case 32: case 33: case 34: return apply(Base::kF, n - 24, Mods{true, mods.alt, mods.ctrl});
    default: return key::kNone;
  }
}

// Final letter of "CSI 1;m X" or "SS3 X".
int letter_key(char final_byte, Mods mods) {
  switch (final_byte) {
    case 'A': return apply(Base::kUp, 0, mods);
    case 'B': return apply(Base::kDown, 0, mods);
    case 'C': return apply(Base::kRight, 0, mods);
    case 'D': return apply(Base::kLeft, 0, mods);
    case 'H': return apply(Base::kHome, 0, mods);
    case 'F': return apply(Base::kEnd, 0, mods);
    case 'P': return apply(Base::kF, 1, mods);
    case 'Q': return apply(Base::kF, 2, mods);
    case 'R': return apply(Base::kF, 3, mods);
    case 'S': return apply(Base::kF, 4, mods);
    case 'Z': return apply(Base::kShiftTab, 0, mods);
    // urxvt: shifted arrows "CSI a..d", Ctrl arrows "SS3 a..d".
    case 'a': return apply(Base::kUp, 0, mods);
    case 'b': return apply(Base::kDown, 0, mods);
    case 'c': return apply(Base::kRight, 0, mods);
    case 'd': return apply(Base::kLeft, 0, mods);
    default: return key::kNone;
  }
}

// The keypad in application mode ("SS3 p" = 0 ... "SS3 M" = Enter).
int keypad_key(char c) {
  if (c >= 'p' && c <= 'y') return '0' + (c - 'p');
  switch (c) {
    case 'M': return key::kEnter;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return key::kNone;
  }
}

struct Params {
  int values[4] = {0, 0, 0, 0};
  int count = 0;
  bool private_marker = false;
};

Params parse_params(std::string_view p) {
  Params out;
  if (!p.empty() && (p[0] == '?' || p[0] == '>' || p[0] == '<' || p[0] == '=')) {
    out.private_marker = true;
    return out;
  }
  int current = 0;
  bool any = false;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      if (current < 10000) current = current * 10 + (c - '0');
      any = true;
    } else {
      if (out.count < 4) out.values[out.count++] = current;
      current = 0;
      any = true;
    }
  }
  if (any && out.count < 4) out.values[out.count++] = current;
  return out;
}

int csi_key(std::string_view params, char final_byte) {
  Params p = parse_params(params);
  if (p.private_marker) return key::kNone;
  Mods mods = mods_from_param(p.count >= 2 ? p.values[1] : 0);
  switch (final_byte) {
    case '~': return tilde_key(p.values[0], mods);
    case '^': mods.ctrl = true; return tilde_key(p.values[0], mods);
    case '$': mods.shift = true; return tilde_key(p.values[0], mods);
    case '@': mods.ctrl = mods.shift = true; return tilde_key(p.values[0], mods);
    default: return letter_key(final_byte, mods);
  }
}

int ss3_key(char modifier_digit, char final_byte) {
  if (int k = keypad_key(final_byte)) return k;
  Mods mods = modifier_digit ? mods_from_param(modifier_digit - '0') : Mods{};
  if (final_byte >= 'a' && final_byte <= 'd') mods.ctrl = true;
  return letter_key(final_byte, mods);
}

// Outcome of looking at an escape sequence at the start of `s` (s[0] == ESC).
struct Seq {
  enum Kind { kIncomplete, kDone, kNotSequence } kind;
  std::size_t length = 0;  // bytes used (kDone)
  int code = 0;            // the key (0 = a sequence that names no key)
};

Seq read_sequence(std::string_view s) {
  if (s.size() < 2) return {Seq::kIncomplete};
  unsigned char intro = static_cast<unsigned char>(s[1]);
  if (intro == 'O') {
    if (s.size() < 3) return {Seq::kIncomplete};
    char c = s[2];
    if (c >= '0' && c <= '9') {
      if (s.size() < 4) return {Seq::kIncomplete};
      return {Seq::kDone, 4, ss3_key(c, s[3])};
    }
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return {Seq::kNotSequence};
    return {Seq::kDone, 3, ss3_key(0, c)};
  }
  if (intro != '[') return {Seq::kNotSequence};
  if (s.size() < 3) return {Seq::kIncomplete};
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (s.size() < 4) return {Seq::kIncomplete};
    char c = s[3];
    return {Seq::kDone, 4, (c >= 'A' && c <= 'E') ? apply(Base::kF, c - 'A' + 1, {}) : 0};
  }
  std::size_t i = 2;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x30 && c <= 0x3F) {  // parameter bytes
      ++i;
      continue;
    }
    if (c == '$' || (c >= 0x40 && c <= 0x7E)) {  // final byte ('$' is urxvt's Shift form)
      return {Seq::kDone, i + 1, csi_key(s.substr(2, i - 2), static_cast<char>(c))};
    }
    if (c >= 0x20 && c <= 0x2F) {  // intermediate bytes
      ++i;
      continue;
    }
    // A control or 8-bit byte cannot be part of the sequence: drop what came so far.
    return {Seq::kDone, i, 0};
  }
  if (s.size() > kMaxSequence) return {Seq::kDone, s.size(), 0};
  return {Seq::kIncomplete};
}

}  // namespace

DecodeResult decode_keys(std::string_view bytes, bool idle) {
  DecodeResult out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == kEscByte) {
      Seq seq = read_sequence(bytes.substr(i));
      if (seq.kind == Seq::kIncomplete) {
        if (!idle) {
          out.rest.assign(bytes.substr(i));
          return out;
        }
        // Nothing more came: a lone ESC is Esc; ESC [ or ESC O is Esc and that character;
        // a longer unfinished sequence is dropped.
        std::size_t left = bytes.size() - i;
        if (left > 2) break;
        out.keys.push_back(key::kEsc);
        ++i;
        continue;
      }
      if (seq.kind == Seq::kNotSequence) {
        out.keys.push_back(key::kEsc);
        ++i;
        continue;
      }
      if (seq.code != key::kNone) out.keys.push_back(seq.code);
      i += seq.length;
      continue;
    }
    if (b == 0x7F) {
      out.keys.push_back(key::kBackspace);
      ++i;
      continue;
    }
    if (b < 0x80) {
      if (b != 0) out.keys.push_back(b);
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t used = base::decode_utf8(bytes.substr(i), cp);
    if (used == 0) {
      if (!idle) {
        out.rest.assign(bytes.substr(i));
        return out;
      }
      out.keys.push_back('?');
      break;
    }
    out.keys.push_back(base::unicode_to_cp850(cp, '?'));
    i += used;
  }
  return out;
}

std::vector<int> KeyDecoder::feed(std::string_view bytes) {
  std::string all = rest_;
  all.append(bytes);
  DecodeResult r = decode_keys(all, false);
  rest_ = std::move(r.rest);
  return r.keys;
}

std::vector<int> KeyDecoder::idle() {
  DecodeResult r = decode_keys(rest_, true);
  rest_.clear();
  return r.keys;
}

}  // namespace console

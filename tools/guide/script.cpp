/*
 * Turns the text of a picture script into a list of pictures, each with a flat list of key codes.
 * `parse_script` goes line by line: `tokens` cuts the line into words, and `append_token` changes
 * each word into codes, asking `key_code` when the word is a name. The last picture in the list is
 * the one being filled, so continuation lines and "@name" copies both add to it. Errors found in
 * the script's words are thrown with the line number, and the pictures read so far are dropped.
 */
#include "script.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/base/cp850.h"
#include "platform/console/keyboard.h"

namespace guide {
namespace {

namespace key = console::key;

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters for UTF-8 text: `std::tolower` is undefined for a negative `char`, which
  // bytes above 0x7F can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Entries must be written in lower case, since `key_code` lowers a name before it looks here.
const std::map<std::string, int, std::less<>>& named_keys() {
  static const std::map<std::string, int, std::less<>> names = {
      {"enter", key::kEnter},     {"esc", key::kEsc},         {"tab", key::kTab},
      {"s-tab", key::kShiftTab},  {"bs", key::kBackspace},    {"ins", key::kIns},
      {"del", key::kDel},         {"home", key::kHome},       {"end", key::kEnd},
      {"pgup", key::kPgUp},       {"pgdn", key::kPgDn},       {"up", key::kUp},
      {"down", key::kDown},       {"left", key::kLeft},       {"right", key::kRight},
      {"space", key::kSpace},     {"c-left", key::kCtrlLeft}, {"c-right", key::kCtrlRight},
      {"c-home", key::kCtrlHome}, {"c-end", key::kCtrlEnd},   {"c-pgup", key::kCtrlPgUp},
      {"c-pgdn", key::kCtrlPgDn}, {"wait", kWaitMark}};
  return names;
}

// F1..F10 with an optional "s-" prefix: 0 when `name` is none of them.
int function_key(std::string_view name) {
  bool shift = false;
  if (name.starts_with("s-")) {
    shift = true;
    name.remove_prefix(2);
  }
  // At least one digit must follow the "f". With "s-f3" the prefix is already gone, "f3" gives n =
  // 3 and the shifted code is returned.
  if (name.size() < 2 || name[0] != 'f') return 0;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 10) return 0;
  return shift ? key::shift_function_key(n) : key::function_key(n);
}

// Capitals and quotes fail here, so a line of keys that lost its leading blank is usually refused
// as a name.
bool valid_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The keys of one token; throws ScriptError when it names none.
void append_token(std::vector<int>& keys, std::string_view token, int line) {
  const auto fail = [line](std::string_view what) {
    throw ScriptError("line " + std::to_string(line) + ": " + std::string(what));
  };
  int times = 1;
  // A count is split off only when digits alone follow the last star: "Enter*3" becomes "Enter"
  // three times. A lone "*" stays a character, and in "4*2" inside quotes the closing quote
  // follows the 2, so the text stays whole.
  if (const auto star = token.rfind('*');
      star != std::string_view::npos && star > 0 && star + 1 < token.size()) {
    const std::string_view count = token.substr(star + 1);
    if (std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      times = std::stoi(std::string(count));
      token = token.substr(0, star);
    }
  }
  std::vector<int> one;
  char32_t cp = 0;
  // Single characters are tried before names, so "F" types the letter and is never looked up as a
  // key.
  if (base::decode_utf8(token, cp) == token.size() && !token.empty()) {
    one.push_back(base::unicode_to_cp850(cp));
  } else if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
    // Going through `unsigned char` keeps codes above 127 positive: "ñ" is 0xA4, not a negative
    // number.
    for (char c : base::utf8_to_cp850(token.substr(1, token.size() - 2)))
      one.push_back(static_cast<unsigned char>(c));
  } else if (int code = key_code(token); code != 0) {
    one.push_back(code);
  } else {
    fail("unknown key \"" + std::string(token) + "\"");
  }
  // The whole unit repeats, so "ab"*2 in the script types a, b, a, b; a count of 0 types nothing.
  for (int i = 0; i < times; ++i) keys.insert(keys.end(), one.begin(), one.end());
}

// Splits a line into tokens: blanks separate, "..." keeps blanks, "#" after a blank ends it.
std::vector<std::string> tokens(std::string_view line, int number) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // Tested only where a word starts, so a "#" inside a word, quoted or not, is part of it.
    if (line[i] == '#') break;
    std::size_t j = i;
    bool quoted = false;
    // Quotes may open anywhere in a word and stay in it: "TOR 1"*2 is one word, and `append_token`
    // still sees that it is text.
    while (j < line.size() && (quoted || (line[j] != ' ' && line[j] != '\t'))) {
      if (line[j] == '"') quoted = !quoted;
      ++j;
    }
    if (quoted) throw ScriptError("line " + std::to_string(number) + ": a quote is not closed");
    out.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

int key_code(std::string_view name) {
  const std::string n = lower(name);
  if (const auto it = named_keys().find(n); it != named_keys().end()) return it->second;
  if (int f = function_key(n); f != 0) return f;
  // The length test keeps this to one letter: "C-W" is lowered to "c-w" and gives `ctrl('w')`,
  // while "c-up" falls through to 0.
  if (n.size() == 3 && n.starts_with("c-") && n[2] >= 'a' && n[2] <= 'z') return key::ctrl(n[2]);
  return 0;
}

std::vector<Picture> parse_script(std::string_view text) {
  std::vector<Picture> pictures;
  std::set<std::string, std::less<>> names;
  int number = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may have no newline. Without this case `nl + 1` would wrap to 0 and the same
    // line would be read for ever.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    // `tokens` does not treat a carriage return as a blank, so it would otherwise stick to the
    // last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool continued = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    std::vector<std::string> words = tokens(line, number);
    // Comes before the checks below, so blank lines and indented comments are allowed even ahead
    // of the first picture.
    if (words.empty()) continue;
    std::size_t first = 0;
    if (!continued) {
      if (!valid_name(words[0]))
        throw ScriptError("line " + std::to_string(number) + ": \"" + words[0] +
                          "\" is not a picture name (a-z, 0-9, -)");
      if (!names.insert(words[0]).second)
        throw ScriptError("line " + std::to_string(number) + ": picture \"" + words[0] +
                          "\" is named twice");
      pictures.push_back(Picture{words[0], {}, number});
      first = 1;
    } else if (pictures.empty()) {
      throw ScriptError("line " + std::to_string(number) + ": keys before the first picture");
    }
    for (std::size_t i = first; i < words.size(); ++i) {
      // "@name": the keys of an earlier picture (its own, and those it takes in turn).
      if (words[i].size() > 1 && words[i][0] == '@') {
        const std::string_view earlier = std::string_view(words[i]).substr(1);
        // The search stops short of the last picture, the one being filled, so a picture cannot
        // take its own keys.
        const auto it = std::find_if(pictures.begin(), pictures.end() - 1,
                                     [&](const Picture& p) { return p.name == earlier; });
        if (it == pictures.end() - 1)
          throw ScriptError("line " + std::to_string(number) + ": no earlier picture \"" +
                            std::string(earlier) + "\"");
        // The earlier picture's keys are already expanded, so one copy covers a whole chain of
        // "@name" references.
        std::vector<int>& keys = pictures.back().keys;
        const std::vector<int> taken = it->keys;
        keys.insert(keys.end(), taken.begin(), taken.end());
        continue;
      }
      append_token(pictures.back().keys, words[i], number);
    }
  }
  return pictures;
}

}  // namespace guide

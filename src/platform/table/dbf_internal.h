#ifndef PLATFORM_TABLE_DBF_INTERNAL_H
#define PLATFORM_TABLE_DBF_INTERNAL_H

// What the parts of the table file engine share: the header constants, little-endian
// integers, the errors, field checks and file names.  Internal to platform/table.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/table/dbf.h"

namespace table::dbf_detail {

namespace fs = std::filesystem;

constexpr uint32_t kDescriptorSize = 32;
constexpr char kHeaderEnd = 0x0D;
constexpr char kFileEnd = 0x1A;
constexpr size_t kGrowMin = size_t{64} << 10;  // small tables stay small while open
// The deleted-record count and the stamp it goes with (the file's modification time), in
// reserved header bytes: count (kUnknownDeleted when not known), seconds (low 32 bits),
// nanoseconds.
constexpr size_t kStampAt = 16;
constexpr size_t kStampSize = 12;
constexpr uint32_t kUnknownDeleted = UINT32_MAX;

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

inline uint32_t get_u32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 |
         static_cast<uint32_t>(u[2]) << 16 | static_cast<uint32_t>(u[3]) << 24;
}
inline uint32_t get_u16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8;
}
inline void put_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
inline void put_u16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
}

// `what` is CP850 text.
[[noreturn]] inline void os_fail(int subcode, const std::string& what, const fs::path& p, int err) {
  throw base::OpenError("TABLA", subcode, what + ": " + std::strerror(err), "table", p.string(),
                        err);
}

[[noreturn]] inline void corrupt(const std::string& what, const fs::path& p) {
  using namespace base::literals;
  throw base::CorruptFileError("TABLA", 1012, "Tabla dañada: "_cp + what, "table", p.string());
}

[[noreturn]] inline void bad_definition(const std::string& what, std::string_view name) {
  using namespace base::literals;
  throw base::RuntimeError("TABLA", 1021, "Lista de campos no válida: "_cp + what, "create",
                           std::string(name));
}

inline bool valid_field_name(std::string_view n) {
  if (n.empty() || n.size() > 10) return false;
  const auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(n[0])) return false;
  return std::all_of(n.begin(), n.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// Checks one field definition, fixing the widths of D, L and M; empty when valid.
inline std::string check_field(FieldDef& f) {
  using namespace base::literals;
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > 254 || f.decimals != 0) return "anchura del campo de texto " + f.name;
      return {};
    case 'N':
    case 'F':
      if (f.width < 1 || f.width > 20 || f.decimals < 0 || f.decimals > 15 ||
          (f.decimals > 0 && f.decimals > f.width - 2))
        return "anchura o decimales del campo numérico "_cp + f.name;
      return {};
    case 'D':
    case 'L':
    case 'M': {
      const int fixed = f.type == 'D' ? 8 : f.type == 'L' ? 1 : 10;
      if (f.width == 0) f.width = fixed;
      if (f.width != fixed || f.decimals != 0) return "anchura del campo " + f.name;
      return {};
    }
    default:
      return "tipo del campo " + f.name;
  }
}

// The name with ".DBF" added when it has no extension of its own.
inline std::string with_extension(std::string_view name, std::string_view ext_upper) {
  const size_t slash = name.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.find('.') != std::string_view::npos) return std::string(name);
  // A new name keeps its own case: "dtemp" -> "dtemp.dbf", "CLIENTES" -> "CLIENTES.DBF".
  const bool lower = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                     std::none_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string out(name);
  out += '.';
  for (char c : ext_upper) out += lower ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// The file in `dir` named `file` in any letter case: the exact name first, otherwise the first
// match in name order.  Empty when none.
inline fs::path find_case_insensitive(const fs::path& dir, const fs::path& file) {
  const fs::path parent = file.has_parent_path() ? dir / file.parent_path() : dir;
  const std::string leaf = file.filename().string();
  std::error_code ec;
  if (fs::is_regular_file(parent / leaf, ec)) return parent / leaf;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (iequal(it->path().filename().string(), leaf) && it->is_regular_file(ec)) found.push_back(it->path());
  }
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());
  return found.front();
}

// The memo file that belongs to `table`: same base name, extension ".DBT" in the letter case
// of the table's own extension.
inline fs::path memo_name(const fs::path& table) {
  const std::string ext = table.extension().string();
  const bool lower = std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  fs::path p = table;
  p.replace_extension(lower ? ".dbt" : ".DBT");
  return p;
}

inline void today_ymd(char* p) {
  const std::time_t t = std::time(nullptr);
  std::tm tm {};
  localtime_r(&t, &tm);
  p[0] = static_cast<char>(tm.tm_year);  // years since 1900, as dBASE III
  p[1] = static_cast<char>(tm.tm_mon + 1);
  p[2] = static_cast<char>(tm.tm_mday);
}

// A number as the field stores it: STR(x, width, decimals) of the expressions, which rounds half
// away from zero on the decimal form of the value and gives asterisks when it does not fit.
inline void format_number(double x, int width, int decimals, char* out) {
  base::str_into(x, width, decimals, out);
}

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// A stored number: VAL of the field's text (blanks, asterisks and other text read as 0).
// Up to 15 digits (every field of the catalogue) the value is the digits as an integer divided
// by a power of ten, both exact doubles, and the division rounds correctly: the double nearest
// the decimal, which is what VAL gives; longer numbers go through VAL itself.
inline double parse_number(std::string_view s) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  uint64_t m = 0;
  int decimals = 0;
  bool point = false, digits = false;
  for (; i < n; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (m >= 100000000000000ULL) return base::val(s);  // a 16th digit: VAL's own way
      m = m * 10 + static_cast<uint64_t>(c - '0');
      if (point && ++decimals > 22) return base::val(s);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits || m == 0) return 0.0;
  const double v = static_cast<double>(m) / kPow10[decimals];
  return negative ? -v : v;
}

}  // namespace table::dbf_detail

#endif

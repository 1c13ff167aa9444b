#ifndef MASTERS_TEST_SUPPORT_H
#define MASTERS_TEST_SUPPORT_H

// For the tests of the master-file screens: a delivered data directory of its own with the
// working tables made from their templates, seeded with records and opened as at start-up;
// a headless console that keeps the screen of every wait for a key and can deliver a key
// to the n-th look into the type-ahead (to stop a batch operation half way).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue.h"
#include "data/delivered.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/base/test_support.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "ui/session.h"
#include "ui/test_support.h"

namespace masters::testing {

class ScreenBackend : public console::HeadlessBackend {
 public:
  ScreenBackend() { keep_shots(); }
  int read_key(std::optional<std::chrono::milliseconds> timeout) override {
    if (timeout && timeout->count() == 0 && late_key != 0 && ++polls == late_after) {
      const int k = late_key;
      late_key = 0;
      return k;
    }
    return HeadlessBackend::read_key(timeout);
  }
  // `key` is what the `after`-th look into the empty type-ahead finds.
  void key_on_poll(int key, int after) {
    late_key = key;
    late_after = after;
    polls = 0;
  }
  int late_key = 0;
  int late_after = 0;
  int polls = 0;
};

// A field of a record, named by its member (&data::ClientesRecord::CUENTA).
struct Field {
  template <class R, class T>
  Field(T R::*member) : name(data::field_name(member)) {}  // NOLINT: a member names it
  std::string name;
};
// One record to seed: field -> value (texts in UTF-8).
using Row = std::vector<std::pair<Field, base::Value>>;

class MastersTest : public ::testing::Test {
 protected:
  MastersTest() : dir_(tmp_.path()), con_(term_), s_(con_, dir_) {
    s_.kit.wipe_pause = [](int) {};
    s_.g.S_MAXNIVEL = 7;
    s_.g.S_GRPCLIE = "43      ";
    s_.g.S_GRPPROV = "40      ";
    s_.g.S_NOMEMP = "ALMACENES PRUEBA";
    data::write_data_directory(dir_, false);
    data::ACTUALIZA(s_);
  }
  ~MastersTest() override {
    s_.tables().close_all();
    ui::testing::expect_cp850_screens(term_);
  }

  // Appends rows to the table of base name `base` (closed), then opens every working table.
  void seed(std::string_view base, const std::vector<Row>& rows) {
    auto t = table::DbfFile::open(dir_, std::string(base) + ".dbf");
    for (const Row& row : rows) {
      const uint32_t r = t->append_blank();
      for (const auto& [field, v] : row) {
        const int f = t->field_index(field.name);
        if (f < 0) throw std::logic_error("no field " + field.name);
        t->put(r, f, v.is_text() ? base::Value(base::utf8_to_cp850(v.text())) : v);
      }
    }
    t->close();
  }
  void open_all() { data::ABR_TODO(s_); }

  table::WorkArea& area(int n) { return *s_.tables().area(n); }
  // The text of field `member` of record `rec` of area `n`, right-trimmed, as UTF-8.
  template <class R>
  std::string text(int n, uint32_t rec, std::string R::*member) {
    table::WorkArea& a = area(n);
    table::AreaGuard keep(s_.tables(), a);
    a.go_to(rec);
    return base::cp850_to_utf8(base::rtrim(data::get(a, member)));
  }
  template <class R>
  double number(int n, uint32_t rec, double R::*member) {
    table::WorkArea& a = area(n);
    table::AreaGuard keep(s_.tables(), a);
    a.go_to(rec);
    return data::get(a, member);
  }
  bool deleted(int n, uint32_t rec) { return area(n).table().deleted(rec); }

  // The screen at the n-th wait for a key (-1 the last).
  const console::Screen& shot(int n) const { return term_.shot(n); }
  std::string seen(int n, int row, int col, int len) const {
    return base::cp850_glyphs_to_utf8(shot(n).text_at(row, col, len));
  }
  // True when some wait for a key showed `utf8` on `row`.
  bool ever_seen(int row, std::string_view utf8) const { return term_.ever_seen(row, utf8); }
  // How many waits for a key showed `utf8` on `row`.
  int times_seen(int row, std::string_view utf8) const { return term_.times_seen(row, utf8); }
  bool ever_seen_anywhere(std::string_view utf8) const { return term_.ever_seen(-1, utf8); }
  static console::Attr pair(std::string_view text) { return *console::parse_color_pair(text); }

  // Types keys: ints as key codes, texts as UTF-8 characters.
  void type(std::string_view utf8) { term_.text(utf8); }
  void keys(std::initializer_list<int> codes) { term_.keys(codes); }

  base::testing::TempDir tmp_{"velmora_masters"};
  std::filesystem::path dir_;
  ScreenBackend term_;
  console::Console con_;
  ui::Session s_;
};

}  // namespace masters::testing

#endif

#ifndef UI_BROWSER_TEST_SUPPORT_H
#define UI_BROWSER_TEST_SUPPORT_H

// The fixture of the record-browser and look-up tests: a Session over its own temporary data
// directory on the headless console, small tables made there, and every screen the user saw
// at a key wait, in order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/test_support.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "ui/session.h"

namespace ui::testing {

// The headless back end that keeps a copy of the screen of every wait for a key.
struct RecordingBackend : console::HeadlessBackend {
  RecordingBackend() { keep_shots(); }
};

struct IndexSpec {
  std::string file;
  std::string key;
};

class BrowseTest : public ::testing::Test {
 protected:
  BrowseTest() : dir_(tmp_.path()), con_(term_), s_(con_, dir_) { s_.g.S_MAXNIVEL = 6; }
  ~BrowseTest() override { s_.tables().close_all(); }

  // Makes the table `file` with `fields` and the rows (texts given in UTF-8, one per field
  // from the first), opens it in `area` with the index files built on their keys (the first
  // controls) and leaves it at its first record, selected.
  table::WorkArea& make_table(int area, std::string_view file,
                              const std::vector<table::FieldDef>& fields,
                              const std::vector<std::vector<std::string>>& rows,
                              const std::vector<IndexSpec>& indexes = {}) {
    {
      auto dbf = table::DbfFile::create(dir_, file, fields);
      for (const auto& row : rows) {
        const uint32_t r = dbf->append_blank();
        for (size_t f = 0; f < row.size(); ++f)
          dbf->put(r, static_cast<int>(f), base::Value(base::utf8_to_cp850(row[f])));
      }
      dbf->close();
    }
    table::WorkArea& a = s_.tables().use(area, file);
    for (const IndexSpec& i : indexes) a.create_index(i.file, i.key);
    if (!indexes.empty()) a.set_order(1);
    a.go_top();
    return a;
  }

  // The screen at the n-th wait for a key (0 = the first; -1 = the last).
  const console::Screen& shot(int n) const { return term_.shot(n); }
  // UTF-8 glyphs of `len` cells at the n-th wait.
  std::string seen(int n, int row, int col, int len) const {
    return base::cp850_glyphs_to_utf8(shot(n).text_at(row, col, len));
  }
  console::Attr seen_attr(int n, int row, int col) const { return shot(n).cell(row, col).attr; }
  static console::Attr pair(std::string_view text) { return *console::parse_color_pair(text); }

  // What waits in the type-ahead, as UTF-8.
  std::string typed_ahead() {
    std::string cp;
    for (int c : s_.keyboard().queued()) cp += static_cast<char>(c);
    return base::cp850_to_utf8(cp);
  }
  // The keyboard as a field left with F1 leaves it: last key Enter, code 1 waiting.
  void press_f1_in_field() {
    s_.keyboard().set_last_key(console::key::kEnter);
    s_.keyboard().stuff(1);
  }
  // The text of field `name` of the current record, right-trimmed, as UTF-8.
  std::string field(std::string_view name) {
    std::string t = s_.tables().current().get(name).text_or_empty();
    t.erase(t.find_last_not_of(' ') + 1);
    return base::cp850_to_utf8(t);
  }

  base::testing::TempDir tmp_{"velmora_browse"};
  std::filesystem::path dir_;
  RecordingBackend term_;
  console::Console con_;
  Session s_;
};

}  // namespace ui::testing

#endif

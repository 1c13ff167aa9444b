#include "masters/lookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "ui/browser_test_support.h"
#include "ui/form_reader.h"
#include "ui/keys.h"

namespace masters {
namespace {

namespace key = console::key;
using Rows = std::vector<std::vector<std::string>>;

// The selected area of the screen that owns the field: it must be current again afterwards.
constexpr int kScreenArea = 34;

class LookupTest : public ui::testing::BrowseTest {
 protected:
  void SetUp() override {
    open_master("clientes", {{"43000100", "NOMBRE UNO"},
                             {"43000200", "NOMBRE DOS"},
                             {"40000100", "PROVEEDOR UNO"}});
    open_master("artic", {{"TOR-10", "Tornillo de diez"},
                          {"ARA-5", "Arandela de cinco"},
                          {"TUE-10", "Tuerca de diez"}});
    s_.tables().select_number(kScreenArea);
  }

  // A master table with the catalogue's fields and index files, in its work area.
  void open_master(std::string_view base, const Rows& rows) {
    const data::TableDef& def = *data::find_table(base);
    std::vector<ui::testing::IndexSpec> indexes;
    for (const data::IndexDef& i : def.indexes)
      indexes.push_back({std::string(i.file), std::string(i.key)});
    make_table(def.area, def.file, def.fields, rows, indexes);
    // As the open routines do, the table is checked against its record.
    table::WorkArea& a = *s_.tables().area(def.area);
    if (base == "clientes") {
      data::check_layout<data::ClientesRecord>(a);
    } else {
      data::check_layout<data::ArticRecord>(a);
    }
  }

  // Runs one form with the field XCODE (`initial`) validated by `validation`, with F1 and
  // F10 defined as in the data-entry screens; returns the field's value.
  std::string read_field(std::string initial, const ui::Validation& validation) {
    base::Value value{base::utf8_to_cp850(initial)};
    ui::FUNCION(s_, {1, 10});
    ui::GET(s_, 5, 20, value, "XCODE", "@!", validation);
    ui::READ(s_);
    ui::FUNCION(s_);
    return base::cp850_to_utf8(value.text());
  }
  ui::Validation account_field() {
    return [this](const base::Value& v, bool) { return VENTIDAD(s_, v.text_or_empty()); };
  }

  // The two lines of the validation error box at the last wait.
  std::string box_line(int n) {
    std::string t = seen(-1, 5 + n, 10, 60);
    return t.erase(t.find_last_not_of(' ') + 1);
  }
};

TEST_F(LookupTest, F1TypesTheChosenAccountIntoTheField) {
  term_.keys({key::kF1, key::kDown, key::kDown, key::kEnter});
  EXPECT_EQ(read_field("      ", account_field()), "430002");
  // Wait 0 is the form's; the browse follows.
  EXPECT_EQ(seen(1, 2, 17, 38), "     CODIGO      NOMBRE DE LA ENTIDAD ");
  EXPECT_EQ(seen(1, 5, 17, 16), "400001 PROVEEDOR");  // in code order
  EXPECT_EQ(typed_ahead(), "");
  EXPECT_EQ(s_.tables().selected(), kScreenArea);
}

TEST_F(LookupTest, EscInTheAccountBrowseLeavesTheFieldAsItWas) {
  term_.keys({key::kF1, key::kEsc, key::kEnter});
  EXPECT_EQ(read_field("430002", account_field()), "430002");
  EXPECT_EQ(seen(1, 1, 15, 1), "╔");  // the browse was shown
  EXPECT_EQ(s_.tables().selected(), kScreenArea);
}

TEST_F(LookupTest, F1CanTypeTheAccountName) {
  press_f1_in_field();
  term_.keys({key::kDown, key::kEnter});
  EXPECT_FALSE(VENTIDAD(s_, "", EntityCheck().typing(Typed::kName)));
  EXPECT_EQ(typed_ahead(), "NOMBRE UNO" + std::string(25, ' '));
  EXPECT_EQ(s_.tables().selected(), kScreenArea);
}

TEST_F(LookupTest, AccountChecks) {
  struct Case {
    const char* name;
    const char* code;
    EntityCheck options;
    bool accepted;
    std::vector<std::string> box;  // the lines of the error box (none: no box)
  };
  const std::vector<Case> cases = {
      {"check off takes a blank", "      ", EntityCheck().unchecked(), true, {}},
      {"check off takes anything", "ZZZ", EntityCheck().unchecked(), true, {}},
      {"blank refused", "      ", EntityCheck(), false, {"La cuenta no puede estar en blanco"}},
      {"blank allowed", "      ", EntityCheck().blank_allowed(), true, {}},
      {"supplier in a customer field",
       "400001",
       EntityCheck().in_group("430"),
       false,
       {"El grupo de la cuenta no es correcto.", "Debe pertenecer al grupo: 430"}},
      {"customer of the group", "430001", EntityCheck().in_group("430"), true, {}},
      {"missing account",
       "430009",
       EntityCheck(),
       false,
       {"El código de entidad no existe.", "Pulse <F1> para ver la lista."}},
      {"existing account", "430002", EntityCheck(), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    term_.shots().clear();
    if (!c.box.empty()) term_.key(key::kEsc);  // closes the box
    EXPECT_EQ(VENTIDAD(s_, c.code, c.options), c.accepted);
    EXPECT_EQ(term_.shots().size(), c.box.empty() ? 0u : 1u);
    for (size_t i = 0; i < c.box.size(); ++i)
      EXPECT_EQ(box_line(static_cast<int>(i)), c.box[i]);
    EXPECT_EQ(s_.tables().selected(), kScreenArea);
    EXPECT_EQ(term_.keys_left(), 0u);
  }
}

TEST_F(LookupTest, TheAccountNameIsShownInEntry5) {
  for (const bool colour : {true, false}) {
    s_.g.S_COLOR = colour;
    EXPECT_TRUE(VENTIDAD(s_, "430002", EntityCheck().name_at(8, 30)));
    EXPECT_EQ(term_.text_at(8, 30, 10), "NOMBRE DOS");
    EXPECT_EQ(term_.attr_at(8, 30), pair(colour ? "R/W" : "N/W"));
  }
  // A blank code accepted shows the blank name of end of file.
  EXPECT_TRUE(VENTIDAD(s_, "      ", EntityCheck().name_at(8, 30).blank_allowed()));
  EXPECT_EQ(term_.text_at(8, 30, 10), std::string(10, ' '));
}

TEST_F(LookupTest, F1InAnArticleFieldByReference) {
  press_f1_in_field();
  term_.keys({key::kEnter});
  EXPECT_FALSE(VARTIC(s_, "", true, 1));
  // Widths 15 + 40: the window is 60 wide, from column 10.
  EXPECT_EQ(seen(0, 2, 12, 34), "Nº REFERENCIA          DESCRIPCION");
  EXPECT_EQ(typed_ahead(), "ARA-5" + std::string(10, ' '));  // the first reference
  EXPECT_EQ(s_.tables().selected(), kScreenArea);
}

TEST_F(LookupTest, F1InAnArticleFieldByDescription) {
  // One column of 40: the window is 50 wide; type-ahead on the upper-case description order.
  press_f1_in_field();
  term_.text("tue");
  term_.key(key::kEnter);
  EXPECT_FALSE(VARTIC(s_, "", false, 2));
  EXPECT_EQ(seen(0, 2, 17, 16), "     DESCRIPCION");
  EXPECT_EQ(seen(0, 1, 64, 1), "╗");
  EXPECT_EQ(typed_ahead(), "Tuerca de diez" + std::string(26, ' '));
  EXPECT_EQ(s_.tables().selected(), kScreenArea);
}

TEST_F(LookupTest, ArticleChecks) {
  EXPECT_TRUE(VARTIC(s_, "NADA", false, 1));
  EXPECT_TRUE(VARTIC(s_, "TUE-10", true, 1));
  EXPECT_TRUE(VARTIC(s_, "TORNILLO", true, 2));
  EXPECT_EQ(term_.shots().size(), 0u);
  term_.key(key::kEsc);
  EXPECT_FALSE(VARTIC(s_, "TUE-99", true, 1));
  EXPECT_EQ(box_line(0), "Código de artículo no válido.");
  EXPECT_EQ(s_.tables().selected(), kScreenArea);
}

}  // namespace
}  // namespace masters

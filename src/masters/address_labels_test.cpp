// The address labels: rows of labels against a golden file, a full row and a row with one
// label, the width of 30 and the 18 blanks before the code, the items, Esc, the settings file
// (missing, damaged, written whole) and the form from F8.

#include "masters/address_labels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "masters/listing_test_support.h"
#include "platform/base/errors.h"
#include "platform/console/keyboard.h"
#include "platform/os/os.h"

namespace masters {
namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using data::ClientesRecord;

ClientesRecord entity(const char* cuenta, const char* nombre, const char* rasocial,
                      const char* direc, const char* codpost, const char* municipio,
                      const char* provin) {
  ClientesRecord c;
  c.CUENTA = cuenta;
  c.NOMBRE = nombre;
  c.RASOCIAL = rasocial;
  c.DIREC = direc;
  c.CODPOST = codpost;
  c.MUNICIPIO = municipio;
  c.PROVIN = provin;
  return c;
}

class AddressLabels : public testing::ListingsTest {
 protected:
  AddressLabels() {
    s().g.S_NOMEMP = "ALMACENES PRUEBA";
    add(entity("4300001", "FERRETERIA NUNEZ", "Ferreteria Nunez e Hijos, S.L.",
               "  Calle del Carmen, 12", "28801", "ALCALA DE HENARES", "MADRID"));
    add(entity("4300002", "BRICOLAJE LA MANCHA", "Bricolaje La Mancha, S.L.", "Calle Toledo, 8",
               "", "CIUDAD REAL", "CIUDAD REAL"));
    add(entity("4300003", "HIJOS DE RAMON GARCIA", "Hijos de Ramon Garcia, S.C.",
               "Plaza Mayor, 3", "40001", "SEGOVIA", "SEGOVIA"));
    add(entity("4300009", "FUERA DEL RANGO", "", "", "", "", ""));
  }
  LabelState state(int width = 40, int across = 2, int height = 8) {
    LabelState st;
    st.P_VAL1 = "4300001";
    st.P_VAL2 = "4300003";
    st.ETI_ANCH = static_cast<double>(width);
    st.ETI_COLS = static_cast<double>(across);
    st.ETI_LINS = static_cast<double>(height);
    return st;
  }
  std::string print(LabelState& st) {
    return testing::printer_job(s(), [&] { printed_ = ETIIMPR(s(), st); });
  }
  // The print lines (line ends removed), control strings and all.
  static std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : out) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
    lines.push_back(line);
    return lines;
  }
  fs::path settings_file() const { return dir_ / "eticli.mem"; }
  long printed_ = 0;
};

// Three entities two across: one full row and one row with a single label; each row is the
// height of a label, and the last one ends on the row after it without a form feed.
TEST_F(AddressLabels, ThreeEntitiesTwoAcross) {
  LabelState st = state();
  const std::string out = print(st);
  EXPECT_EQ(printed_, 3);
  testing::expect_golden("src/masters", "labels_two_across.prn", out);
  const auto lines = lines_of(out);
  ASSERT_EQ(lines.size(), 17u);  // 8 + 8 lines, then the end of the job
  // Compressed print before each row, the code right-aligned on the first line.
  const auto code = [](const char* cuenta) {
    return base::padr(std::string(28, ' ') + cuenta, 38) + "  ";
  };
  EXPECT_EQ(lines[0], "\x12\x0f" + code("4300001") + code("4300002"));
  EXPECT_EQ(lines[8], "\x0f" + code("4300003"));
  EXPECT_EQ(lines[16], "\x12");
  EXPECT_EQ(lines[3], base::padr("Calle del Carmen, 12", 38) + "  " +
                          base::padr("Calle Toledo, 8", 38) + "  ");
  EXPECT_EQ(lines[4], base::padr("28801-ALCALA DE HENARES", 38) + "  " +
                          base::padr("CIUDAD REAL", 38) + "  ");
  EXPECT_EQ(lines[6], std::string(80, ' '));  // the two blank items
  EXPECT_EQ(out.find('\f'), std::string::npos);
}

TEST_F(AddressLabels, WidthOfThirtyLeavesEighteenBlanksBeforeTheCode) {
  LabelState st = state(30, 1, 5);
  st.P_COMPRI = "N";
  st.P_MARGEN = 3.0;
  const auto lines = lines_of(print(st));
  EXPECT_EQ(printed_, 3);
  // Three labels of five lines each, one across, three blanks of margin.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "\x12   " + std::string(18, ' ') + "4300001" + std::string(5, ' '));
  EXPECT_EQ(lines[5], "   " + std::string(18, ' ') + "4300002" + std::string(5, ' '));
  EXPECT_EQ(lines[1], "   " + base::padr("Ferreteria Nunez e Hijos, S.L.", 28).substr(0, 28) + "  ");
  // A height of 5: the fifth item is the last printed (the province is not).
  EXPECT_EQ(lines[4], "   " + base::padr("28801-ALCALA DE HENARES", 28) + "  ");
}

TEST_F(AddressLabels, Items) {
  LabelState st = state(30);
  const ClientesRecord c = entity("4300001", "FERRETERIA NUNEZ", "RAZON", "  Calle del Carmen  ",
                                  " 28801", "ALCALA", "MADRID");
  ClientesRecord no_postcode = c;
  no_postcode.CODPOST = "     ";
  no_postcode.CONTACTO = "Sr. Nunez";
  struct Case {
    const char* item;
    const ClientesRecord& record;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"CUENTA      ", c, std::string(18, ' ') + "4300001"},
      {"NOMBRE      ", c, "FERRETERIA NUNEZ"},
      {"RASOCIAL    ", c, "RAZON"},
      {"CONTACTO    ", no_postcode, "Sr. Nunez"},
      {"DIRECCION   ", c, "Calle del Carmen"},
      {"CP-MUNICIPIO", c, "28801-ALCALA"},
      {"CP-MUNICIPIO", no_postcode, "ALCALA"},
      {"PROVINCIA   ", c, "MADRID"},
      {"            ", c, ""},
      {"OTRO        ", c, ""},
  };
  for (const Case& k : cases)
    EXPECT_EQ(base::rtrim(ETIEXPR(st, k.item, k.record)), k.value) << k.item;
}

// Esc after the second label: its row is printed, nothing more.
TEST_F(AddressLabels, EscStopsAfterTheRowUnderWay) {
  LabelState st = state(40, 4);
  type("x");
  keys({key::kEsc});
  const auto lines = lines_of(print(st));
  EXPECT_EQ(printed_, 1);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_NE(lines[0].find("4300001"), std::string::npos);
  EXPECT_EQ(lines[0].find("4300002"), std::string::npos);
  EXPECT_EQ(s().tables().area(data::kAreaClientes)->recno(), 2u);  // the last entity read
}

TEST_F(AddressLabels, NothingWhenTheRangeHoldsNoEntity) {
  LabelState st = state();
  st.P_VAL1 = "4300004";
  st.P_VAL2 = "4300008";
  EXPECT_EQ(print(st), "\x12\x12");  // the printer's start and end strings alone
  EXPECT_EQ(printed_, 0);
}

TEST_F(AddressLabels, SettingsFileMissingOrDamagedGivesTheDefaults) {
  const LabelSettings defaults;
  EXPECT_EQ(read_label_settings(dir_), defaults);
  for (const char* text : {"", "basura\x01\x02", "ETI_C=S\nETI_M=0\nETI_COLS=9\nETI_LINS=8\nETI_ANCH=40\n",
                           "ETI_C=X\nETI_M=0\nETI_COLS=2\nETI_LINS=8\nETI_ANCH=40\n",
                           "ETI_C=N\nETI_M=1\nETI_COLS=3\nETI_LINS=6\n",
                           "ETI_C=N\nETI_M=1\nETI_COLS=3\nETI_LINS=6\nETI_ANCH=4x\n"}) {
    os::write_text_file(settings_file(), text);
    EXPECT_EQ(read_label_settings(dir_), defaults) << text;
  }
  fs::remove(settings_file());
  fs::create_directory(settings_file());  // not even a file
  EXPECT_EQ(read_label_settings(dir_), defaults);
}

TEST_F(AddressLabels, SettingsWrittenAndReadBack) {
  const LabelSettings saved{"N", 3, 4, 10, 30};
  write_label_settings(dir_, saved);
  EXPECT_EQ(read_label_settings(dir_), saved);
  EXPECT_EQ(testing::file_bytes(settings_file()),
            "ETI_C=N\nETI_M=3\nETI_COLS=4\nETI_LINS=10\nETI_ANCH=30\n");
  // Only the file itself is left: no scratch file.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    files += e.path().filename().string().rfind("eticli.mem", 0) == 0;
  EXPECT_EQ(files, 1);
  // An old file of another letter case is the one rewritten.
  fs::rename(settings_file(), dir_ / "ETICLI.MEM");
  write_label_settings(dir_, LabelSettings{});
  EXPECT_EQ(read_label_settings(dir_), LabelSettings{});
  EXPECT_FALSE(fs::exists(settings_file()));
}

// A scratch file that cannot be made: a WriteError naming the file, the old file as it was.
TEST_F(AddressLabels, SettingsThatCannotBeWrittenLeaveTheOldFile) {
  const LabelSettings old{"N", 1, 1, 5, 50};
  write_label_settings(dir_, old);
  fs::path scratch = settings_file();
  scratch += ".~" + std::to_string(::getpid());
  fs::create_directory(scratch);
  try {
    write_label_settings(dir_, LabelSettings{});
    ADD_FAILURE() << "no error";
  } catch (const base::OpenError& e) {
    EXPECT_EQ(e.filename(), settings_file().string());
    EXPECT_NE(e.os_code(), 0);
  }
  fs::remove(scratch);
  EXPECT_EQ(read_label_settings(dir_), old);
}

// F8: the settings of the file in the form, the range on the entity shown, a height refused
// and typed again, the labels to the printer, the settings saved; Esc back.
TEST_F(AddressLabels, FromTheCustomerScreen) {
  write_label_settings(dir_, LabelSettings{"N", 2, 1, 6, 35});
  testing::define_printer(s(), 60);
  table::WorkArea& c = *s().tables().area(data::kAreaClientes);
  s().tables().select(data::kAreaClientes);
  c.set_order(1);
  c.go_to(2);  // 4300002 on the screen
  keys({key::kEnter});  // from: as shown
  type("4300003");
  type("S");            // compressed
  type("3");            // height refused: 5 to 10
  keys({key::kEnter, key::kHome, 25});  // Ctrl-Y: the field emptied
  type("5");
  keys({key::kEnter});
  type("2");            // across
  keys({key::kEnter});  // width as it was
  keys({key::kEnter});  // margin as it was: the form ends
  keys({key::kDown, key::kEnter});  // the printer
  term_.timeout();
  keys({key::kEnter});  // the box that names the printer's file
  keys({key::kEsc});
  ETI_CLIE(s());
  EXPECT_EQ(read_label_settings(dir_), (LabelSettings{"S", 2, 2, 5, 35}));
  const auto lines = lines_of(testing::file_bytes(dir_ / "lpt1.prn"));
  ASSERT_GE(lines.size(), 6u);
  const auto code = [](const char* cuenta) {
    return base::padr(std::string(23, ' ') + cuenta, 33) + "  ";
  };
  EXPECT_EQ(lines[0], "\x12\x0f  " + code("4300002") + code("4300003"));
  EXPECT_EQ(lines.size(), 6u);  // one row of five lines
  EXPECT_TRUE(ever_seen(2, "ETIQUETAS DE ENTIDADES DE ALMACENES PRUEBA"));
  EXPECT_TRUE(ever_seen(5, "Rango de Entidades: [4300002 ,4300003 ]"));
  EXPECT_TRUE(ever_seen(10, "Altura de las etiquetas [5..10]:   6"));
  EXPECT_TRUE(ever_seen(24, "<F10> Confirma Parámetros y comienza emisión  <ESC> Cambiar tipo de selección"));
  // The customer screen shows the last entity printed.
  EXPECT_EQ(c.recno(), 3u);
}

}  // namespace
}  // namespace masters

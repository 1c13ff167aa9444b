// The two "Utilidades" options on the headless console over a small company: the index
// files built again with the orders as before, the purge panel (Esc, "N", a refused date), a
// purge with the counts shown as it works, and the failures: a purge that cannot write (the
// tables opened again) and tables that cannot be opened again (only "Salir" left).

#include "shell/maintenance_screens.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/maintenance.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"
#include "shell/menu.h"
#include "shell/params.h"
#include "shell/parts.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using data::DocumentKind;
using testing::ShellHarness;

base::Date d(int day, int month, int year) { return base::make_date(year, month, day); }

// What a file is on the disk: its inode, modification time and size.
struct FileState {
  ino_t inode;
  timespec mtime;
  off_t size;
  bool operator==(const FileState& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && size == o.size;
  }
};
std::map<std::string, FileState> files_of(const fs::path& dir) {
  std::map<std::string, FileState> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    out[e.path().filename().string()] = {st.st_ino, st.st_mtim, st.st_size};
  }
  return out;
}
std::set<std::string> index_files(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (os::matches_pattern(n, "*.nt?")) out.insert(n);
  }
  return out;
}

// Whether a screen the user was shown had `utf8` in the error box (its lines joined).
bool error_box_seen(const console::HeadlessBackend& term, std::string_view utf8) {
  for (const console::Screen& shot : term.shots()) {
    std::string text;
    for (int r = 5; r <= 20; ++r) text += base::cp850_glyphs_to_utf8(shot.text_at(r, 10, 61)) + " ";
    std::string flat;
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == ' ' && !flat.empty() && flat.back() == ' ')) flat += text[i];
    if (flat.find(utf8) != std::string::npos) return true;
  }
  return false;
}

// The record numbers of the area in the order `order`, from the top.
std::vector<uint32_t> walk(table::WorkArea& area, int order) {
  area.set_order(order);
  std::vector<uint32_t> out;
  for (area.go_top(); !area.eof(); area.skip()) out.push_back(area.recno());
  return out;
}

class Maintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    install_parts(h.s);  // the printers and formats load with the tables (IMPRES.NT1, FORMUL.NT1)
    h.term.key('N');     // no colour
    data::ACTUALIZA(h.s);
    LEE_PARAMS(h.s);
    write_company();
    data::ABR_TODO(h.s);
    h.term.keep_shots();
  }

  void write_company() {
    table::Workspace& ws = h.s.tables();
    table::WorkArea& customers = ws.use(data::kAreaClientes, "clientes.dbf");
    data::check_layout<data::ClientesRecord>(customers);
    for (const char* c : {"4300002", "4300001", "4000001"}) {
      data::ClientesRecord r;
      r.CUENTA = c;
      r.NOMBRE = std::string("ENTIDAD ") + c;
      data::append(customers, r);
    }
    table::WorkArea& articles = ws.use(data::kAreaArtic, "artic.dbf");
    data::check_layout<data::ArticRecord>(articles);
    for (const char* ref : {"TORNILLO", "ARANDELA", "TUERCA"}) {
      data::ArticRecord r;
      r.REFEREN = ref;
      r.DESCRIP = std::string("Pieza ") + ref;
      data::append(articles, r);
    }
    table::WorkArea& headers = ws.use(data::kAreaAlbaran, "albaran.dbf");
    data::check_layout<data::AlbaranRecord>(headers);
    table::WorkArea& lines = ws.use(data::kAreaDesglose, "desglose.dbf");
    data::check_layout<data::DesgloseRecord>(lines);
    struct Doc {
      DocumentKind kind;
      int number;
      base::Date date;
      const char* entity;
      bool deleted;
    };
    const Doc docs[] = {
        {DocumentKind::kCustomerNote, 7, d(14, 3, 1996), "4300001", false},
        {DocumentKind::kSupplierNote, 3, d(15, 3, 1996), "4000001", false},
        {DocumentKind::kInvoice, 1, d(1, 2, 1996), "4300002", false},
        {DocumentKind::kCustomerNote, 2, d(20, 5, 1997), "4300002", false},
        {DocumentKind::kInventory, 1, d(16, 3, 1996), "", false},
        {DocumentKind::kCustomerNote, 9, d(1, 4, 1996), "4300001", true},
        {DocumentKind::kCustomerNote, 5, base::Date{}, "4300001", false},
    };
    for (const Doc& doc : docs) {
      data::AlbaranRecord a;
      a.TIPOALB = data::stored(doc.kind);
      a.SERIE = "A";
      a.NUMALB = doc.number;
      a.FECHA = doc.date;
      a.ENTIDAD = doc.entity;
      a.RECIBIDO = "S";
      data::append(headers, a);
      if (doc.deleted) headers.delete_record();
      for (const char* ref : {"TUERCA", "ARANDELA"}) {
        data::DesgloseRecord l;
        l.TIPO = a.TIPOALB;
        l.SERIE = a.SERIE;
        l.NUMALB = a.NUMALB;
        l.FECHA = a.FECHA;
        l.ENTIDAD = a.ENTIDAD;
        l.NUMREF = ref;
        l.CANTIDAD = 2;
        data::append(lines, l);
        if (doc.deleted) lines.delete_record();
      }
    }
    ws.close_all();
  }

  // Every order of the working tables walked from the top.
  std::map<std::pair<int, int>, std::vector<uint32_t>> orders() {
    std::map<std::pair<int, int>, std::vector<uint32_t>> out;
    for (int a : {data::kAreaClientes, data::kAreaArtic, data::kAreaAlbaran, data::kAreaDesglose}) {
      table::WorkArea* area = h.s.tables().area(a);
      EXPECT_NE(area, nullptr) << a;
      if (area == nullptr) continue;
      for (int o = 1; o <= area->index_count(); ++o) out[{a, o}] = walk(*area, o);
      EXPECT_EQ(area->check_indexes(), "") << a;
    }
    return out;
  }
  // The document numbers left in the headers, in record order (through the open area, or
  // from the file when the tables are closed).
  std::vector<int> header_numbers() {
    std::vector<int> out;
    const int number = data::field_of(&data::AlbaranRecord::NUMALB);
    if (table::WorkArea* a = h.s.tables().area(data::kAreaAlbaran)) {
      for (uint32_t r = 1; r <= a->record_count(); ++r) {
        a->go_to(r);
        out.push_back(static_cast<int>(a->get(number).number()));
      }
      return out;
    }
    auto t = table::DbfFile::open(h.dir.path(), "albaran.dbf");
    for (uint32_t r = 1; r <= t->record_count(); ++r)
      out.push_back(static_cast<int>(t->get(r, number).number()));
    return out;
  }
  bool box_seen(std::string_view utf8) { return error_box_seen(h.term, utf8); }
  // The purge panel: `date` typed as digits over the proposed one, then `answer`.
  void purge_keys(std::string_view date, int answer) {
    h.term.text(date);
    h.term.key(answer);
  }

  ShellHarness h;
};

TEST_F(Maintenance, RebuildBringsEveryIndexFileBackAndTheOrdersWalkAsBefore) {
  const std::set<std::string> indexes = index_files(h.dir.path());
  for (const data::TableDef& t : data::upgradable_tables()) {
    for (const data::IndexDef& i : t.indexes) EXPECT_EQ(indexes.count(std::string(i.file)), 1u) << i.file;
  }
  const auto before = orders();
  // An article renamed behind the program's back: the table's stamp no longer matches its
  // index files, so the open builds them again at once.
  h.s.tables().close(data::kAreaArtic);
  {
    auto t = table::DbfFile::open(h.dir.path(), "artic.dbf");
    t->put(1, data::field_of(&data::ArticRecord::DESCRIP), base::Value("Zzz tornillo"));
  }
  h.s.tables().select_number(data::kAreaArtic);
  data::ABR_ARTIC(h.s);
  EXPECT_EQ(h.s.tables().area(data::kAreaArtic)->check_indexes(), "");

  h.term.key('S');
  MAN_INDI(h.s);
  EXPECT_TRUE(h.s.S_ABIERTOS);
  EXPECT_EQ(index_files(h.dir.path()), indexes);
  auto after = orders();  // every index sound again
  // The descriptions now put the renamed article last; every other order is as before.
  const std::pair<int, int> descriptions{data::kAreaArtic, 2};
  EXPECT_EQ(after[descriptions], (std::vector<uint32_t>{2, 3, 1}));
  after[descriptions] = before.at(descriptions);
  EXPECT_EQ(after, before);
  // Seeks on the rebuilt orders find what they found before.
  table::WorkArea& headers = h.s.tables().select(data::kAreaAlbaran);
  headers.set_order(1);
  EXPECT_TRUE(headers.seek("1A     3"));
  EXPECT_EQ(headers.recno(), 2u);
  table::WorkArea& customers = h.s.tables().select(data::kAreaClientes);
  customers.set_order(2);
  EXPECT_TRUE(customers.seek("ENTIDAD 4300001"));
  EXPECT_EQ(customers.recno(), 2u);
  EXPECT_EQ(base::cp850_to_utf8(h.s.screen().row_text(0)).find("Creando índice ALBARAN.NT5 "), 0u);
  EXPECT_EQ(h.term.keys_left(), 0u);
}

TEST_F(Maintenance, NoToTheRebuildChangesNoFile) {
  const auto files = files_of(h.dir.path());
  h.term.key('x');  // not an answer
  h.term.key('n');
  MAN_INDI(h.s);
  EXPECT_EQ(files_of(h.dir.path()), files);
  EXPECT_TRUE(h.s.S_ABIERTOS);
  EXPECT_NE(h.s.tables().area(data::kAreaAlbaran), nullptr);
  EXPECT_TRUE(h.term.ever_seen(-1, "Confirme operación (S/N)"));
}

TEST_F(Maintenance, ThePurgePanelAndEscOnTheDateChangeNoFile) {
  const auto files = files_of(h.dir.path());
  h.term.key(key::kEsc);
  MAN_BORR(h.s);
  EXPECT_EQ(files_of(h.dir.path()), files);
  EXPECT_TRUE(h.s.S_ABIERTOS);
  const console::Screen& panel = h.term.shot(-1);
  auto at = [&](int r, int c, std::string_view utf8) {
    return base::cp850_glyphs_to_utf8(panel.text_at(r, c, static_cast<int>(base::utf8_to_cp850(utf8).size())));
  };
  EXPECT_EQ(at(2, 23, "BORRAR INFORMACION DE FACTURACION"), "BORRAR INFORMACION DE FACTURACION");
  EXPECT_EQ(at(24, 0, "Especifique la fecha límite o pulse <ESC> para cancelar."),
            "Especifique la fecha límite o pulse <ESC> para cancelar.");
  EXPECT_EQ(at(5, 5, "Esta opción elimina definitivamente toda la información"),
            "Esta opción elimina definitivamente toda la información");
  EXPECT_EQ(at(6, 5, "hasta una fecha límite."), "hasta una fecha límite.");
  EXPECT_EQ(at(9, 5, "Fecha límite a borrar: 01-01-80"), "Fecha límite a borrar: 01-01-80");
  EXPECT_EQ(at(1, 0, "╔"), "╔");
}

TEST_F(Maintenance, NoToThePurgeChangesNoFile) {
  const auto files = files_of(h.dir.path());
  purge_keys("150396", 'N');
  MAN_BORR(h.s);
  EXPECT_EQ(files_of(h.dir.path()), files);
  EXPECT_TRUE(h.s.S_ABIERTOS);
}

TEST_F(Maintenance, APurgeAfterARefusedDateKeepsTheLimitDayAndLaterAndCountsAsItGoes) {
  h.s.g.S_COLOR = true;
  h.con.set_progress(true);  // as on a terminal
  // 31-02-96 is no date: the field keeps the cursor; typed again from its start.
  h.term.text("310296");
  h.term.key(key::kHome);
  purge_keys("150396", 'S');
  MAN_BORR(h.s);
  EXPECT_EQ(h.term.keys_left(), 0u);
  EXPECT_TRUE(h.s.S_ABIERTOS);
  EXPECT_EQ(header_numbers(), (std::vector<int>{3, 2, 1}));
  for (const auto& [area_order, recnos] : orders()) EXPECT_FALSE(recnos.empty());
  table::WorkArea& lines = h.s.tables().select(data::kAreaDesglose);
  EXPECT_EQ(lines.record_count(), 6u);
  // The counts were shown while the tables were worked on, the lines' row still empty while
  // the headers were counted.
  const std::string headers_row = "Eliminando datos del fichero de albaranes ... ";
  const std::string lines_row = "Eliminando datos del fichero de desglose... ";
  auto shows = [](const console::Screen& screen, int row, const std::string& text) {
    return base::cp850_glyphs_to_utf8(screen.text_at(row, 5, 75)).find(text) == 0;
  };
  bool headers_counting = false, lines_counting = false;
  for (const console::Screen& shot : h.term.shots()) {
    if (shows(shot, 12, headers_row + "         0 de          7") && !shows(shot, 14, "Eliminando"))
      headers_counting = true;
    if (shows(shot, 14, lines_row + "         0 de         14")) lines_counting = true;
  }
  EXPECT_TRUE(headers_counting);
  EXPECT_TRUE(lines_counting);
  EXPECT_TRUE(shows(h.s.screen(), 12, headers_row + "         7 de          7"));
  EXPECT_TRUE(shows(h.s.screen(), 14, lines_row + "        14 de         14"));
  // The texts in entry 1 of colour mode; the title in entry 8 (the panel as it waits for the
  // date).
  const console::Screen* waiting = nullptr;
  for (const console::Screen& shot : h.term.shots())
    if (!waiting && shows(shot, 9, "Fecha límite a borrar: 01-01-80")) waiting = &shot;
  ASSERT_NE(waiting, nullptr);
  const console::Screen& panel = *waiting;
  EXPECT_EQ(panel.cell(5, 5).attr, testing::pair("W/B"));
  EXPECT_EQ(panel.cell(2, 23).attr, testing::pair("BG/B"));
  EXPECT_EQ(panel.cell(24, 0).attr, testing::pair("G/N"));
}

TEST_F(Maintenance, TheCountOfALargeTableMovesWhileItIsWorkedOn) {
  h.s.tables().close(data::kAreaDesglose);
  {
    auto t = table::DbfFile::open(h.dir.path(), "desglose.dbf");
    for (int i = 0; i < 9000; ++i) {
      const uint32_t r = t->append_blank();
      t->put(r, data::field_of(&data::DesgloseRecord::FECHA), base::Value(d(1, 1, 1997)));
    }
  }
  // A clock at which every change of the screen comes after the console's interval.
  console::Console::TimePoint now{};
  h.con.set_clock([&now] { return now += std::chrono::seconds(1); });
  h.con.set_progress(true);
  purge_keys("150396", 'S');
  MAN_BORR(h.s);
  std::vector<std::string> counts;
  for (const console::Screen& shot : h.term.shots()) {
    const std::string row = base::cp850_glyphs_to_utf8(shot.text_at(14, 49, 24));
    if (counts.empty() || counts.back() != row) counts.push_back(row);
  }
  EXPECT_NE(std::find(counts.begin(), counts.end(), "     4.096 de      9.014"), counts.end());
  EXPECT_NE(std::find(counts.begin(), counts.end(), "     8.192 de      9.014"), counts.end());
  EXPECT_EQ(h.s.tables().select(data::kAreaDesglose).record_count(), 9006u);
}

TEST_F(Maintenance, AFailedPurgeSaysSoAndOpensTheTablesAgainAsTheyWere) {
  const std::vector<int> numbers = header_numbers();
  const auto before = orders();
  fs::create_directories(h.dir / "purga_desglose.tmp" / "x");  // its scratch file cannot be made
  purge_keys("150396", 'S');
  h.term.key(' ');  // the error box
  MAN_BORR(h.s);
  fs::remove_all(h.dir / "purga_desglose.tmp");
  EXPECT_TRUE(box_seen("No se ha podido borrar la información:"));
  EXPECT_TRUE(box_seen("Los ficheros de albaranes y de desglose quedan como estaban."));
  EXPECT_TRUE(h.s.S_ABIERTOS);
  EXPECT_EQ(header_numbers(), numbers);
  EXPECT_EQ(orders(), before);
  EXPECT_FALSE(h.dir.has("purga_albaran.tmp"));
  EXPECT_EQ(h.term.keys_left(), 0u);
}

TEST_F(Maintenance, TablesThatCannotBeOpenedAgainAreReportedAndOnlySalirIsLeft) {
  // Another program holds the customers: the purge is made, their table does not open.
  h.s.tables().close(data::kAreaClientes);
  auto held = table::DbfFile::open(h.dir.path(), "clientes.dbf");
  purge_keys("150396", 'S');
  h.term.key(' ');  // the error box
  MAN_BORR(h.s);
  EXPECT_TRUE(box_seen("No se pueden abrir todos los ficheros que requiere el programa: "
                       "El fichero ya está en uso por otro programa (clientes.dbf). "
                       "Salga del programa y vuelva a entrar."));
  EXPECT_FALSE(h.s.S_ABIERTOS);
  for (int a : {data::kAreaClientes, data::kAreaArtic, data::kAreaAlbaran, data::kAreaDesglose})
    EXPECT_EQ(h.s.tables().area(a), nullptr);
  EXPECT_EQ(header_numbers(), (std::vector<int>{3, 2, 1}));

  // The bar offers only "Salir".
  MainMenu m = menu_definitions();
  MAKEMENUPR(m);
  h.term.keys({'A', key::kEnter});
  EXPECT_EQ(SHOWMENU(h.s, m, 1), 5);

  // The same from the rebuild.
  h.term.key('S');
  h.term.key(' ');
  MAN_INDI(h.s);
  EXPECT_FALSE(h.s.S_ABIERTOS);
  held.reset();
  h.term.key('S');
  MAN_INDI(h.s);
  EXPECT_TRUE(h.s.S_ABIERTOS);
  EXPECT_EQ(h.term.keys_left(), 0u);
}

// A small file system of its own (a tmpfs mounted by the test), so that the purge meets a
// full disk.  Skipped where the test may not mount one.
class SmallDisk {
 public:
  SmallDisk() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("velmora_small_disk_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    fs::create_directories(dir_);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool mounted() const { return mounted_; }
  const fs::path& dir() const { return dir_; }
  uint64_t free_bytes() const {
    struct statvfs st {};
    ::statvfs(dir_.c_str(), &st);
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

TEST(MaintenanceFullDisk, APurgeThatFillsTheDiskSaysSoChangesNothingAndSucceedsWithSpace) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  const fs::path dir = disk.dir() / "empresa";
  data::write_data_directory(dir, false);
  console::HeadlessBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.kit.wipe_pause = [](int) {};
  term.key('N');
  data::ACTUALIZA(s);
  LEE_PARAMS(s);
  {
    auto lines = table::DbfFile::open(dir, "desglose.dbf");
    for (int i = 1; i <= 2500; ++i) {
      const uint32_t r = lines->append_blank();
      lines->put(r, data::field_of(&data::DesgloseRecord::NUMALB), base::Value(i));
      lines->put(r, data::field_of(&data::DesgloseRecord::FECHA), base::Value(d(1, 1, 1996)));
      if (i % 5 == 0) lines->set_deleted(r, true);
    }
  }
  data::ABR_TODO(s);
  const std::vector<std::string> before = [&] {
    std::vector<std::string> out;
    table::WorkArea& a = s.tables().select(data::kAreaDesglose);
    for (uint32_t r = 1; r <= a.record_count(); ++r) out.emplace_back(a.table().raw_record(r));
    return out;
  }();
  // What is left free is less than the lines' copy needs.
  const uint64_t copy = fs::file_size(dir / "desglose.dbf");
  ASSERT_GT(disk.free_bytes(), copy / 2);
  {
    std::ofstream filler(disk.dir() / "relleno", std::ios::binary);
    filler << std::string(disk.free_bytes() - copy / 2, 'x');
  }
  ASSERT_LT(disk.free_bytes(), copy);

  term.keep_shots();
  term.text("010180");
  term.keys({'S', ' '});
  MAN_BORR(s);
  EXPECT_TRUE(error_box_seen(term, "No se ha podido borrar la información: No queda espacio en el "
                                   "disco (purga_desglose.tmp). Los ficheros de albaranes y de "
                                   "desglose quedan como estaban."));
  ASSERT_TRUE(s.S_ABIERTOS);
  table::WorkArea& lines = s.tables().select(data::kAreaDesglose);
  ASSERT_EQ(lines.record_count(), before.size());
  for (uint32_t r = 1; r <= lines.record_count(); ++r)
    EXPECT_EQ(lines.table().raw_record(r), before[r - 1]) << r;
  EXPECT_EQ(lines.check_indexes(), "");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind(data::kPurgeScratchPrefix, 0), 0u);

  // Space freed: the same purge goes through.
  fs::remove(disk.dir() / "relleno");
  term.text("010180");
  term.key('S');
  MAN_BORR(s);
  EXPECT_TRUE(s.S_ABIERTOS);
  EXPECT_EQ(s.tables().select(data::kAreaDesglose).record_count(), 2000u);
  EXPECT_EQ(term.keys_left(), 0u);
  s.tables().close_all();
}

}  // namespace
}  // namespace shell

// The day's copy when the program is left through "Salir", through the whole program: the
// start, the menu, "Salir", the copy with its box, the goodbye box.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "platform/base/scope.h"
#include "backup/copies.h"
#include "backup/leaving.h"
#include "backup/test_support.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "shell/test_support.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using testing::Ended;
using testing::ShellHarness;

constexpr const char* kGoodbye = "Gracias por usar ZOL Velmora";

// A folder of the test's own for the copies, named in the data directory's settings file.
struct CopiesFolder {
  fs::path root;
  fs::path folder;
  explicit CopiesFolder(const fs::path& data_dir, bool make = true) {
    char tmpl[] = "/tmp/velmora_salir_XXXXXX";
    root = ::mkdtemp(tmpl);
    folder = root / "copias";
    if (make) fs::create_directory(folder);
    backup::testing::write_file(data_dir / "copias.cfg", "carpeta = " + folder.string() + "\n");
  }
  ~CopiesFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

std::time_t noon() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 24;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

void take_copies(ShellHarness& h, std::time_t at) {
  backup::install_leaving_copy(h.s);
  h.s.state<backup::LeavingCopy>().now = [at] { return at; };
  h.term.keep_shots();
}

// The text of the error box seen last, its lines joined by blanks.
std::string error_box_text(const ShellHarness& h) {
  for (int n = static_cast<int>(h.term.shots().size()) - 1; n >= 0; --n) {
    const console::Screen& shot = h.term.shot(n);
    if (base::cp850_glyphs_to_utf8(shot.text_at(4, 5, 1)) != "┌") continue;
    std::string text;
    for (int r = 5; r <= 20; ++r) {
      const std::string line = base::alltrim(base::cp850_glyphs_to_utf8(shot.text_at(r, 10, 61)));
      if (!line.empty()) text += (text.empty() ? "" : " ") + line;
    }
    return text;
  }
  return {};
}

// Colour question "Sí" (first start only); "Salir", its option, "S".
void leave(ShellHarness& h, bool first) {
  if (first) h.term.key(key::kEnter);
  h.term.keys({'S', key::kEnter, 'S'});
}

TEST(LeavingCopy, SalirTakesTheDaysCopyOnceShowingHowFarItHasGone) {
  ShellHarness h;
  CopiesFolder copies(h.dir.path());
  take_copies(h, noon());
  leave(h, true);
  ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
  EXPECT_NE(h.seen(12).find(kGoodbye), std::string::npos);

  const auto made = backup::list_copies(copies.folder);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].path.filename(), "VELMORA-EMPRESA-2026-12-24-1200.zip");
  // The box stood over the menu while the copy was written and checked.
  EXPECT_TRUE(h.term.ever_seen(9, " Copia de seguridad "));
  EXPECT_TRUE(h.term.ever_seen(11, copies.folder.string()));
  EXPECT_TRUE(h.term.ever_seen(12, "VELMORA-EMPRESA-2026-12-24-1200.zip"));
  EXPECT_TRUE(h.term.ever_seen(13, "Comprobando la copia:  100 %"));
  EXPECT_TRUE(h.term.ever_seen(1, "Almacén"));  // over the menu
  EXPECT_FALSE(h.term.ever_seen(-1, "No se ha podido"));

  // Every file of the directory as the program left it, the tables made at the first start
  // among them; readable by the unzip of the system when there is one.
  backup::ZipReader zip(made[0].path);
  std::vector<std::string> names;
  for (const backup::Entry& e : zip.entries()) names.push_back(e.name);
  EXPECT_EQ(names, backup::files_to_copy(h.dir.path()));
  for (const char* table :
       {"artic.dbf", "clientes.dbf", "ALBARAN.NT1", "paramsa.dbf", "copias.cfg"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), table), 1) << table;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string bytes;
    zip.read(i, [&bytes](const char* p, std::size_t n) { bytes.append(p, n); });
    EXPECT_EQ(bytes, backup::testing::read_file(h.dir / names[i])) << names[i];
  }
  const os::CommandResult unzip = os::run_command({"unzip", "-tq", made[0].path.string()});
  if (unzip.started) {
    EXPECT_TRUE(unzip.ok()) << "unzip -t exit " << unzip.exit_status;
  }

  // Leaving again the same day takes no second copy and shows no box; the next day does.
  // (Each time the company's directory is moved to where the next run of the program has its
  // own; the copies taken where it was count as its own.)
  struct Later {
    std::time_t at;
    std::size_t copies;
  };
  const fs::path aside = h.dir.path().string() + ".movido";
  for (const Later later : {Later{noon() + 3600, 1}, Later{noon() + 86400, 2}}) {
    ShellHarness again;
    fs::remove_all(again.dir.path());
    fs::copy(h.dir.path(), again.dir.path());
    fs::rename(h.dir.path(), aside);
    const base::ScopeExit back([&] { fs::rename(aside, h.dir.path()); });
    take_copies(again, later.at);
    leave(again, false);
    ASSERT_EQ(again.run_main(), Ended::kProgramEnd);
    EXPECT_NE(again.seen(12).find(kGoodbye), std::string::npos);
    EXPECT_EQ(backup::list_copies(copies.folder).size(), later.copies);
    EXPECT_EQ(again.term.ever_seen(9, " Copia de seguridad "), later.copies == 2);
  }
}

TEST(LeavingCopy, WithoutItTheProgramTakesNoCopy) {
  ShellHarness h;
  h.s.state<backup::LeavingCopy>().enabled = false;  // the harness installs the whole program
  CopiesFolder copies(h.dir.path());
  leave(h, true);
  ASSERT_EQ(h.run_main(), Ended::kProgramEnd);
  EXPECT_TRUE(backup::list_copies(copies.folder).empty());
}

// A copy that fails is shown, and a key later the program ends as it always does: the folder
// missing, the disk full (a small file system when the test may mount one, else a limit on
// the size of the files written), the settings file wrong.
TEST(LeavingCopy, AFailedCopyIsShownAndTheUserLeavesAllTheSame) {
  enum class Fault { kNoFolder, kFullDisk, kWriteLimit, kBadSettings };
  for (const Fault fault :
       {Fault::kNoFolder, Fault::kFullDisk, Fault::kWriteLimit, Fault::kBadSettings}) {
    ShellHarness h;
    CopiesFolder copies(h.dir.path(), fault != Fault::kNoFolder);
    backup::testing::write_file(h.dir / "grande.bin", backup::testing::random_bytes(1 << 20, 7));
    std::optional<backup::testing::SmallDisk> disk;
    std::optional<backup::testing::WriteLimit> limit;
    std::string reason;
    switch (fault) {
      case Fault::kNoFolder:
        reason = "No existe la carpeta de las copias";
        break;
      case Fault::kFullDisk:
        disk.emplace(copies.folder, 256 << 10);
        if (!disk->available()) {
          std::cout << "no small file system (" << disk->why()
                    << "): the write limit stands for it\n";
          continue;
        }
        reason = "No queda espacio en el disco";
        break;
      case Fault::kWriteLimit:
        limit.emplace(512 << 10);
        reason = "El fichero es demasiado grande";
        break;
      case Fault::kBadSettings:
        backup::testing::write_file(h.dir / "copias.cfg", "carpeta: /media/usb\n");
        reason = "copias.cfg, línea 1";
        break;
    }
    take_copies(h, noon());
    leave(h, true);
    h.term.key(key::kEnter);  // closes the error box
    ASSERT_EQ(h.run_main(), Ended::kProgramEnd) << reason;
    limit.reset();
    EXPECT_EQ(h.term.keys_left(), 0u) << reason;
    const std::string box = error_box_text(h);
    EXPECT_EQ(box.rfind("No se ha podido hacer la copia de seguridad de hoy. ", 0), 0u) << box;
    EXPECT_NE(box.find(reason), std::string::npos) << box;
    EXPECT_NE(box.find("Los datos no han cambiado. Pulse una tecla para salir del programa."),
              std::string::npos)
        << box;
    EXPECT_NE(h.seen(12).find(kGoodbye), std::string::npos) << reason;
    std::error_code ec;
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(copies.folder, ec)) {
      ++left;
      ADD_FAILURE() << reason << ": left in the copies folder: " << e.path();
    }
    EXPECT_EQ(left, 0u);
  }
}

}  // namespace
}  // namespace shell

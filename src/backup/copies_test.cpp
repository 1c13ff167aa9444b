#include "backup/copies.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/test_support.h"
#include "platform/base/cp850.h"
#include "ui/dialogs.h"

namespace backup {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;
using testing::Company;
using testing::files_of;
using testing::random_bytes;
using testing::read_file;
using testing::write_file;

// 24-12-2026 18:30 local time.
std::time_t christmas_eve(int hour = 18, int minute = 30, int day = 24) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::vector<std::string> entry_names(const fs::path& zip) {
  ZipReader r(zip);
  std::vector<std::string> names;
  for (const Entry& e : r.entries()) names.push_back(e.name);
  return names;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
  return out;
}

// A data directory with more than the delivered files: a large compressible table, an
// index of bytes that do not compress, a memo file and the settings files.
void fill(const Company& c) {
  std::string table;
  for (int i = 0; i < 40000; ++i)
    table +=
        "REF" + std::to_string(i) + "      ARTICULO DE PRUEBA " + std::to_string(i % 97) + "\n";
  write_file(c.data() / "artic.dbf", table);
  write_file(c.data() / "ARTIC.NT1", random_bytes(300000, 1));
  write_file(c.data() / "formul.dbt", random_bytes(5000, 2));
  write_file(c.data() / "impresoras.cfg", "lpt1 = file lpt1.prn\n");
}

TEST(Copies, CopyChangeDamageRestoreGivesBackEveryFileAndKeepsTheFormerOnes) {
  Company c;
  fill(c);
  std::vector<std::pair<Stage, double>> seen;
  const CopyMade made =
      make_copy(c.data(), christmas_eve(), [&](Stage s, double d) { seen.emplace_back(s, d); });
  const auto copied = files_of(c.data());
  EXPECT_EQ(made.copy.path, c.copies() / "VELMORA-EMPRESA-2026-12-24-1830.zip");
  EXPECT_TRUE(fs::is_regular_file(made.copy.path));
  EXPECT_EQ(made.copy.when(), "24-12-2026 18:30");
  EXPECT_TRUE(made.removed.empty());
  // Progress went through both stages, in order, ending with the check complete.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().first, Stage::kWriting);
  EXPECT_EQ(seen.back(), std::make_pair(Stage::kChecking, 1.0));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Every file is in the copy, nothing else.
  std::vector<std::string> expected;
  for (const auto& [name, bytes] : copied) expected.push_back(name);
  EXPECT_EQ(entry_names(made.copy.path), expected);

  // Change, damage, remove and add files; a folder of the user's stays as it is.
  write_file(c.data() / "artic.dbf", "cambiado");
  fs::resize_file(c.data() / "ARTIC.NT1", 1000);
  fs::remove(c.data() / "formul.dbt");
  write_file(c.data() / "nuevo.txt", "nuevo");
  fs::create_directory(c.data() / "mio");
  write_file(c.data() / "mio" / "nota.txt", "nota");
  const auto changed = files_of(c.data());

  const Restored r = restore_copy(c.data(), made.copy.path, christmas_eve(19, 5));
  EXPECT_EQ(r.moved_aside, c.data() / "anteriores-2026-12-24-1905");
  EXPECT_EQ(r.files, copied.size());
  EXPECT_EQ(files_of(c.data()), copied);        // every file byte for byte as copied
  EXPECT_EQ(files_of(r.moved_aside), changed);  // what was there, moved, not lost
  EXPECT_EQ(read_file(c.data() / "mio" / "nota.txt"), "nota");
  // Only the two folders besides the user's: no scratch folder is left.
  EXPECT_EQ(names_in(c.data()).count(".restaurando-" + std::to_string(::getpid())), 0u);

  // A second restore in the same minute keeps the first folder of former files.
  const Restored again = restore_copy(c.data(), made.copy.path, christmas_eve(19, 5));
  EXPECT_EQ(again.moved_aside, c.data() / "anteriores-2026-12-24-1905-2");
  EXPECT_EQ(files_of(r.moved_aside), changed);
  EXPECT_EQ(files_of(again.moved_aside), copied);
  EXPECT_EQ(files_of(c.data()), copied);
}

TEST(Copies, ScratchFilesFoldersAndLinksStayOut) {
  Company c;
  fill(c);
  write_file(c.data() / "copias.cfg", "# las copias, dentro\ncarpeta = guardadas\n");
  fs::create_directory(c.data() / "guardadas");
  for (const char* scratch : {"temp.dbf", "TEMP.DBT", "TMP.0", "nada", "impresoras.cfg.~4711",
                              "velmora_lines_99.dbf", "artic.nue.tmp", "ARTIC.upg"})
    write_file(c.data() / scratch, "x");
  fs::create_directory(c.data() / "anteriores-2026-01-01-0000");
  write_file(c.data() / "anteriores-2026-01-01-0000" / "artic.dbf", "viejo");
  fs::create_symlink("/etc/passwd", c.data() / "enlace");
  const CopyMade made = make_copy(c.data(), christmas_eve());
  EXPECT_EQ(made.copy.path.parent_path(), c.data() / "guardadas");
  const std::vector<std::string> names = entry_names(made.copy.path);
  for (const char* out : {"temp.dbf", "TEMP.DBT", "TMP.0", "nada", "impresoras.cfg.~4711",
                          "velmora_lines_99.dbf", "artic.nue.tmp", "ARTIC.upg", "enlace"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), out), 0) << out;
  }
  for (const std::string& n : names) EXPECT_EQ(n.find('/'), std::string::npos) << n;
  for (const char* in :
       {"copias.cfg", "artic.dbf", "ARTIC.NT1", "paramsa.dbf", "codigos.ext", "impresoras.cfg"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), in), 1) << in;
  }
}

// The rollback journal of a save in flight, or a redo log of saves not yet in their files
// (both left by a program that stopped): the copy is refused until the program has started
// once, so that a copy's files are whole by themselves.
TEST(Copies, AJournalOrARedoLogLeftBehindRefusesTheCopy) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {{"VELMORA.JNL", "grabación interrumpida"},
               {"VELMORA.WAL", "aún no han pasado a los ficheros"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    Company c;
    write_file(c.data() / k.file, "log");
    EXPECT_TRUE(left_out(k.file));
    try {
      make_copy(c.data(), christmas_eve());
      ADD_FAILURE() << "a copy was taken with " << k.file << " in the directory";
    } catch (const CopyError& e) {
      EXPECT_NE(e.description().find(base::utf8_to_cp850(k.reason)), std::string::npos)
          << e.description();
    }
    EXPECT_TRUE(list_copies(c.copies()).empty());
  }
  EXPECT_TRUE(is_save_journal("VELMORA.JNL"));
  EXPECT_TRUE(is_redo_log("VELMORA.WAL"));
}

TEST(Copies, FolderSettings) {
  struct Case {
    const char* file;    // nullptr: no settings file
    const char* folder;  // relative to the test's root; nullptr: an error
    bool configured;
    const char* error;  // a part of the message
  };
  const Case cases[] = {
      {nullptr, "copias", false, ""},
      {"# nada\n\n", "copias", false, ""},
      {"carpeta = /tmp/otra", "/tmp/otra", true, ""},
      {"  CARPETA=/tmp/otra  \r\n", "/tmp/otra", true, ""},
      {"carpeta = \"/tmp/con blancos\"", "/tmp/con blancos", true, ""},
      {"carpeta = seguridad", "empresa/seguridad", true, ""},
      {"# primera\ncarpeta = /a\ncarpeta = /b\n", "/b", true, ""},
      {"carpta = /tmp/otra", nullptr, false, "copias.cfg, línea 1"},
      {"# bien\ncarpeta\n", nullptr, false, "copias.cfg, línea 2"},
      {"carpeta =   \n", nullptr, false, "falta la carpeta"},
  };
  for (const Case& k : cases) {
    Company c;
    if (k.file) write_file(c.data() / "copias.cfg", k.file);
    try {
      const Folder f = copies_folder(c.data());
      ASSERT_NE(k.folder, nullptr) << (k.file ? k.file : "");
      const fs::path want = k.folder[0] == '/' ? fs::path(k.folder) : c.root() / k.folder;
      EXPECT_EQ(f.path, want) << (k.file ? k.file : "");
      EXPECT_EQ(f.configured, k.configured) << (k.file ? k.file : "");
    } catch (const CopyError& e) {
      EXPECT_EQ(k.folder, nullptr) << k.file << ": " << e.description();
      EXPECT_NE(base::cp850_to_utf8(e.description()).find(k.error), std::string::npos)
          << e.description();
    }
  }
  // The data directory named with a trailing slash or as "." has the same folder beside it.
  Company c;
  EXPECT_EQ(copies_folder(c.data().string() + "/").path, c.copies());
  const fs::path here = fs::current_path();
  fs::current_path(c.data());
  EXPECT_EQ(copies_folder(".").path, c.copies());
  fs::current_path(here);
}

TEST(Copies, AMissingConfiguredFolderIsAFailureTheDefaultOneIsMade) {
  Company c;
  write_file(c.data() / "copias.cfg", "carpeta = " + (c.root() / "usb" / "copias").string() + "\n");
  try {
    make_copy(c.data(), christmas_eve());
    ADD_FAILURE() << "a copy was written to a folder that does not exist";
  } catch (const CopyError& e) {
    EXPECT_NE(e.description().find("No existe la carpeta de las copias"_cp), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(c.root() / "usb"));
  fs::remove(c.data() / "copias.cfg");
  EXPECT_FALSE(fs::exists(c.copies()));
  // The default name taken by a file: said so, and where to name another folder.
  write_file(c.copies(), "no es una carpeta");
  try {
    make_copy(c.data(), christmas_eve());
    ADD_FAILURE() << "a copy was made over a file";
  } catch (const CopyError& e) {
    EXPECT_NE(e.description().find(" es un fichero; indique otra en copias.cfg"_cp), std::string::npos)
        << e.description();
  }
  fs::remove(c.copies());
  make_copy(c.data(), christmas_eve());
  EXPECT_EQ(list_copies(c.copies()).size(), 1u);
  // The data directory itself is no place for its copies.
  write_file(c.data() / "copias.cfg", "carpeta = .\n");
  EXPECT_THROW(make_copy(c.data(), christmas_eve()), CopyError);
}

TEST(Copies, CompanyNamesMadeSafeForAFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"SUMINISTROS VELMORA, S.L.", "SUMINISTROS_VELMORA_S.L"},
      {"FERRETERÍA NÚÑEZ E HIJOS", "FERRETERIA_NUNEZ_E_HIJOS"},
      {"  Almacén   Pérez  ", "Almacen_Perez"},
      {"../../etc/passwd", "etc_passwd"},
      {"A/B\\C:D*E?F", "A_B_C_D_E_F"},
      {"ÇÀÂÄ ÿ", "CAAA_y"},
      {"", "EMPRESA"},
      {"    ", "EMPRESA"},
      {"___", "EMPRESA"},
      {"UNA EMPRESA CON UN NOMBRE MUY LARGO DE MAS DE CUARENTA LETRAS",
       "UNA_EMPRESA_CON_UN_NOMBRE_MUY_LARGO_DE_M"},
  };
  for (const auto& [name, safe] : cases) {
    EXPECT_EQ(safe_company(base::utf8_to_cp850(name)), safe) << name;
  }
}

TEST(Copies, CopyNamesReadBack) {
  EXPECT_EQ(copy_file_name("ACME", christmas_eve(9, 5)), "VELMORA-ACME-2026-12-24-0905.zip");
  const auto c = parse_copy_name("VELMORA-ACME-NORTE-2026-12-24-0905.zip");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->company, "ACME-NORTE");
  EXPECT_EQ(c->date, base::make_date(2026, 12, 24));
  EXPECT_EQ(c->hour, 9);
  EXPECT_EQ(c->minute, 5);
  for (const char* other :
       {"VELMORA--2026-12-24-0905.zip", "VELMORA-ACME-2026-13-24-0905.zip",
        "VELMORA-ACME-2026-12-24-2460.zip", "VELMORA-ACME-2026-12-24-0905.zip.1.part",
        ".VELMORA-ACME-2026-12-24-0905.zip", "OTRO-ACME-2026-12-24-0905.zip",
        "VELMORA-ACME-2026-12-24-0905.ZIP", "VELMORA-ACME-2026-1a-24-0905.zip"}) {
    EXPECT_FALSE(parse_copy_name(other)) << other;
  }
}

TEST(Copies, TheLast30OfTheCompanyAreKept) {
  Company c;
  fs::create_directory(c.copies());
  // 32 older copies of this company over two months, 3 of another company, other files.
  std::vector<std::string> ours;
  for (int i = 0; i < 32; ++i) {
    const std::string name = copy_file_name(
        "EMPRESA", christmas_eve(8 + i % 10, 0, 1 + i % 20) - 86400L * 40 * (i / 20));
    write_file(c.copies() / name, "vieja");
    ours.push_back(name);
  }
  std::sort(ours.begin(), ours.end(), [](const std::string& a, const std::string& b) {
    const auto x = *parse_copy_name(a), y = *parse_copy_name(b);
    return std::tie(x.date, x.hour, x.minute) < std::tie(y.date, y.hour, y.minute);
  });
  for (int i = 0; i < 3; ++i)
    write_file(c.copies() / copy_file_name("OTRA", christmas_eve(10, i, 1) - 86400L * 400), "otra");
  write_file(c.copies() / "notas.txt", "notas");
  EXPECT_EQ(list_copies(c.copies(), std::string_view("EMPRESA")).size(), 32u);
  EXPECT_EQ(list_copies(c.copies()).size(), 35u);

  const CopyMade made = make_copy(c.data(), christmas_eve());
  ASSERT_EQ(made.removed.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(made.removed[static_cast<std::size_t>(i)],
              c.copies() / ours[static_cast<std::size_t>(i)]);
  const auto kept = list_copies(c.copies(), std::string_view("EMPRESA"));
  ASSERT_EQ(kept.size(), kCopiesKept);
  EXPECT_EQ(kept.back().path, made.copy.path);
  for (int i = 3; i < 32; ++i)
    EXPECT_TRUE(fs::exists(c.copies() / ours[static_cast<std::size_t>(i)]))
        << ours[static_cast<std::size_t>(i)];
  EXPECT_EQ(list_copies(c.copies(), std::string_view("OTRA")).size(), 3u);
  EXPECT_TRUE(fs::exists(c.copies() / "notas.txt"));
  EXPECT_TRUE(made.warning.empty());

  // A clock put back: the new copy sorts first, and is still the one copy never removed.
  const CopyMade early = make_copy(c.data(), christmas_eve() - 86400L * 900);
  ASSERT_EQ(early.removed.size(), 1u);
  EXPECT_TRUE(fs::exists(early.copy.path));
  EXPECT_EQ(list_copies(c.copies(), std::string_view("EMPRESA")).size(), kCopiesKept);
}

TEST(Copies, TodaysCopyIsFoundByItsDay) {
  Company c;
  EXPECT_FALSE(copy_made_on(c.copies(), "EMPRESA", base::make_date(2026, 12, 24), c.data()));
  make_copy(c.data(), christmas_eve(0, 1));
  EXPECT_TRUE(copy_made_on(c.copies(), "EMPRESA", base::make_date(2026, 12, 24), c.data()));
  EXPECT_FALSE(copy_made_on(c.copies(), "EMPRESA", base::make_date(2026, 12, 25), c.data()));
  EXPECT_FALSE(copy_made_on(c.copies(), "OTRA", base::make_date(2026, 12, 24), c.data()));
  EXPECT_EQ(local_date(christmas_eve(23, 59)), base::make_date(2026, 12, 24));
}

// Two data directories side by side with the same company name share the copies folder:
// each has its own copy of the day and its own 30 copies, and every copy says whose it is.
TEST(Copies, TwoDirectoriesOfOneCompanyKeepTheirCopiesApart) {
  Company c;
  const fs::path other = c.root() / "pruebas";
  data::write_data_directory(other, false);
  make_copy(c.data(), christmas_eve(9, 0));
  const base::Date day = base::make_date(2026, 12, 24);
  EXPECT_TRUE(copy_made_on(c.copies(), "EMPRESA", day, c.data()));
  EXPECT_FALSE(copy_made_on(c.copies(), "EMPRESA", day, other));  // not the other's copy
  for (int i = 0; i < 31; ++i) make_copy(other, christmas_eve(10, 0) + 86400L * i);
  const std::vector<CopyFile> all = list_copies(c.copies(), std::string_view("EMPRESA"));
  const auto of = [&](const fs::path& dir) {
    return std::count_if(all.begin(), all.end(), [&](const CopyFile& f) { return copy_of(f, dir); });
  };
  EXPECT_EQ(of(other), static_cast<long>(kCopiesKept));  // its own rotation
  EXPECT_EQ(of(c.data()), 1);                            // the first directory's copy is kept
  for (const CopyFile& f : all) EXPECT_FALSE(f.source.empty()) << f.path;
}

// The full disk, both ways: a small file system of its own for the copies folder (when the
// test may mount one), and a limit on the size of the files this process writes.
TEST(Copies, AFullDiskLeavesNoCopyUnderItsNameAndNoScratchFile) {
  for (const bool mounted : {true, false}) {
    Company c;
    fill(c);
    write_file(c.data() / "grande.bin", random_bytes(2 << 20, 3));
    const auto before = files_of(c.data());
    std::optional<testing::SmallDisk> disk;
    if (mounted) {
      disk.emplace(c.copies(), 512 << 10);
      if (!disk->available()) {
        std::cout << "no small file system: " << disk->why()
                  << "; the write limit alone is tried\n";
        continue;
      }
    } else {
      fs::create_directory(c.copies());
    }
    // Older copies, of no size: they do not fill the small disk and must survive.
    for (int i = 0; i < 31; ++i)
      write_file(c.copies() / copy_file_name("EMPRESA", christmas_eve(8, i, 1)), "");
    const std::set<std::string> older = names_in(c.copies());
    const int expected_code = mounted ? ENOSPC : EFBIG;
    std::optional<testing::WriteLimit> limit;
    if (!mounted) limit.emplace(512 << 10);
    try {
      make_copy(c.data(), christmas_eve());
      ADD_FAILURE() << "the copy fitted";
    } catch (const CopyError& e) {
      EXPECT_EQ(e.os_code(), expected_code) << e.description();
      EXPECT_NE(e.description().find(ui::system_error_text(expected_code)), std::string::npos)
          << e.description();
    }
    limit.reset();
    EXPECT_EQ(names_in(c.copies()), older);  // no copy, no scratch file, no older copy removed
    EXPECT_EQ(files_of(c.data()), before);
    // Space again: the copy is made.
    disk.reset();
    EXPECT_NO_THROW(make_copy(c.data(), christmas_eve()));
  }
}

// A zip written by hand, with entries named as given.
fs::path crafted_zip(const fs::path& where, const std::vector<std::string>& names) {
  int code = 0;
  zip_t* z = zip_open(where.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  EXPECT_NE(z, nullptr);
  static const char kBytes[] = "contenido";
  for (const std::string& n : names) {
    zip_source_t* s = zip_source_buffer(z, kBytes, sizeof kBytes - 1, 0);
    EXPECT_GE(zip_file_add(z, n.c_str(), s, ZIP_FL_ENC_RAW), 0) << n;
  }
  EXPECT_EQ(zip_close(z), 0);
  return where;
}

TEST(Restore, EntriesThatWouldLeaveTheDataDirectoryRefuseTheCopy) {
  Company c;
  fs::create_directory(c.copies());
  const std::string evil = "malo_" + std::to_string(::getpid());
  const std::vector<std::vector<std::string>> cases = {
      {"artic.dbf", "../" + evil},
      {"/tmp/" + evil},
      {"sub/" + evil},
      {"sub/../" + evil},
      {".."},
      {"."},
      {"a\\..\\" + evil},
      {"temp.dbf"},
      {"velmora.jnl"},
      {"sub/"},
  };
  const auto before = files_of(c.data());
  for (const auto& names : cases) {
    const fs::path zip = crafted_zip(c.copies() / "VELMORA-EMPRESA-2026-12-24-1830.zip", names);
    EXPECT_THROW(restore_copy(c.data(), zip, christmas_eve()), CopyError) << names.back();
    EXPECT_EQ(files_of(c.data()), before) << names.back();
    for (const auto& e : fs::directory_iterator(c.data())) {
      EXPECT_FALSE(e.is_directory()) << e.path();  // no folder of former files, no scratch folder
    }
  }
  EXPECT_FALSE(fs::exists(c.root() / evil));
  EXPECT_FALSE(fs::exists(fs::path("/tmp") / evil));
  EXPECT_FALSE(fs::exists(c.data() / "sub"));

  // Two entries of the same name (the second name patched in the file's bytes).
  const fs::path zip =
      crafted_zip(c.copies() / "VELMORA-EMPRESA-2026-12-24-1831.zip", {"dup.dbf", "dupXdbf"});
  std::string bytes = read_file(zip);
  for (std::size_t at = bytes.find("dupXdbf"); at != std::string::npos;
       at = bytes.find("dupXdbf", at))
    bytes[at + 3] = '.';
  write_file(zip, bytes);
  EXPECT_THROW(restore_copy(c.data(), zip, christmas_eve()), CopyError);
  EXPECT_EQ(files_of(c.data()), before);
}

TEST(Restore, ADamagedCopyIsRefusedAndChangesNothing) {
  Company c;
  fill(c);
  const CopyMade made = make_copy(c.data(), christmas_eve());
  write_file(c.data() / "artic.dbf", "de hoy");
  const auto before = files_of(c.data());
  const std::string sound = read_file(made.copy.path);

  // A byte changed inside the compressed data of a file, a copy cut short, no zip at all.
  std::string flipped = sound;
  flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x55);
  const std::vector<std::string> damaged = {flipped, sound.substr(0, sound.size() / 2),
                                            "esto no es un zip"};
  for (const std::string& bytes : damaged) {
    write_file(made.copy.path, bytes);
    EXPECT_THROW(restore_copy(c.data(), made.copy.path, christmas_eve(19)), CopyError);
    EXPECT_EQ(files_of(c.data()), before);
    for (const auto& e : fs::directory_iterator(c.data()))
      EXPECT_FALSE(e.is_directory()) << e.path();
  }
}

}  // namespace
}  // namespace backup

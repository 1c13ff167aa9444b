// The files of the print jobs: names made safe, no earlier file replaced, nothing left
// behind by a file not finished.

#include "printing/job_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "data/test_support.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "printing/test_support.h"

namespace printing {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;

TEST(JobFiles, NamePart) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FAC-A-000045", "FAC-A-000045"},
      {"ALB-2-Ñ-000123"_cp, "ALB-2-N-000123"},
      {"Año ÁÉÍÓÚ çü"_cp, "Ano_AEIOU_cu"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {".oculto", "_oculto"},
      {"a/b\\c:d*e?f", "a_b_c_d_e_f"},
      {"", ""},
      {std::string(100, 'x'), std::string(60, 'x')},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(file_name_part(name), expected) << name;
}

TEST(JobFiles, CommitNeverReplacesAndAnUnfinishedFileLeavesNothing) {
  data::testing::DataDir dir;
  const fs::path folder = dir.path() / "pdf" / "sub";
  const mode_t umask_before = ::umask(022);
  {
    NewFile f(folder, "FAC-A-000001", "pdf");
    f.write("primero");
    EXPECT_TRUE(fs::exists(f.scratch()));
    EXPECT_EQ(f.commit(), folder / "FAC-A-000001.pdf");
  }
  ::umask(umask_before);
  // Readable by others, as any file the user makes.
  EXPECT_EQ(fs::status(folder / "FAC-A-000001.pdf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  {
    NewFile f(folder, "FAC-A-000001", "pdf");
    f.write("segundo");
    // Another file of that name appears before this one is finished.
    testing::write_bytes(folder / "FAC-A-000001-2.pdf", "otro");
    EXPECT_EQ(f.commit(), folder / "FAC-A-000001-3.pdf");
  }
  fs::path scratch;
  {
    NewFile f(folder, "FAC-A-000001", "pdf");
    f.write("sin terminar");
    scratch = f.scratch();
  }
  EXPECT_FALSE(fs::exists(scratch));
  EXPECT_EQ(testing::read_bytes(folder / "FAC-A-000001.pdf"), "primero");
  EXPECT_EQ(testing::read_bytes(folder / "FAC-A-000001-2.pdf"), "otro");
  EXPECT_EQ(testing::read_bytes(folder / "FAC-A-000001-3.pdf"), "segundo");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
  {
    NewFile f(folder, "LISTADO", "csv", true);
    EXPECT_EQ(f.commit(), folder / "LISTADO-1.csv");
  }
  // A folder that cannot be made.
  testing::write_bytes(dir.path() / "fichero", "x");
  EXPECT_THROW(NewFile(dir.path() / "fichero" / "pdf", "A", "pdf"), base::PrinterError);
}

}  // namespace
}  // namespace printing

// Tables checked against independent readers and writers: dbfread, python3-dbf and Perl XBase.
// Each reader prints the records as "flag|field|..." (see testdata/read_python.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/base/cp850.h"
#include "platform/table/dbf.h"
#include "platform/table/test_support.h"

namespace table {
namespace {

using namespace base::literals;
using testing::TempDirTest;

// Checks the table engine against other DBF implementations in both directions: a table created
// here is dumped by an external script, and a table written by an external script is opened, read
// and extended here. A row of kTools supplies the interpreter probe and script names, the fixture
// builds the shell command from them, and the output is compared as sorted text lines with
// kExpected. Tables live in inner blocks so that they are gone before a tool reads the file, since
// an open one keeps its slack and its lock. A tool that is not installed skips its tests.
const std::string kScripts = std::string(VELMORA_SOURCE_DIR) + "/src/platform/table/testdata/";
// 703 characters, more than one 512-byte dBASE III memo block, so reading it back has to continue
// past the first block.
const std::string kLong = std::string(700, 'x') + "fin";

// The records both the reference writers and our own test write.
const std::vector<std::string> kExpected = {
    " |Señor Núñez|1234.5000|2026-12-22|T|Año nuevo: ñ á é í ó ú",
    "*|borrado|-3.0000|None|F|",
    " |largo|0.2500|1999-01-31|None|" + kLong,
};

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// The command that runs `module`'s Python (Debian's python3 first: a python3 earlier on the
// PATH may lack the Debian modules), or "" when no python3 has it.
std::string python_with(const std::string& module) {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(py) + " -c 'import " + module + "' >/dev/null 2>&1";
    // A missing interpreter makes the shell exit with 127 and a missing module makes Python exit
    // with 1; either way the loop goes on to the next candidate.
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return {};
}

bool have_perl_xbase() { return std::system("perl -MXBase -e 1 >/dev/null 2>&1") == 0; }

// Output lines of `cmd`, sorted; the exit status goes to `status`.
std::vector<std::string> run_lines(const std::string& cmd, int& status) {
  std::vector<std::string> lines;
  // Error output is merged in, so a script's failure message shows up in the mismatch that the
  // test prints.
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return lines;
  }
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // This is a wait status, not an exit code (an exit with 1 normally arrives as 256), so callers
  // only compare it with 0.
  status = ::pclose(p);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Tool {
  const char* name;
  // Called when a test runs, so no process is started while the table of tools is built.
  std::string (*available)();  // the interpreter command, "" when missing
  const char* read_script;     // arguments before the file name
  const char* write_script;
};

// Rows without a write_script must come first: the Writers suite starts at the second row and
// appends that pointer to a string.
const Tool kTools[] = {
    {"dbfread", [] { return python_with("dbfread"); }, "read_python.py dbfread", nullptr},
    {"python3-dbf", [] { return python_with("dbf"); }, "read_python.py dbf", "write_pydbf.py"},
    {"Perl XBase", [] { return have_perl_xbase() ? std::string("perl") : std::string(); },
     "read_xbase.pl", "write_xbase.pl"},
};

class CrossCheckTest : public TempDirTest, public ::testing::WithParamInterface<Tool> {
 protected:
  std::string interpreter() { return GetParam().available(); }
  // read_script stays unquoted because it may carry an argument of its own, as in "read_python.py
  // dbfread"; only the file name is quoted.
  std::vector<std::string> read_with_tool(const std::filesystem::path& file, int& status) {
    return run_lines(interpreter() + " " + kScripts + GetParam().read_script + " " +
                         shell_quote(file.string()),
                     status);
  }
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_P(CrossCheckTest, ReadsTheTablesWeWrite) {
  if (interpreter().empty()) GTEST_SKIP() << GetParam().name << " is not installed";
  {
    auto t = DbfFile::create(dir_, "CROSS", {{"NOMBRE", 'C', 20, 0}, {"IMPORTE", 'N', 10, 2},
                                             {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0},
                                             {"NOTAS", 'M', 10, 0}});
    uint32_t r = t->append_blank();
    t->put(r, 0, base::Value("Señor Núñez"_cp));
    t->put(r, 1, base::Value(1234.5));
    t->put(r, 2, base::Value(base::make_date(2026, 12, 22)));
    t->put(r, 3, base::Value(true));
    t->put(r, 4, base::Value("Año nuevo: ñ á é í ó ú"_cp));
    // Date and memo are never put in this record, so they stay blank and the readers must print
    // None and an empty text.
    r = t->append_blank();
    t->put(r, 0, base::Value("borrado"));
    t->put(r, 1, base::Value(-3));
    t->put(r, 3, base::Value(false));
    t->set_deleted(r, true);
    r = t->append_blank();
    t->put(r, 0, base::Value("largo"));
    t->put(r, 1, base::Value(0.25));
    t->put(r, 2, base::Value(base::make_date(1999, 1, 31)));
    t->put(r, 4, base::Value("descartado"));  // rewritten: the reader must follow the new block
    t->put(r, 4, base::Value(kLong));
  }
  int status = 0;
  const auto lines = read_with_tool(dir_ / "CROSS.DBF", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, sorted(kExpected));
}

// The tools that write tables too.
class WriterCrossCheckTest : public CrossCheckTest {};

TEST_P(WriterCrossCheckTest, OpensTheTablesItWritesAndAddsToThem) {
  if (interpreter().empty()) GTEST_SKIP() << GetParam().name << " is not installed";
  // Lower case on purpose: opening "THEIRS" below must find it through the case-insensitive lookup
  // with the extension added.
  const std::filesystem::path file = dir_ / "theirs.dbf";
  int status = 0;
  const auto out = run_lines(interpreter() + " " + kScripts + GetParam().write_script + " " +
                                 shell_quote(file.string()),
                             status);
  ASSERT_EQ(status, 0) << (out.empty() ? "" : out[0]);
  {
    auto t = DbfFile::open(dir_, "THEIRS");
    ASSERT_EQ(t->record_count(), 3u);
    EXPECT_TRUE(t->has_memo());
    // get() keeps the full field width, here 11 characters and 9 blanks for a width of 20, while
    // the tools' lines have the padding removed.
    EXPECT_EQ(t->get(1, 0), base::Value("Señor Núñez         "_cp));
    EXPECT_EQ(t->get(1, 1), base::Value(1234.5));
    EXPECT_EQ(t->get(1, 2), base::Value(base::make_date(2026, 12, 22)));
    EXPECT_EQ(t->get(1, 3), base::Value(true));
    EXPECT_EQ(t->get(1, 4), base::Value("Año nuevo: ñ á é í ó ú"_cp));
    EXPECT_TRUE(t->deleted(2));
    EXPECT_FALSE(t->deleted(1));
    EXPECT_EQ(t->get(2, 1), base::Value(-3));
    EXPECT_EQ(t->get(2, 2), base::Value(base::Date{}));
    EXPECT_EQ(t->get(2, 4), base::Value(""));
    EXPECT_EQ(t->get(3, 1), base::Value(0.25));
    // The tools print None for this field; get() has no third state and gives false for anything
    // but T, t, Y or y.
    EXPECT_EQ(t->get(3, 3), base::Value(false));
    EXPECT_EQ(t->get(3, 4), base::Value(kLong));
    // Added to with our engine, the table must still read right in the other tool.
    const uint32_t r = t->append_blank();
    t->put(r, 0, base::Value("añadido"_cp));
    t->put(r, 1, base::Value(7));
    t->put(r, 2, base::Value(base::make_date(2000, 2, 29)));
    t->put(r, 3, base::Value(true));
    t->put(r, 4, base::Value("memo añadido"_cp));
  }
  std::vector<std::string> want = kExpected;
  want.push_back(" |añadido|7.0000|2000-02-29|T|memo añadido");
  const auto lines = read_with_tool(file, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, sorted(want));
}

// GoogleTest accepts only letters, digits and underscores in these names, so "python3-dbf" becomes
// "python3dbf".
std::string tool_name(const ::testing::TestParamInfo<Tool>& info) {
  std::string n = info.param.name;
  n.erase(std::remove_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
          n.end());
  return n;
}

INSTANTIATE_TEST_SUITE_P(Readers, CrossCheckTest, ::testing::ValuesIn(kTools), tool_name);
INSTANTIATE_TEST_SUITE_P(Writers, WriterCrossCheckTest, ::testing::ValuesIn(kTools + 1, std::end(kTools)),
                         tool_name);

}  // namespace
}  // namespace table

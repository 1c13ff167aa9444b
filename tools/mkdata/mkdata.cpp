// mkdata: writes a data directory the program can start in.
//
//   mkdata --empty DIR   what a new company starts from: the eight templates (".nue", and
//                        "formul.nut" for the format memos), "paramsa" with its one record
//                        marked deleted (the first-run mark), an empty "impres" and the
//                        control-code help list "codigos.ext".  The other tables are created
//                        from their templates at the first start.
//   mkdata --demo DIR    the same, plus the demo company's records.
//
// The directory is created if missing; existing files of the same names are replaced.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/catalogue.h"
#include "platform/base/errors.h"
#include "platform/table/dbf.h"

namespace {

namespace fs = std::filesystem;

void write_paramsa_record(table::DbfFile& t, bool demo) {
  using base::Value;
  const uint32_t rec = t.append_blank();
  auto put = [&](const char* field, const Value& v) { t.put(rec, t.field_index(field), v); };
  put("MAXNIVEL", 7);
  put("GRPCLIE", "43");
  put("GRPPROV", "40");
  put("DEFIVA", 16);
  put("DEFREC", 4.0);
  put("DEFTIPO", "2");
  put("IVAINC", "N");
  put("SFACT", "A");
  put("SPCLI", "A");
  put("SPPRO", "A");
  put("SINVE", "A");
  put("COLOR", false);
  if (demo) {
    put("NOMEMP", "SUMINISTROS VELMORA, S.L.");
    put("DIREMP", "Calle Mayor, 14");
    put("LOCEMP", "MADRID");
    put("CPEMP", "28013");
    put("PROEMP", "MADRID");
    put("CIFEMP", "B-28123456");
    put("TLFEMP", "91 555 12 34");
    put("DEFCLI", "4300000");
  }
  t.set_deleted(rec, true);  // first-run mark: the colour question comes at the first start
}

void write_directory(const fs::path& dir, bool demo) {
  fs::create_directories(dir);
  for (const data::TableDef& def : data::upgradable_tables()) {
    const std::string base(def.base);
    // The template of the current layout; formul's memo template comes along as ".nut".
    {
      auto tpl = table::DbfFile::create(dir, base + ".nue", def.fields);
      if (def.base == "paramsa") write_paramsa_record(*tpl, demo);
      tpl->close();
    }
    if (fs::exists(dir / (base + ".dbt"))) fs::rename(dir / (base + ".dbt"), dir / (base + ".nut"));
    if (fs::exists(dir / (base + ".DBT"))) fs::rename(dir / (base + ".DBT"), dir / (base + ".nut"));
  }
  // The delivered tables that the first start does not make from a template.
  fs::copy_file(dir / "paramsa.nue", dir / "paramsa.dbf", fs::copy_options::overwrite_existing);
  fs::copy_file(dir / "impres.nue", dir / "impres.dbf", fs::copy_options::overwrite_existing);
  {
    const data::TableDef& def = data::codigos_table();
    auto t = table::DbfFile::create(dir, def.file, def.fields);
    t->close();
  }
}

int usage() {
  std::fprintf(stderr, "usage: mkdata --empty DIR | --demo DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  bool demo;
  if (std::strcmp(argv[1], "--empty") == 0) {
    demo = false;
  } else if (std::strcmp(argv[1], "--demo") == 0) {
    demo = true;
  } else {
    return usage();
  }
  try {
    write_directory(argv[2], demo);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdata: %s\n", e.what());
    return 1;
  }
  std::printf("mkdata: %s data directory written in %s\n", demo ? "demo" : "empty", argv[2]);
  return 0;
}

// mkdata: writes a data directory the program can start in.
//
//   mkdata --empty DIR   what a new company starts from: the eight templates (".nue", and
//                        "formul.nut" for the format memos), "paramsa" with its one record
//                        marked deleted (the first-run mark), an empty "impres", the
//                        control-code help list "codigos.ext" and the table of document
//                        formats with one format per document type (the texts of
//                        tools/mkdata/formats).  The other tables are created from their
//                        templates at the first start.
//   mkdata --demo DIR    the same, plus the demo company's records.
//
// The directory is created if missing; one that already holds tables is refused.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/delivered.h"
#include "masters/demo_data.h"
#include "printing/delivered_formats.h"
#include "printing/demo.h"
#include "sales/demo_notes.h"

namespace {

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
    data::write_data_directory(argv[2], demo);
    printing::write_delivered_formats(argv[2]);
    if (demo) {
      masters::write_demo_records(argv[2]);
      sales::write_demo_notes(argv[2]);
      printing::write_demo_printers(argv[2]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdata: %s\n", e.what());
    return 1;
  }
  std::printf("mkdata: %s data directory written in %s\n", demo ? "demo" : "empty", argv[2]);
  return 0;
}

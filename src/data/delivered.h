#ifndef DATA_DELIVERED_H
#define DATA_DELIVERED_H

// The delivered data directory: what a new company starts from, and the demo company.
//
//   empty: the eight templates (".nue", and "formul.nut" for the format memos), "paramsa"
//          with its one record marked deleted (the first-run mark), an empty "impres" and
//          the control-code help list "codigos.ext".  The other tables are created from
//          their templates at the first start.
//   demo:  the same, with the demo company in the parameter record.
//
// The directory is created if missing.  A directory that already holds a table or memo file
// (".dbf", ".dbt") is refused with std::runtime_error: a company's data is never written over.

#include <filesystem>

namespace data {

void write_data_directory(const std::filesystem::path& dir, bool demo);

}  // namespace data

#endif

#ifndef MASTERS_DEMO_DATA_H
#define MASTERS_DEMO_DATA_H

// The demo company's master records: customers and suppliers (CLIENTES) and articles
// (ARTIC), written into a data directory.  A table that is missing is made in its current
// layout; the records go at its end and its index files are built again, so the directory
// opens as it is.

#include <filesystem>

namespace masters {

// Writes a dozen customers (group 43, the cash customer 4300000 among them), four suppliers
// (group 40) and fifty articles with prices, units, locations and suppliers.  Codes are 7
// characters (the demo's entity-code length).  The tables must not be open elsewhere.
void write_demo_records(const std::filesystem::path& dir);

}  // namespace masters

#endif

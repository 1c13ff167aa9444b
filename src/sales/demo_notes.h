#ifndef SALES_DEMO_NOTES_H
#define SALES_DEMO_NOTES_H

// The demo company's delivery notes: supplier notes (goods received) and customer notes
// (goods sent) over the last four months of 2026, some lines not yet received or delivered,
// saved through the delivery-note screen's own save so that the article figures agree with
// the lines.  Runs after the master records are in the directory (masters/demo_data.h).

#include <filesystem>

namespace sales {

// Writes the notes into the data directory `dir` (its tables are made from their templates
// when missing).  Returns the number of notes written.  The tables must not be open
// elsewhere.
int write_demo_notes(const std::filesystem::path& dir);

}  // namespace sales

#endif

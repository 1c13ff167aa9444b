// A screen's save: one transaction, committed; a write error shown and the save undone.

#include "ui/saving.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "ui/session.h"

namespace ui {
namespace {

TEST(SaveRecord, CommitsOrShowsTheWriteErrorAndSaysSo) {
  console::HeadlessBackend term;
  term.keep_shots();
  console::Console con{term};
  Session s{con, "/nonexistent-data"};
  int writes = 0;
  EXPECT_TRUE(save_record(s, [&] { ++writes; }));
  EXPECT_EQ(writes, 1);

  term.keys({console::key::kSpace});  // the error box
  EXPECT_FALSE(save_record(s, [&] {
    ++writes;
    throw base::WriteError("TABLA", 1011, "write", "pwrite", "/nonexistent-data/clientes.dbf",
                           ENOSPC);
  }));
  EXPECT_EQ(writes, 2);
  EXPECT_TRUE(term.ever_seen(-1, "No se ha podido grabar el fichero clientes.dbf"));
  EXPECT_EQ(term.keys_left(), 0u);

  // Any other failure is no matter of the save: it goes on to the protected block.
  EXPECT_THROW(save_record(s, [] { throw base::CorruptFileError("INDICE", 1, "roto"); }),
               base::CorruptFileError);
}

}  // namespace
}  // namespace ui

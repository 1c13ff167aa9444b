#include "platform/os/dir_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/errors.h"

namespace {

namespace fs = std::filesystem;

// The lock is one per open of the directory, so a second holder in this same process is
// refused as another program would be, and the directory is free again once the first goes.
TEST(DirectoryLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  char tmpl[] = "/tmp/dir_lock_test_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  {
    os::DirectoryLock first(dir);
    try {
      os::DirectoryLock second(dir);
      ADD_FAILURE() << "the directory was taken twice";
    } catch (const base::OpenError& e) {
      EXPECT_TRUE(os::DirectoryLock::held_elsewhere(e.os_code()));
      EXPECT_EQ(e.subcode(), 4);
      EXPECT_EQ(e.filename(), dir.string());
    }
  }
  EXPECT_NO_THROW(os::DirectoryLock again(dir));
  try {
    os::DirectoryLock missing(dir / "no");
    ADD_FAILURE() << "a missing directory was taken";
  } catch (const base::OpenError& e) {
    EXPECT_FALSE(os::DirectoryLock::held_elsewhere(e.os_code()));
    EXPECT_EQ(e.subcode(), 3);
  }
  fs::remove_all(dir);
}

}  // namespace

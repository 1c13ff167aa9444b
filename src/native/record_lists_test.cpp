/*
 * Checks the packed lists at three levels: the exact bytes of one number, reading elements from
 * hand-built and appended lists, and the zero result for indexes outside the whole elements.
 */
#include "native/record_lists.h"

#include <gtest/gtest.h>

#include <cmath>

namespace native {
namespace {

TEST(RecordListsTest, L2binIsLittleEndianSigned32) {
  // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
  EXPECT_EQ(L2BIN(7), std::string("\x07\x00\x00\x00", 4));
  EXPECT_EQ(L2BIN(1234567), std::string("\x87\xD6\x12\x00", 4));
  EXPECT_EQ(L2BIN(-1), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(L2BIN(INT32_MIN), std::string("\x00\x00\x00\x80", 4));
  for (int32_t n : {0, 1, 255, 256, 65536, -2, 2147483647, INT32_MIN}) EXPECT_EQ(BIN2L(L2BIN(n)), n);
  EXPECT_EQ(BIN2L("abc"), 0);
}

TEST(RecordListsTest, VmReadsTheElementsOfTheList) {
  const std::string list = L2BIN(7) + L2BIN(1234567);
  EXPECT_EQ(VM(list, 2), 1234567);
  EXPECT_EQ(VM(list, 1), 7);
  EXPECT_EQ(VM(list, 1.9), 7);  // the index is taken as an integer
  EXPECT_EQ(VM(std::string("\xFF\xFF\xFF\xFF", 4), 1), -1);

  std::string built;
  for (int32_t r = 1; r <= 300; ++r) append_record(built, r * 1000);
  ASSERT_EQ(record_count(built), 300u);
  for (int i = 1; i <= 300; ++i) EXPECT_EQ(VM(built, i), i * 1000);
}

TEST(RecordListsTest, VmOutsideTheListGivesZero) {
  const std::string list = L2BIN(7) + L2BIN(8);
  // 65537 would come out as 1 if the index were cut to 16 bits, and 0.5 truncates to 0, below the
  // first element.
  for (double index : {0.0, -1.0, 3.0, 65537.0, 1e300, -1e300, 0.5, std::nan(""), static_cast<double>(INFINITY)}) {
    EXPECT_EQ(VM(list, index), 0) << index;
  }
  EXPECT_EQ(VM("", 1), 0);
  const std::string ragged = list + "\x01\x02";  // an incomplete last element
  EXPECT_EQ(record_count(ragged), 2u);
  EXPECT_EQ(VM(ragged, 2), 8);
  EXPECT_EQ(VM(ragged, 3), 0);
  EXPECT_EQ(VM("\x01\x02\x03", 1), 0);
}

}  // namespace
}  // namespace native

#include "text/scan.h"

#include <gtest/gtest.h>

TEST(ScanSmoke, DigitValue) {
  EXPECT_EQ(digitValue('c'), 12);
  EXPECT_EQ(digitValue('\0'), 16);
}

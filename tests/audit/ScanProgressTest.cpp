// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ScanProgress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

TEST(ScanProgress, LineShowsFilesMegabytesRateAndTimeLeft) {
    // Time left is the remaining bytes over the average rate: 180 MB at 1.5 MB/s is 120 s.
    EXPECT_EQ(ScanProgress::line(5, 10, 3'000'000, 183'000'000, 2.0), "  5/10 files, 3.0/183.0 MB, 1.5 MB/s, 2:00 left");
    EXPECT_EQ(ScanProgress::line(0, 10, 0, 5'000'000, 0.0), "  0/10 files, 0.0/5.0 MB, 0.0 MB/s");
    // Once all bytes are done the time left disappears, but the rate stays.
    EXPECT_EQ(ScanProgress::line(10, 10, 5'000'000, 5'000'000, 1.0), "  10/10 files, 5.0/5.0 MB, 5.0 MB/s");
}

}  // namespace
}  // namespace sw::audit

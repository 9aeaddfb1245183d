// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "core/NoReplaceRename.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw::audit {
namespace {

// Checks the three outcomes of moveNoReplace on real files in a temporary folder: a taken target
// leaves both files as they were, a free target is reached though its parent folders do not exist
// yet, and a missing source reports failure.
TEST(FileMover, MovesButNeverReplaces) {
    sw::test::TempDir dir;
    sw::test::writeBytes(dir / "a", "A");
    sw::test::writeBytes(dir / "b", "B");
    EXPECT_EQ(moveNoReplace(dir / "a", dir / "b").outcome, MoveOutcome::clash);
    EXPECT_EQ(sw::test::readBytes(dir / "a"), "A");
    EXPECT_EQ(sw::test::readBytes(dir / "b"), "B");
    EXPECT_EQ(moveNoReplace(dir / "a", dir / "new/deep/c").outcome, MoveOutcome::moved);
    EXPECT_EQ(sw::test::readBytes(dir / "new/deep/c"), "A");
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    EXPECT_EQ(moveNoReplace(dir / "missing", dir / "d").outcome, MoveOutcome::failed);
}

}  // namespace
}  // namespace sw::audit

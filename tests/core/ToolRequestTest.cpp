// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NoReplaceRename.h"
#include "core/SeparatorRule.h"
#include "core/ToolCommand.h"
#include "core/ToolRequest.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

// Checks the parts a tool run is put together from: the words of a request, the report names, the
// separator rule, the test for a read-only medium and a rename that does not overwrite. A request
// goes both ways: params() writes the words, splitParams cuts them up and parseToolRequest
// rebuilds an equal request. Tests that touch files work in a TempDir of their own, so their order
// does not matter.
TEST(ToolRequest, ParameterStringsReadBackToTheSameRequest) {
    const struct {
        std::string params;
        ToolRequest request;
    } cases[] = {
        {"rename SEP_ changes- dirs", {ToolVerb::rename, false, "_", ChangeLog::all, true, true, false}},
        {"renamebad changesnew-", {ToolVerb::renamebad, false, "", ChangeLog::changedOnly, true, false, false}},
        {"listd", {ToolVerb::list, true, "", ChangeLog::none, false, false, false}},
        {"scannewd deep", {ToolVerb::scannew, true, "", ChangeLog::none, false, false, true}},
        {"rename SEP\u00e9 changesnew", {ToolVerb::rename, false, "\u00e9", ChangeLog::changedOnly, false, false, false}},
        {"movebad", {ToolVerb::movebad, false, "", ChangeLog::none, false, false, false}},
    };
    for (const auto& c : cases) {
        // Comparing the text as well pins the spelling and order of the words: a d on the verb
        // stands for the second field, as in "listd", and a minus after "changes" or "changesnew"
        // for the fifth.
        EXPECT_EQ(c.request.params(), c.params);
        const auto parsed = parseToolRequest(splitParams(c.params));
        ASSERT_TRUE(parsed.ok()) << c.params << ": " << parsed.error().message;
        EXPECT_EQ(*parsed, c.request) << c.params;
    }
}

TEST(ToolRequest, WrongWordsAreNamed) {
    // The entries are a d on a verb that takes none, an unknown word, a separator file names
    // cannot hold, two characters after SEP, and a change word or a separator given twice.
    for (const std::string params : {"renamed", "moved", "list nonsense", "rename SEP/", "rename SEPab",
                                     "rename changes changesnew", "rename SEP_ SEP-"}) {
        const auto parsed = parseToolRequest(splitParams(params));
        ASSERT_FALSE(parsed.ok()) << params;
        // A quote mark in first place means the message opens with the quoted word and not with
        // general text.
        EXPECT_EQ(parsed.error().message.front(), '\'') << parsed.error().message;
    }
    // No words at all is an error too; no verb is assumed.
    EXPECT_FALSE(parseToolRequest({}).ok());
}

TEST(ToolRequest, ReportNamesFollowTheShortName) {
    // The short name is put in front letter for letter, case included, and the last two names
    // carry no extension.
    const ReportNames names("GBx");
    EXPECT_EQ(names.miss, "GBxMiss.txt");
    EXPECT_EQ(names.groupinfo, "GBxMiss-groupinfo.txt");
    EXPECT_EQ(names.renamed, "GBxRen");
    EXPECT_EQ(names.checked, "GBxChk");
}

TEST(ToolRequest, WritableFolderIsNoReadOnlyMedium) {
    test::TempDir dir;
    EXPECT_FALSE(isReadOnlyMedium(dir.path()));
}

TEST(SeparatorRule, OneCharacterAFileNameTakes) {
    // Each row has one verdict per character set. The euro sign lies above U+00FF but has a place
    // in Windows-1252, so it passes both; the Chinese character and the emoji pass as UTF-8 only.
    const struct {
        std::string value;
        bool utf8, windows;
    } cases[] = {
        {"_", true, true},         {"\u00e9", true, true},   {"\u00b7", true, true}, {"\u20ac", true, true},
        {"\u4e2d", true, false},   {"\U0001F600", true, false},
        {"", false, false},        {"ab", false, false},     {"\u00e9x", false, false},
        {"\xe9", false, false},    {"\xc0\xaf", false, false},  // Latin-1 byte; overlong "/"
        {"\x7f", false, false},    {"\t", false, false},     {"\u0085", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseSeparator(c.value, SeparatorCharset::utf8).ok(), c.utf8) << c.value;
        EXPECT_EQ(parseSeparator(c.value, SeparatorCharset::windows1252).ok(), c.windows) << c.value;
    }
    // Characters Windows does not allow in file names, here given without a character set so that
    // the default one is used.
    for (const char c : std::string_view("\\/:*?\"<>")) EXPECT_FALSE(parseSeparator(std::string(1, c)).ok()) << c;
    // The result is the whole two-byte sequence of the first letter, not its first byte alone.
    EXPECT_EQ(firstUtf8Character("\u00e9t\u00e9"), "\u00e9");
}

TEST(NoReplaceRename, NeverReplacesAFile) {
    test::TempDir dir;
    test::writeBytes(dir / "a", "first");
    test::writeBytes(dir / "b", "second");
    // Both names exist, so the call has to fail, name the target that stands in the way and leave
    // the contents of both files as they were.
    const auto refused = renameNoReplace(dir / "a", dir / "b");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find((dir / "b").string()), std::string::npos);
    EXPECT_EQ(test::readBytes(dir / "b"), "second");
    EXPECT_EQ(test::readBytes(dir / "a"), "first");
    // With a free target the same call succeeds, and the source name is gone afterwards: a move,
    // not a copy.
    ASSERT_TRUE(renameNoReplace(dir / "a", dir / "c").ok());
    EXPECT_EQ(test::readBytes(dir / "c"), "first");
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
}

}  // namespace
}  // namespace sw

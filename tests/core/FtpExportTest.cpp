// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FtpExport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sw;
using sw::test::readBytes;
using sw::test::TempDir;
using sw::test::writeBytes;
namespace fs = std::filesystem;

namespace {

// Checks the export of a name list to a download list for an FTP client. readexportsource turns a
// miss list or a plain list into names, writedownloadlist maps each name and its category to a
// path and writes a line for it, and the exportFile helper chains the two. Names that cannot be a
// file name are left out and reported, whereas bad options refuse the whole export. A failed
// export has to leave an existing output as it was, so some tests write "old" there first.
const std::string kMissList = " You are missing 3 of 10 known NES/Famicom\r\n\r\nBlocky Quest (E) [!]\r\n\r\nRace Day";

// Sets the server directory alone. The client and the extension keep their defaults, and the
// expected lines below rest on these being the plain path form and "zip".
DownloadListOptions bpftp() {
    DownloadListOptions o;
    o.romsdir = "/roms/gameboy/gbxren/";
    return o;
}

/** Reads a list as the export dialog does and writes it. */
Result<DownloadListSummary> exportFile(const fs::path& list, const DownloadListOptions& options,
                                       const CategoryTable* categories, const fs::path& out,
                                       const Progress& progress = {}) {
    // A list that cannot be read returns here, before the output is touched.
    auto source = readexportsource(list);
    if (!source) return source.error();
    return writedownloadlist(source->names, options, categories, out, progress);
}

// Uses the same two files on each call, so a second call in one test replaces the list and the
// output of the first.
std::string exportOf(const TempDir& dir, const std::string& list, const DownloadListOptions& options,
                     const CategoryTable* categories = nullptr) {
    writeBytes(dir / "list.txt", list);
    auto written = exportFile(dir / "list.txt", options, categories, dir / "out.txt");
    EXPECT_TRUE(written.ok()) << (written ? "" : written.error().message);
    return readBytes(dir / "out.txt");
}

}  // namespace

TEST(FtpExport, BulletProofListSkipsTheMissHeaderAndWritesEachNameOnce) {
    TempDir dir;
    EXPECT_EQ(exportOf(dir, kMissList, bpftp()),
              "/roms/gameboy/gbxren/Blocky Quest (E) [!].zip\r\n"
              "/roms/gameboy/gbxren/.zip\r\n"  // an empty line is an entry with an empty name
              "/roms/gameboy/gbxren/Race Day.zip\r\n");
    // A plain list has no header: its first line is a name too.
    EXPECT_EQ(exportOf(dir, "A\nB\n", bpftp()), "/roms/gameboy/gbxren/A.zip\r\n/roms/gameboy/gbxren/B.zip\r\n");
    EXPECT_EQ(exportOf(dir, "", bpftp()), "");
}

TEST(FtpExport, ReadsAMissListsEntriesAndSystemOrEveryLineOfAPlainList) {
    TempDir dir;
    writeBytes(dir / "NESMiss.txt", kMissList);
    auto miss = readexportsource(dir / "NESMiss.txt");
    ASSERT_TRUE(miss.ok()) << miss.error().message;
    // The blank line right below the header belongs to the header. The next one is an entry with
    // an empty name, which makes up the 3 that the header counts.
    EXPECT_EQ(miss->names, (std::vector<std::string>{"Blocky Quest (E) [!]", "", "Race Day"}));
    EXPECT_EQ(miss->shortname, "Nes");
    EXPECT_TRUE(miss->misslist);
    writeBytes(dir / "plain.txt", "A\r\n\r\nB");
    auto plain = readexportsource(dir / "plain.txt");
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    EXPECT_EQ(plain->names, (std::vector<std::string>{"A", "", "B"}));
    EXPECT_FALSE(plain->misslist);
    auto missing = readexportsource(dir / "gone.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("gone.txt"), std::string::npos);
}

TEST(FtpExport, SepReplacesBlanksBeforeTheCategoryLookup) {
    TempDir dir;
    // Two patterns for the same game show which spelling is looked up: "Race Day" leads to Sport/,
    // and once SEP is "_" the name is "Race_Day" and leads to Racing/.
    const CategoryTable table = {{"*Quest*", "Adventure/Maze/"}, {"*Race Day*", "Sport/"}, {"*Race_Day*", "Racing/"}};
    DownloadListOptions options = bpftp();
    EXPECT_EQ(exportOf(dir, kMissList, options, &table),
              "/roms/gameboy/gbxren/Adventure/Maze/Blocky Quest (E) [!].zip\r\n"
              "/roms/gameboy/gbxren/.zip\r\n"
              "/roms/gameboy/gbxren/Sport/Race Day.zip\r\n");
    options.sep = "_";
    options.ext = "7z";
    EXPECT_EQ(exportOf(dir, kMissList, options, &table),
              "/roms/gameboy/gbxren/Adventure/Maze/Blocky_Quest_(E)_[!].7z\r\n"
              "/roms/gameboy/gbxren/.7z\r\n"
              "/roms/gameboy/gbxren/Racing/Race_Day.7z\r\n");
}

TEST(FtpExport, CategoryLookupSeesTheFinalDot) {
    TempDir dir;
    // The pattern needs a "y" right before the dot. "Day." has it and "Days." has not, so one name
    // gets the folder and the other stays in the server directory.
    const CategoryTable table = {{"*y.*", "EndsWithY/"}};
    EXPECT_EQ(exportOf(dir, "Day\nDays\n", bpftp(), &table),
              "/roms/gameboy/gbxren/EndsWithY/Day.zip\r\n/roms/gameboy/gbxren/Days.zip\r\n");
}

TEST(FtpExport, LeapQueueLinesKeepTheCategoryOutOfTheLocalPath) {
    TempDir dir;
    const CategoryTable table = {{"*Quest*", "Adventure/Maze/"}};
    DownloadListOptions options = bpftp();
    options.client = FtpClient::leapftp;
    options.localdir = "c:\\roms\\gameboy\\";
    writeBytes(dir / "list.txt", "Blocky Quest (E) [!]\n");
    auto written = exportFile(dir / "list.txt", options, &table, dir / "out.lqf");
    ASSERT_TRUE(written.ok());
    // The \x01 bytes part the fields of a queue line: the server path comes second and the local
    // path last. The category folder goes into the server path alone, and the file lands directly
    // in the local directory.
    EXPECT_EQ(readBytes(dir / "out.lqf"),
              "1\x01/roms/gameboy/gbxren/Adventure/Maze/Blocky Quest (E) [!].zip\x01"
              "0\x01"
              "c:\\roms\\gameboy\\Blocky Quest (E) [!].zip\r\n");
    EXPECT_EQ(written->written, 1u);
}

TEST(FtpExport, NamesThatAreNotPlainFileNamesAreLeftOutOfBothLists) {
    TempDir dir;
    const std::vector<std::string> names = {"Evil\x01" "0\x01" "c:\\x", "Tab\there", "Esc\x1b[2J", "..", ".",
                                            "..\\..\\Windows\\System32\\evil", "../up", "a/b", "c\\d"};
    // Two good names enclose the bad ones, so the test also sees that a refused name does not end
    // the export. "Wait... What" has its dots inside the name and has to pass.
    std::string list = "Wait... What (U)\n";
    for (const std::string& name : names) list += name + "\n";
    list += "Fine (U)\n";
    writeBytes(dir / "list.txt", list);
    for (const FtpClient client : {FtpClient::bpftp, FtpClient::leapftp}) {
        DownloadListOptions options = bpftp();
        options.client = client;
        auto written = exportFile(dir / "list.txt", options, nullptr, dir / "out");
        ASSERT_TRUE(written.ok()) << written.error().message;
        EXPECT_EQ(written->written, 2u);
        EXPECT_EQ(written->leftout, names);
        std::string out = readBytes(dir / "out");
        // Each line ends in one CR, so two of them mean two lines and no name that broke one up.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), 2);
        // The local directory is left at its default, "c:\", which gives each of the two leapftp
        // lines one backslash. The plain path form has none.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\\'), client == FtpClient::leapftp ? 2 : 0);
        // The only dots in a row are those inside a word.
        for (std::size_t at; (at = out.find("Wait... What")) != std::string::npos;) out.erase(at, 12);
        EXPECT_EQ(out.find(".."), std::string::npos) << out;
    }
}

TEST(FtpExport, CategoryFoldersThatLeadOutsideAreLeftOut) {
    TempDir dir;
    const CategoryTable table = {{"*Up*", "../../"}, {"*Root*", "/etc/"}, {"*Hid*", ".hid/"}};
    writeBytes(dir / "list.txt", "Up (U)\nRoot (U)\nHid (U)\n");
    auto written = exportFile(dir / "list.txt", bpftp(), &table, dir / "out.txt");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->leftout, (std::vector<std::string>{"Up (U)"}));
    // A leading "/" adds nothing to the server directory; a hidden folder is named as the audit tool names it.
    EXPECT_EQ(readBytes(dir / "out.txt"), "/roms/gameboy/gbxren/etc/Root (U).zip\r\n/roms/gameboy/gbxren/_hid/Hid (U).zip\r\n");
}

TEST(FtpExport, OptionsThatWouldBreakALineOrLeaveTheDirectoryAreRefused) {
    TempDir dir;
    writeBytes(dir / "list.txt", "A\n");
    writeBytes(dir / "out.txt", "old");
    struct Case {
        const char* what;
        // A pointer to a member lets each case spoil one option while the others stay valid, so a
        // refusal can be put down to that one.
        std::string DownloadListOptions::*field;
        const char* value;
    };
    const Case cases[] = {
        {"server CR", &DownloadListOptions::romsdir, "/roms/\r/"},
        {"server up", &DownloadListOptions::romsdir, "/roms/../../"},
        {"local control", &DownloadListOptions::localdir, "c:\\\x01"},
        {"local up", &DownloadListOptions::localdir, "c:\\dl\\..\\..\\Windows\\"},
        {"ext slash", &DownloadListOptions::ext, "zip/x"},
        {"ext LF", &DownloadListOptions::ext, "zip\n"},
        {"sep slash", &DownloadListOptions::sep, "/"},
        {"sep control", &DownloadListOptions::sep, "\t"},
    };
    // Both clients must refuse all the cases, a bad local directory too, although the plain path
    // form does not write it.
    for (const FtpClient client : {FtpClient::bpftp, FtpClient::leapftp}) {
        for (const Case& c : cases) {
            DownloadListOptions options = bpftp();
            options.client = client;
            options.*c.field = c.value;
            EXPECT_FALSE(exportFile(dir / "list.txt", options, nullptr, dir / "out.txt").ok()) << c.what;
        }
    }
    // After 16 refusals the earlier content still has to be there: a refusal may not truncate the
    // output first.
    EXPECT_EQ(readBytes(dir / "out.txt"), "old");
}

TEST(FtpExport, ANameStartingWithADotIsTheFileTheAuditToolNames) {
    TempDir dir;
    writeBytes(dir / "list.txt", ".hidden\n");
    DownloadListOptions options = bpftp();
    options.client = FtpClient::leapftp;
    ASSERT_TRUE(exportFile(dir / "list.txt", options, nullptr, dir / "out.lqf").ok());
    EXPECT_EQ(readBytes(dir / "out.lqf"), "1\x01/roms/gameboy/gbxren/_hidden.zip\x01" "0\x01" "c:\\_hidden.zip\r\n");
}

TEST(FtpExport, SepMayBeACharacterOfSeveralBytes) {
    TempDir dir;
    DownloadListOptions options = bpftp();
    options.sep = "\xc3\xa9";
    // Each blank becomes the two bytes of "é". The literal is split after \xa9 because "D" is a
    // hex digit and would be read into the escape.
    EXPECT_EQ(exportOf(dir, "Race Day (E)\n", options), "/roms/gameboy/gbxren/Race\xc3\xa9" "Day\xc3\xa9(E).zip\r\n");
}

TEST(FtpExport, CategoryFailureNeverTouchesAnExistingOutput) {
    TempDir dir;
    const Error loading{"Please put the latest Daviinfo.cfg in the shelfwarden directory"};
    writeBytes(dir / "NESMiss.txt", kMissList);
    // Opening the link for writing would empty the list it points to, so it has to be treated like
    // the list itself.
    fs::create_symlink(dir / "NESMiss.txt", dir / "link.txt");
    // The output may be the very list, or a link to it: it stays as it was.
    for (const char* existing : {"NESMiss.txt", "link.txt"}) {
        EXPECT_EQ(categoriesNotLoaded(dir / existing, loading).message, loading.message);
        EXPECT_EQ(readBytes(dir / existing), kMissList);
    }
    // A new output is created empty.
    EXPECT_EQ(categoriesNotLoaded(dir / "new.txt", loading).message, loading.message);
    EXPECT_TRUE(fs::is_regular_file(dir / "new.txt"));
    EXPECT_EQ(readBytes(dir / "new.txt"), "");
    // One that cannot be created adds its own reason to the message.
    const std::string message = categoriesNotLoaded(dir / "no" / "new.txt", loading).message;
    // rfind with position 0 can match at the start alone, so this asks whether the message begins
    // with the loading error and a line break.
    EXPECT_EQ(message.rfind(loading.message + "\n", 0), 0u);
    EXPECT_NE(message.find("no/new.txt"), std::string::npos);
}

TEST(FtpExport, FailuresLeaveTheOutputAsItWas) {
    TempDir dir;
    writeBytes(dir / "out.txt", "old");
    EXPECT_FALSE(exportFile(dir / "missing.txt", bpftp(), nullptr, dir / "out.txt").ok());
    EXPECT_FALSE(exportFile(dir.path(), bpftp(), nullptr, dir / "out.txt").ok());
    EXPECT_EQ(readBytes(dir / "out.txt"), "old");
    writeBytes(dir / "list.txt", "A\n");
    EXPECT_FALSE(exportFile(dir / "list.txt", bpftp(), nullptr, dir / "no" / "out.txt").ok());
}

TEST(FtpExport, ProgressRunsToTheEnd) {
    TempDir dir;
    std::string list = " You are missing 2 of 10 known NES/Famicom\n\n";  // the count is less than the lines
    for (int i = 0; i < 100000; ++i) list += "Name " + std::to_string(i) + "\n";
    writeBytes(dir / "list.txt", list);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    auto written = exportFile(dir / "list.txt", bpftp(), nullptr, dir / "out.txt",
                                     [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->written, 100000u);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().first, 0u);
    // The total comes from the names read and not from the header's 2, and the last call has to
    // report done equal to total.
    EXPECT_EQ(calls.back(), std::make_pair(std::size_t{100000}, std::size_t{100000}));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_LE(calls[i].first, calls[i].second);
        if (i > 0) {
            EXPECT_GE(calls[i].first, calls[i - 1].first);
        }
    }
    // Reporting each name would make 100000 calls; fewer than 3000 means that more than 33 names
    // pass between calls on average.
    EXPECT_LT(calls.size(), 3000u);
}

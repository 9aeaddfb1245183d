// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "core/Curator.h"
#include "core/SettingsFile.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace sw::test;

namespace fs = std::filesystem;

namespace {

// Runs the command-line program and checks its exit status, its output and the bytes of the files
// it writes. Input comes from sample files under exchange/ or is written into a TempDir. The tests
// pin one convention for the status: 0 for success, 2 for arguments or input that cannot be used,
// 1 when a file could not be written or copied. Written files are compared byte for byte, because
// line ends and separators belong to their formats.
std::string data(const char* name) { return dataFile(std::string("exchange/") + name).string(); }

// This is compared with the whole error output, so the wording and the final line break both have
// to match what the program prints.
const std::string kTotalWarning =
    "shelfwarden-cli: Since you haven't set all ROM directories and/or haven't installed all davixxx.exe files, the total number of "
    "known ROMs and the total number of missings ROMs will be reflected only by directories you have set.\n";

/** A limit on the size of the files this process and its children write; writes beyond it fail with EFBIG. */
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default a write past the limit ends the process with SIGXFSZ. An ignored signal stays
        // ignored across exec, so the program under test gets EFBIG as well. This comes before the
        // limit is lowered, so the low limit never applies with the default action.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The handler is restored after the limit, the reverse of the constructor's order and for
        // the same reason.
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the old limit in its own destructor while the first object still needs
    // the low one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

TEST(ExchangeCommands, EveryCommandHasHelp) {
    for (const char* command : {"compare", "totals", "listing", "category", "export", "copy"}) {
        const CliResult run = runCli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        // rfind with position 0 can match at the very start only, so 0 means that the help begins
        // with this usage line.
        EXPECT_EQ(run.out.rfind(std::string("Usage: shelfwarden-cli ") + command, 0), 0u) << command;
    }
}

TEST(ExchangeCommands, CompareCountsAndWritesBothResults) {
    TempDir dir;
    // One option takes its value as the next argument, the other after an equals sign; both forms
    // have to work.
    const CliResult run =
        runCli({"compare", data("mine.txt"), data("his.txt"), "--i-need", (dir / "INeed.txt").string(), "--he-needs=" + (dir / "HeNeed.txt").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "you need: 2\nhe needs: 2\n");
    // The result files end their lines with \r\n, while the counts on standard output end with a
    // plain \n.
    EXPECT_EQ(readBytes(dir / "INeed.txt"), "Blocky Quest (E) [!]\r\nZeta Run (U)\r\n");
    EXPECT_EQ(readBytes(dir / "HeNeed.txt"), "Alpha Maze (U)\r\nKart Fever (E)\r\n");
}

TEST(ExchangeCommands, CompareRefusesBadInput) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"compare", data("mine.txt"), data("newer.txt")},
         "shelfwarden-cli: You didn't use the same version of DaviXXX.exe, Process Canceled\n"},
        {{"compare", data("mine.txt"), data("Daviinfo.cfg")},
         "shelfwarden-cli: " + data("Daviinfo.cfg") + ": This file isn't a Valid Missing file\n"},
        {{"compare", data("mine.txt")}, "shelfwarden-cli: compare: give two Miss lists"},
        {{"compare", data("mine.txt"), data("his.txt"), "--both", "x"}, "shelfwarden-cli: compare: unknown option --both"},
    };
    // The first two cases fail on the content of a list, the last two on the arguments. All of
    // them end with status 2 and print nothing to standard output.
    for (const auto& c : cases) {
        const CliResult run = runCli(c.args);
        EXPECT_EQ(run.status, 2) << c.err;
        // Only the start of the message is compared, so more text may follow it.
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(ExchangeCommands, TotalsAndListingReadTheSettingsOfADirectory) {
    TempDir dir;
    sw::curator state;
    // System 9 is the one whose report is NESMiss.txt. No folder is set here for another system,
    // which is what kTotalWarning tells the user.
    ASSERT_TRUE(state.systems[9].setRomdir("nes"));  // relative to DIR
    writeBytes(dir / "settings.ini", sw::settingsBytes(state.systems));
    fs::create_directories(dir / "nes");
    const std::string report = " You are missing 4 of 120 known NES/Famicom\r\n\r\nZeta Run (U)\r\n";
    writeBytes(dir / "nes" / "NESMiss.txt", report);

    // Here the directory is given as an argument; the listing run below finds the settings through
    // its working directory instead.
    CliResult run = runCli({"totals", dir.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "You are missing 4 of 120 known roms\n");
    EXPECT_EQ(run.err, kTotalWarning);

    run = runCli({"listing", "DaviMiss.txt"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The listing is the total line, an empty line and then the report unchanged, followed by two
    // line ends.
    EXPECT_EQ(readBytes(dir / "DaviMiss.txt"), "You are missing 4 of 120 known roms\r\n\r\n" + report + "\r\n\r\n");

    // A heading without numbers cannot be added up. The command has to stop and name the file,
    // since counting it as zero would give a wrong total.
    writeBytes(dir / "nes" / "NESMiss.txt", " You are missing lots\r\n");
    run = runCli({"totals"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("NESMiss.txt"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");

    run = runCli({"totals", (dir / "nowhere").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("settings.ini"), std::string::npos);
}

TEST(ExchangeCommands, AFifoNamedSettingsIniIsRefusedNamedNeverWaitedOn) {
    TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // command that simply opened the path would hang.
    ASSERT_EQ(::mkfifo((dir / "settings.ini").c_str(), 0600), 0);
    for (const char* command : {"settings", "totals", "shelf"}) {
        SCOPED_TRACE(command);
        const CliResult run = runCli({command, dir.path().string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find((dir / "settings.ini").string() + ": not a regular file"), std::string::npos) << run.err;
    }
}

TEST(ExchangeCommands, ALineOver64KiBIsRefusedByFileAndLineAndNeverPrinted) {
    TempDir dir;
    const std::string list = (dir / "NESMiss.txt").string();
    // A Miss list whose third line is one byte over the limit; a line of just the limit is taken.
    writeBytes(list, " You are missing 2 of 9 known NES/Famicom\r\n\r\n" + std::string(65536, 'a') + "\r\n" +
                         std::string(65537, 'b') + "\r\nZeta Run (U)\r\n");
    // The list is passed in each place where these commands read one: as the main list, as the
    // list after --reshow, and as either side of compare.
    const std::vector<std::string> commands[] = {
        {"export", "--client", "bpftp", "--server-dir", "/roms/", list, (dir / "out.txt").string()},
        {"filter", list},
        {"filter", data("mine.txt"), "--reshow", list},
        {"compare", list, data("his.txt")},
        {"compare", data("mine.txt"), list},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front() + " " + args[1]);
        const CliResult run = runCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(list + ": line 4 is longer than 64 KiB"), std::string::npos) << run.err.substr(0, 300);
        // A message that quoted the line would be longer than 65536 bytes, so this bound shows
        // that it is not printed.
        EXPECT_LT(run.err.size(), 1000u);
        EXPECT_EQ(run.out, "");
    }
    // The refusal has to come before export creates its output file.
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST(ExchangeCommands, CategoryPrintsADirectoryOrZeroPerName) {
    CliResult run = runCli({"category", "--config", data("Daviinfo.cfg"), "--system", "nes", "Blocky Quest (E)",
                            "Kart Fever (E)", "Race Day (J)"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The output has one line per name, in the order given, so a caller can pair them up; a name
    // without a category gives 0 and not an error.
    EXPECT_EQ(run.out, "Adventure/Maze/\nRacing/\n0\n");
    // A system whose categories cannot be found is an error with status 2, unlike a single name
    // without one.
    run = runCli({"category", "--config", data("Daviinfo.cfg"), "--system", "Gen", "X"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Maybe it's not Implemented yet for DaviGen.exe"), std::string::npos) << run.err;
}

TEST(ExchangeCommands, ExportWritesEitherClientsFile) {
    TempDir dir;
    const std::string out = (dir / "out").string();
    // No --system is needed here because his.txt is a Miss list; the plain list below cannot do
    // without it. The separator replaces the spaces in the file names.
    CliResult run = runCli({"export", "--client", "bpftp", "--server-dir", "/roms/nes/", "--sep", "_", "--categories",
                            data("Daviinfo.cfg"), data("his.txt"), out});
    EXPECT_EQ(run.status, 0) << run.err;
    // Names without a category go straight under the server folder, while Kart Fever gets its
    // category folder in between. The order is that of the list.
    EXPECT_EQ(readBytes(out), "/roms/nes/RACE_DAY_(J).zip\r\n/roms/nes/Alpha_Maze_(U).zip\r\n/roms/nes/Racing/Kart_Fever_(E).zip\r\n");

    // A plain list: every line counts, and the section comes from --system.
    writeBytes(dir / "plain.txt", "Kart Fever (E)\n");
    run = runCli({"export", "--client=leapftp", "--server-dir", "/s/", "--local-dir", "/home/me/", "--ext", "7z",
                  "--categories", data("Daviinfo.cfg"), "--system", "SNES", (dir / "plain.txt").string(), out});
    EXPECT_EQ(run.status, 0) << run.err;
    // Byte 1 parts the fields. The literal is split after \x01 because a hex escape takes in all
    // hex digits that follow, so "\x010" would be read as a single character.
    EXPECT_EQ(readBytes(out), "1\x01/s/Karts/Kart Fever (E).7z\x01" "0\x01/home/me/Kart Fever (E).7z\r\n");

    run = runCli({"export", "--client=leapftp", "--server-dir", "/s/", "--categories", data("Daviinfo.cfg"),
                  (dir / "plain.txt").string(), out});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--system"), std::string::npos);

    // Categories that cannot be loaded create an empty output file, but never touch an existing one.
    const std::string fresh = (dir / "fresh").string();
    for (const std::string& target : {out, fresh}) {
        run = runCli({"export", "--client", "bpftp", "--server-dir", "/s/", "--categories", (dir / "none.cfg").string(),
                      data("his.txt"), target});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Please put the latest Daviinfo.cfg in the shelfwarden directory"), std::string::npos);
    }
    // This is still the line from the first leapftp run: neither failed export since then has
    // touched the file.
    EXPECT_EQ(readBytes(out), "1\x01/s/Karts/Kart Fever (E).7z\x01" "0\x01/home/me/Kart Fever (E).7z\r\n");
    EXPECT_EQ(readBytes(fresh), "");

    // The second line contains byte 1, which would add fields to the leapftp line, and the third
    // climbs out of the folder with "../". Both are left out, while the good name is still
    // exported and the status stays 0.
    writeBytes(dir / "evil.txt", "Good\nBad\x01" "0\x01" "c:\\x\n../../up\n");
    run = runCli({"export", "--client", "leapftp", "--server-dir", "/s/", (dir / "evil.txt").string(), out});
    EXPECT_EQ(run.status, 0);
    // The message shows byte 1 as the four characters \x01, so no raw control byte reaches the
    // terminal.
    EXPECT_EQ(run.err, "shelfwarden-cli: left out, not a plain file name: Bad\\x010\\x01c:\\x\n"
                       "shelfwarden-cli: left out, not a plain file name: ../../up\n");
    // Without --ext the extension is zip, and without --local-dir the local side is c:\.
    EXPECT_EQ(readBytes(out), "1\x01/s/Good.zip\x01" "0\x01" "c:\\Good.zip\r\n");
    // A \r in the server folder would break the lines of the output, so the option is refused
    // before the existing file is touched.
    run = runCli({"export", "--client", "bpftp", "--server-dir", "/s/\r/", (dir / "evil.txt").string(), out});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(readBytes(out), "1\x01/s/Good.zip\x01" "0\x01" "c:\\Good.zip\r\n");
    // An output that cannot be written is status 1, as every file not written is.
    run = runCli({"export", "--client", "bpftp", "--server-dir", "/s/", (dir / "evil.txt").string(),
                  (dir / "no-such-folder" / "list.txt").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no-such-folder"), std::string::npos) << run.err;

    // An unknown client, a missing --server-dir and a separator of two characters are all refused
    // as bad arguments.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"export", "--client", "ftp", "--server-dir", "/s/", data("his.txt"), out},
          std::vector<std::string>{"export", "--client", "bpftp", data("his.txt"), out},
          std::vector<std::string>{"export", "--client", "bpftp", "--server-dir", "/s/", "--sep", "ab", data("his.txt"), out}}) {
        EXPECT_EQ(runCli(bad).status, 2) << bad[2] << bad.back();
    }
}

TEST(ExchangeCommands, CopyPrintsTheLog) {
    TempDir dir;
    fs::create_directories(dir / "roms" / "Racing");
    fs::create_directories(dir / "out");
    writeBytes(dir / "roms" / "Racing" / "Kart Fever (E).zip", "kart");
    writeBytes(dir / "roms" / "Alpha Maze (U).zip", "maze");
    // The content differs from the "maze" in the source folder, so an overwrite would show.
    writeBytes(dir / "out" / "Alpha Maze (U).zip", "kept");
    const CliResult run = runCli({"copy", "--from", (dir / "roms").string(), "--to", (dir / "out").string(),
                                  "--categories", data("Daviinfo.cfg"), "--system", "Nes", data("his.txt")});
    // A file that is missing or already there is logged but does not make the run fail.
    EXPECT_EQ(run.status, 0) << run.err;
    // The log follows the order of the list and has no line for the file that was copied. The ".*"
    // shows that the search was for any extension.
    EXPECT_EQ(run.out, "Couldn't find " + (dir / "roms" / "RACE DAY (J).*").string() + "\n" +
                           "Already exist in destination directory : " + (dir / "out" / "Alpha Maze (U).zip").string() + "\n");
    EXPECT_EQ(readBytes(dir / "out" / "Kart Fever (E).zip"), "kart");
    EXPECT_EQ(readBytes(dir / "out" / "Alpha Maze (U).zip"), "kept");

    // A copy that fails for another reason (here a file size limit, as a full disk would) says
    // why, and the status says so.
    fs::remove(dir / "out" / "Kart Fever (E).zip");
    // 65536 bytes against a limit of 16384, so the copy has to break off partway.
    writeBytes(dir / "roms" / "Racing" / "Kart Fever (E).zip", std::string(1 << 16, 'k'));
    CliResult failed;
    {
        // The limit lasts for this block only; the checks and later runs work with the old one
        // again.
        const FileSizeLimit limit(1 << 14);  // room for the log the test reads back
        failed = runCli({"copy", "--from", (dir / "roms").string(), "--to", (dir / "out").string(), "--categories",
                         data("Daviinfo.cfg"), "--system", "Nes", data("his.txt")});
    }
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find("Couldn't copy to " + (dir / "out" / "Kart Fever (E).zip").string() + " : File too large"),
              std::string::npos) << failed.out;
    // The part that was written before the failure has to be removed, or a later run would take it
    // for a file that already exists.
    EXPECT_FALSE(fs::exists(dir / "out" / "Kart Fever (E).zip"));

    EXPECT_EQ(runCli({"copy", "--from", (dir / "nowhere").string(), "--to", (dir / "out").string(), data("his.txt")}).status, 2);
    // A slash as separator would turn a file name into a path, so it is refused.
    EXPECT_EQ(runCli({"copy", "--from", (dir / "roms").string(), "--to", (dir / "out").string(), "--sep", "/", data("his.txt")}).status, 2);
}

TEST(ExchangeCommands, SeparatorMayBeAnyUtf8Character) {
    TempDir dir;
    fs::create_directories(dir / "roms");
    fs::create_directories(dir / "out");
    writeBytes(dir / "list.txt", "Kart Fever (E)\n");
    // In UTF-8 this separator is two bytes but one character, so the length of a separator has to
    // be counted in characters.
    writeBytes(dir / "roms" / "Kart\u00e9Fever\u00e9(E).zip", "kart");
    CliResult run = runCli({"copy", "--from", (dir / "roms").string(), "--to", (dir / "out").string(), "--sep",
                            "\u00e9", (dir / "list.txt").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(dir / "out" / "Kart\u00e9Fever\u00e9(E).zip"), "kart");

    const std::string out = (dir / "list.out").string();
    run = runCli({"export", "--client", "bpftp", "--server-dir", "/s/", "--sep", "\u00e9", (dir / "list.txt").string(), out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(out), "/s/Kart\u00e9Fever\u00e9(E).zip\r\n");

    // Two characters, a control character and a lone byte that is not valid UTF-8: none of them is
    // a single printable character.
    for (const char* bad : {"\u00e9\u00e9", "\x7f", "\xe9"}) {
        run = runCli({"export", "--client", "bpftp", "--server-dir", "/s/", "--sep", bad, (dir / "list.txt").string(), out});
        EXPECT_EQ(run.status, 2) << bad;
    }
}

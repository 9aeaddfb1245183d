// SPDX-License-Identifier: GPL-3.0-or-later
// The planner and the executor on folders in memory: a table of collections in and the plan's
// steps out, a table of plans in and the changes the executor asks for out.
#include "FakeCollection.h"

#include "apply/Executor.h"
#include "apply/InterruptedMoves.h"
#include "plan/Cleaner.h"
#include "plan/Planner.h"
#include "select/Selector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using dat::Dat;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Drives the planner, the clean planner, the executor and the finishing of interrupted moves over
// a fake collection in memory, all below this root unless a path says otherwise. For the two
// planners a row's file shapes become an audit over the DAT of four games, and the steps of the
// resulting plan are compared as lines of text. For the executor a ready plan goes in, and the
// calls made on the fake, the Log entries and the notes come out. The order of those lines matters
// as much as their content, since it decides which copy of a file exists at each moment.
const fs::path kRoot = "/c";

/**
 * Four games: one ROM each, but Gamma with two and Delta a hacked dump. ROM k has the size
 * 100 + k and the CRC32 k + 1.
 */
Dat fourGames() {
    // ROMs are numbered in the order they are listed: Alpha 0, Beta 1, g1.bin 2, g2.bin 3, Delta
    // 4. So g1.bin has 102 bytes and the CRC32 3. No two share a size or a CRC32, so either is
    // enough to tell them apart.
    dat::DatContent content;
    const std::vector<std::pair<std::string, std::vector<std::string>>> games{
        {"Alpha (U)", {"Alpha (U).nes"}},
        {"Beta (U)", {"Beta (U).nes"}},
        {"Gamma (U)", {"g1.bin", "g2.bin"}},
        {"Delta (U) [h1]", {"Delta (U) [h1].nes"}},
    };
    for (const auto& [name, roms] : games) {
        dat::DatGame game;
        game.name = name;
        for (const std::string& rom : roms) {
            const auto index = static_cast<std::uint32_t>(content.roms.size());
            game.roms.push_back(index);
            // The game's number is the count of games so far, which is right only while this game
            // has not been added; that happens after the loop.
            content.roms.push_back(dat::DatRom{rom, 100 + index, index + 1, {}, {}, {}, {}, static_cast<std::uint32_t>(content.games.size())});
        }
        content.games.push_back(std::move(game));
    }
    return Dat::fromContent(std::move(content));
}

/** A file of the collection: a loose dump (one member with an empty name) or an archive. */
struct FileShape {
    std::string rel;
    /** Each member's name in the archive and the ROM it is a dump of, by the ROM's name; none: unknown. */
    std::vector<std::pair<std::string, std::optional<std::string>>> members;
    bool link = false;
};

/** The audit the matcher would give for these files: the first dump of a ROM stands for it, later ones are duplicates. */
Audit auditOf(const Dat& dat, const std::vector<FileShape>& shapes) {
    Audit audit;
    // One slot per ROM, empty until a dump claims it; the slot then holds that dump's index in
    // audit.dumps.
    audit.romOwner.assign(dat.roms().size(), std::nullopt);
    for (const FileShape& shape : shapes) {
        AuditedFile file;
        file.file = CollectionFile{kRoot, shape.rel, 100, shape.link};
        // An empty name of the first member marks a loose file. A shape needs at least one member,
        // as front() of an empty vector is undefined.
        file.archive = !shape.members.front().first.empty();
        const auto index = static_cast<std::uint32_t>(audit.files.size());
        std::optional<std::uint32_t> game;
        // Stays true while each dump is known, the first of its ROM and of the same game as the
        // one before it. With Alpha and Beta in one zip the second dump's game 1 differs from 0,
        // so the file is given no game.
        bool oneGame = true;
        for (const auto& [member, romName] : shape.members) {
            Dump dump;
            dump.file = index;
            dump.member = member;
            // An unknown member matches nothing and leaves dump.rom empty, which skips the size,
            // the CRC32 and the owner below.
            for (std::uint32_t r = 0; r < dat.roms().size(); ++r)
                if (romName && dat.roms()[r].name == *romName) dump.rom = r;
            if (dump.rom) {
                dump.candidates = {*dump.rom};
                dump.size = dat.roms()[*dump.rom].size;
                dump.crc = dat.roms()[*dump.rom].crc;
                // Read before the claim below: the other way round the first dump would find
                // itself as the owner and count as a duplicate.
                dump.duplicate = audit.romOwner[*dump.rom].has_value();
                // The dump is added to audit.dumps only at the end of the loop's body, so the
                // current size is the index it will get.
                if (!dump.duplicate) audit.romOwner[*dump.rom] = static_cast<std::uint32_t>(audit.dumps.size());
                const std::uint32_t of = dat.roms()[*dump.rom].game;
                // Compares with the game of the dump before, so it must come before `game` is set
                // anew.
                oneGame = oneGame && !dump.duplicate && (!game || *game == of);
                game = of;
            } else {
                oneGame = false;
            }
            file.dumps.push_back(static_cast<std::uint32_t>(audit.dumps.size()));
            audit.dumps.push_back(std::move(dump));
        }
        if (oneGame) file.game = game;
        audit.files.push_back(std::move(file));
    }
    // Done once all files are in, because a game's ROMs may be spread over several: g1.bin in a
    // zip and g2.bin loose still make Gamma complete.
    for (std::uint32_t g = 0; g < dat.games().size(); ++g) {
        const auto& roms = dat.games()[g].roms;
        const bool complete = std::all_of(roms.begin(), roms.end(), [&](std::uint32_t r) { return audit.romOwner[r].has_value(); });
        audit.complete.push_back(complete);
        audit.have.push_back(complete);
        audit.gamesHad += complete ? 1 : 0;
    }
    return audit;
}

// There is no default case, so a compiler that checks switches can point out an action added
// later; the "?" is only for a value that names none.
std::string actionWord(Step::Action action) {
    switch (action) {
        case Step::Action::keep: return "keep";
        case Step::Action::refuse: return "refuse";
        case Step::Action::remark: return "remark";
        case Step::Action::move: return "move";
        case Step::Action::writeArchive: return "writeArchive";
        case Step::Action::rewriteArchive: return "rewriteArchive";
        case Step::Action::settleOriginal: return "settleOriginal";
        case Step::Action::copy: return "copy";
        case Step::Action::extract: return "extract";
        case Step::Action::bring: return "bring";
    }
    return "?";
}

std::string entryText(const LogEntry& e) {
    // Indexed by the number of the kind, so the words must stand in the order in which LogEntry
    // declares its kinds.
    static const char* const kinds[] = {"moved", "unchanged", "clash", "failed", "unsafe", "removed", "rewritten", "copied"};
    std::string text = kinds[static_cast<int>(e.kind)];
    if (!e.from.empty()) text += " " + e.from;
    if (!e.to.empty()) text += " -> " + e.to;
    if (!e.reason.empty()) text += " (" + e.reason + ")";
    return text;
}

/** A step in one line: "move a -> b [member<-source#k] = what the Log is expected to say". */
std::string stepText(const Step& step) {
    std::string text = actionWord(step.action) + " " + step.from.shown();
    if (!step.to.empty()) text += " -> " + step.to.shown();
    // Members are parted by a blank unless the text still ends in the opening bracket. A zip made
    // of g1.bin from part.zip and a loose g2.bin reads [g1.bin<-part.zip#0 g2.bin<-g2.bin#0], the
    // number being the member's position in its source.
    if (!step.members.empty()) {
        text += " [";
        for (const PlannedMember& m : step.members)
            text += (text.back() == '[' ? "" : " ") + m.name + "<-" + m.source.archive.shown() + "#" + std::to_string(m.source.position) +
                    (m.lent ? "(lent)" : "");
        text += "]";
    }
    if (step.expected) text += " = " + entryText(*step.expected);
    return text;
}

// One row of the planner's table. The rows fill the fields by position, so a field added in the
// middle shifts the values after it in all of them.
struct PlanCase {
    std::string name;
    std::vector<FileShape> files;
    /** Names taken on the disk besides the files of the audit. */
    std::vector<std::string> taken = {};
    std::vector<std::string> linkedFolders = {};
    std::map<std::string, ZipFacts> zips = {};
    SelectRules selecting = {};
    bool torrentzip = false;
    std::vector<std::string> steps;
};

// GoogleTest finds this overload by the argument's namespace and prints the row's name with a
// failure instead of the raw bytes of the struct.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class Planning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Planning, GivesTheseSteps) {
    const PlanCase& c = GetParam();
    const Dat dat = fourGames();
    const Audit audit = auditOf(dat, c.files);
    test::FakeCollection disk;
    // The audited files are on the disk too, so a target held by one of them counts as taken until
    // a step moves that file away.
    for (const AuditedFile& f : audit.files) disk.files[f.file.location()] = "dump";
    for (const std::string& name : c.taken) disk.files[Location{kRoot, name}] = "other";
    for (const std::string& folder : c.linkedFolders) disk.linkedFolders.insert(Location{kRoot, folder});
    for (const auto& [zip, facts] : c.zips) disk.zips[Location{kRoot, zip}] = facts;

    // The rules hold pointers to `request` and `naming`, so both must live until makePlan is done.
    ToolRequest request;
    request.verb = ToolVerb::rename;
    const Naming naming(request, "NESRen", nullptr);
    PlanRules rules;
    rules.request = &request;
    rules.naming = &naming;
    rules.root = kRoot;
    rules.torrentzip = c.torrentzip;
    const Plan plan = makePlan(dat, audit, selectGames(dat, audit, c.selecting), disk, rules);

    std::vector<std::string> steps;
    for (const Step& step : plan.steps) steps.push_back(stepText(step));
    EXPECT_THAT(steps, ElementsAreArray(c.steps));
    // The fake writes down the calls that would change something; an empty list shows that
    // planning only asks.
    EXPECT_TRUE(disk.calls.empty()) << "the planner changed the collection";
}

// Names no ROM: auditOf leaves such a member without one, as a file the DAT does not know.
const std::optional<std::string> kUnknown;

// In the zip of two games both writes come before settleOriginal, because the original may go only
// once its members are elsewhere. In the Gamma row the loose g2.bin is the first file, yet the new
// zip lists g1.bin first, as the DAT does, and both sources are settled at the end. A clash or a
// linked folder on the way is still planned as a move; only the entry expected for the Log
// differs. A plan may also be empty, as for the hacked dump that waits for its own verb.
INSTANTIATE_TEST_SUITE_P(
    Collections, Planning,
    ::testing::Values(
        PlanCase{"AMisnamedDumpMovesToItsName", {{"a.nes", {{"", "Alpha (U).nes"}}}}, {}, {}, {}, {}, false,
                 {"move a.nes -> NESRen/Alpha (U).nes = moved a.nes -> NESRen/Alpha (U).nes"}},
        PlanCase{"ADumpAtItsNameIsKept", {{"NESRen/Alpha (U).nes", {{"", "Alpha (U).nes"}}}}, {}, {}, {}, {}, false,
                 {"keep NESRen/Alpha (U).nes -> NESRen/Alpha (U).nes = unchanged NESRen/Alpha (U).nes -> NESRen/Alpha (U).nes"}},
        PlanCase{"ANameTakenOnTheDiskIsAClash", {{"a.nes", {{"", "Alpha (U).nes"}}}}, {"NESRen/Alpha (U).nes"}, {}, {}, {}, false,
                 {"move a.nes -> NESRen/Alpha (U).nes = clash a.nes -> NESRen/Alpha (U).nes"}},
        // The first file's name is held by the second, which moves on to its own: the first is tried again after it.
        PlanCase{"ANameGivenUpLaterInTheRunIsTriedAgain",
                 {{"A.nes", {{"", "Alpha (U).nes"}}}, {"NESRen/Alpha (U).nes", {{"", "Beta (U).nes"}}}}, {}, {}, {}, {}, false,
                 {"move NESRen/Alpha (U).nes -> NESRen/Beta (U).nes = moved NESRen/Alpha (U).nes -> NESRen/Beta (U).nes",
                  "move A.nes -> NESRen/Alpha (U).nes = moved A.nes -> NESRen/Alpha (U).nes"}},
        PlanCase{"AFolderOnTheWayThatIsALinkFails", {{"a.nes", {{"", "Alpha (U).nes"}}}}, {}, {"NESRen"}, {}, {}, false,
                 {"move a.nes -> NESRen/Alpha (U).nes = failed a.nes -> NESRen/Alpha (U).nes (the folder NESRen is a symbolic link)"}},
        PlanCase{"ALinkToADumpIsRefused", {{"a.nes", {{"", "Alpha (U).nes"}}, true}}, {}, {}, {}, {}, false,
                 {"refuse a.nes = unsafe a.nes (a symbolic link; the file it names stays where it is)"}},
        PlanCase{"AHackedDumpWaitsForItsOwnVerbWhereTheSystemKeepsThemApart", {{"d.nes", {{"", "Delta (U) [h1].nes"}}}}, {}, {}, {},
                 SelectRules{false, true}, false, {}},
        PlanCase{"AHackedDumpIsFiledWithTheRestElsewhere", {{"d.nes", {{"", "Delta (U) [h1].nes"}}}}, {}, {}, {}, SelectRules{false, false},
                 false, {"move d.nes -> NESRen/Delta (U) [h1].nes = moved d.nes -> NESRen/Delta (U) [h1].nes"}},
        PlanCase{"AZipOfTwoGamesIsTakenApartAndRemoved",
                 {{"two.zip", {{"a.nes", "Alpha (U).nes"}, {"b.nes", "Beta (U).nes"}}}}, {}, {}, {}, {}, false,
                 {"remark two.zip",
                  "writeArchive two.zip -> NESRen/Alpha (U).zip [Alpha (U).nes<-two.zip#0] = moved two.zip -> NESRen/Alpha (U).zip",
                  "writeArchive two.zip -> NESRen/Beta (U).zip [Beta (U).nes<-two.zip#1] = moved two.zip -> NESRen/Beta (U).zip",
                  "settleOriginal two.zip = removed two.zip"}},
        PlanCase{"AZipWithAFileOfNoGameIsRewrittenWithIt",
                 {{"two.zip", {{"a.nes", "Alpha (U).nes"}, {"readme.txt", kUnknown}}}}, {}, {}, {}, {}, false,
                 {"remark two.zip",
                  "writeArchive two.zip -> NESRen/Alpha (U).zip [Alpha (U).nes<-two.zip#0] = moved two.zip -> NESRen/Alpha (U).zip",
                  "settleOriginal two.zip = rewritten two.zip"}},
        // What the zip's end says comes from the collection: a comment of its own keeps it whole.
        PlanCase{"AZipWithACommentOfItsOwnStaysWhole",
                 {{"two.zip", {{"a.nes", "Alpha (U).nes"}, {"b.nes", "Beta (U).nes"}}}}, {}, {}, {{"two.zip", ZipFacts{{}, true, false}}}, {},
                 false,
                 {"remark two.zip",
                  "writeArchive two.zip -> NESRen/Alpha (U).zip [Alpha (U).nes<-two.zip#0] = moved two.zip -> NESRen/Alpha (U).zip",
                  "writeArchive two.zip -> NESRen/Beta (U).zip [Beta (U).nes<-two.zip#1] = moved two.zip -> NESRen/Beta (U).zip",
                  "settleOriginal two.zip"}},
        PlanCase{"ARightZipIsRewrittenAsATorrentZipWhenAsked", {{"NESRen/Alpha (U).zip", {{"Alpha (U).nes", "Alpha (U).nes"}}}}, {}, {},
                 {{"NESRen/Alpha (U).zip", ZipFacts{{}, false, false}}}, {}, true,
                 {"remark NESRen/Alpha (U).zip",
                  "rewriteArchive NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip [Alpha (U).nes<-NESRen/Alpha (U).zip#0] = moved NESRen/Alpha "
                  "(U).zip -> NESRen/Alpha (U).zip"}},
        PlanCase{"ARightZipIsKeptOtherwise", {{"NESRen/Alpha (U).zip", {{"Alpha (U).nes", "Alpha (U).nes"}}}}, {}, {},
                 {{"NESRen/Alpha (U).zip", ZipFacts{{}, false, false}}}, {}, false,
                 {"keep NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip = unchanged NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip"}},
        PlanCase{"AGameOfLooseFilesMovesFileByFile", {{"g1.bin", {{"", "g1.bin"}}}, {"g2.bin", {{"", "g2.bin"}}}}, {}, {}, {}, {}, false,
                 {"move g1.bin -> NESRen/g1.bin = moved g1.bin -> NESRen/g1.bin",
                  "move g2.bin -> NESRen/g2.bin = moved g2.bin -> NESRen/g2.bin"}},
        PlanCase{"AGameOverAZipAndALooseFileIsWrittenFromBoth",
                 {{"g2.bin", {{"", "g2.bin"}}}, {"part.zip", {{"g1.bin", "g1.bin"}}}}, {}, {}, {}, {}, false,
                 {"writeArchive part.zip -> NESRen/Gamma (U).zip [g1.bin<-part.zip#0 g2.bin<-g2.bin#0] = moved part.zip + g2.bin -> "
                  "NESRen/Gamma (U).zip",
                  "remark part.zip", "settleOriginal part.zip = removed part.zip", "settleOriginal g2.bin = removed g2.bin"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

struct CleanCase {
    std::string name;
    std::vector<FileShape> files;
    /** Names taken in the folder the files go to. */
    std::vector<std::string> takenThere = {};
    std::map<std::string, ZipFacts> zips = {};
    std::vector<std::string> steps;
    std::vector<std::string> notes = {};
};

void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }

class Cleaning : public ::testing::TestWithParam<CleanCase> {};

TEST_P(Cleaning, MovesOutWhatNoDatKnows) {
    const CleanCase& c = GetParam();
    const Dat dat = fourGames();
    const Audit audit = auditOf(dat, c.files);
    test::FakeCollection disk;
    for (const AuditedFile& f : audit.files) disk.files[f.file.location()] = "file";
    for (const std::string& name : c.takenThere) disk.files[Location{"/out", name}] = "other";
    for (const auto& [zip, facts] : c.zips) disk.zips[Location{kRoot, zip}] = facts;
    CleanRules rules;
    rules.to = "/out";
    // Tells the planner which files the tool writes itself; such a file is unknown to the DAT and
    // would otherwise be moved out like any other.
    rules.ownFile = [](const CollectionFile& f) { return f.rel == "NESHave.txt"; };
    // Unlike makePlan this gets no DAT: what is known is already marked in the audit, where an
    // unknown dump has no ROM.
    const Plan plan = makeCleanPlan(audit, disk, rules);
    std::vector<std::string> steps, notes;
    for (const Step& step : plan.steps) {
        steps.push_back(stepText(step));
        notes.insert(notes.end(), step.notes.begin(), step.notes.end());
    }
    EXPECT_THAT(steps, ElementsAreArray(c.steps));
    EXPECT_THAT(notes, ElementsAreArray(c.notes));
    EXPECT_TRUE(disk.calls.empty()) << "the planner changed the collection";
}

// The target of a member is built from the zip's folder, the zip's name without its ending and the
// member's own path: set/two.zip and docs/readme.txt give /out/set/two/docs/readme.txt. A member
// called ../../escape.txt would climb out of that folder, so it is refused, while the zip is still
// rewritten to give up the readme. An archive without a known dump moves as one file. One that
// cannot be rewritten gets a bare remark, and the reason is in its note.
INSTANTIATE_TEST_SUITE_P(
    Collections, Cleaning,
    ::testing::Values(
        // Known dumps, duplicates among them, stay; so do the tool's own files and links.
        CleanCase{"AnUnknownFileMovesUnderItsPathTheRestStays",
                  {{"a.nes", {{"", "Alpha (U).nes"}}}, {"b.nes", {{"", "Alpha (U).nes"}}}, {"NESHave.txt", {{"", kUnknown}}},
                   {"link.bin", {{"", kUnknown}}, true}, {"sub/junk.bin", {{"", kUnknown}}}},
                  {},
                  {},
                  {"move sub/junk.bin -> /out/sub/junk.bin = moved sub/junk.bin -> /out/sub/junk.bin"}},
        CleanCase{"ANameTakenThereIsAClash", {{"junk.bin", {{"", kUnknown}}}}, {"junk.bin"}, {},
                  {"move junk.bin -> /out/junk.bin = clash junk.bin -> /out/junk.bin"}},
        CleanCase{"AZipOfNothingKnownMovesWhole", {{"junk.zip", {{"x.txt", kUnknown}, {"y.txt", kUnknown}}}}, {}, {},
                  {"move junk.zip -> /out/junk.zip = moved junk.zip -> /out/junk.zip"}},
        CleanCase{"AnUnknownMemberIsWrittenOutAndTheZipRewritten",
                  {{"set/two.zip", {{"a.nes", "Alpha (U).nes"}, {"docs/readme.txt", kUnknown}, {"../../escape.txt", kUnknown}}}},
                  {},
                  {},
                  {"extract set/two.zip -> /out/set/two/docs/readme.txt [docs/readme.txt<-set/two.zip#1] = moved set/two.zip/docs/readme.txt "
                   "-> /out/set/two/docs/readme.txt",
                   "refuse set/two.zip = unsafe set/two.zip/../../escape.txt (the member name \"../../escape.txt\" cannot be a path of files)",
                   "settleOriginal set/two.zip = rewritten set/two.zip"}},
        CleanCase{"AZipWithACommentOfItsOwnStaysWhole", {{"two.zip", {{"a.nes", "Alpha (U).nes"}, {"readme.txt", kUnknown}}}}, {},
                  {{"two.zip", ZipFacts{{}, true, false}}},
                  {"remark two.zip"},
                  {"two.zip: stays as it is: it has a self-extractor's prefix or a comment of its own, which a rewrite would lose; it "
                   "still holds 1 file(s) no DAT knows"}},
        CleanCase{"A7zWithAnUnknownMemberStaysWhole", {{"two.7z", {{"a.nes", "Alpha (U).nes"}, {"readme.txt", kUnknown}}}}, {}, {},
                  {"remark two.7z"},
                  {"two.7z: stays as it is: a 7z or RAR archive is never rewritten; it still holds 1 file(s) no DAT knows"}}),
    [](const ::testing::TestParamInfo<CleanCase>& info) { return info.param.name; });

// A Location of two parts is shown by its path below the root alone; with `true` as a third part,
// as in kIncomingWhole, the root is shown in front.
Location inCollection(const std::string& rel) { return Location{kRoot, rel}; }

struct ExecuteCase {
    std::string name;
    Plan plan;
    /** Files there before the run, with their bytes. */
    std::map<Location, std::string> files;
    // Keyed by the text of a call just as it appears in `calls`; the value is the error that this
    // call gives.
    std::map<std::string, std::string> failing = {};
    std::vector<std::string> linkedFolders = {};
    // What the fake was asked to do, in order. A call that fails is listed too, since it was asked
    // for.
    std::vector<std::string> calls;
    std::vector<std::string> log;
    std::vector<std::string> notes = {};
};

Plan movesOf(const std::vector<std::pair<Location, Location>>& moves) {
    Plan plan;
    for (const auto& [from, to] : moves) plan.steps.push_back(stepOf(Step::Action::move, from, to));
    return plan;
}

/** A zip of one game written out of `two.zip`, whose only member it takes, then the original settled. */
Plan zipWrittenOut() {
    Plan plan;
    // After the archive and the name come the position 0, the size 100 and the CRC32 1. ZipMember,
    // used for the fake's zips, has the position last, so {"a.nes", 100, 1, 0} is the same member.
    const MemberSource source{inCollection("two.zip"), "a.nes", 0, 100, 1};
    plan.archives[inCollection("two.zip")] = {source};
    Step write = stepOf(Step::Action::writeArchive, inCollection("two.zip"), inCollection("NESRen/Alpha (U).zip"));
    write.members = {PlannedMember{"Alpha (U).nes", source, false}};
    plan.steps.push_back(std::move(write));
    Step settle = stepOf(Step::Action::settleOriginal, inCollection("two.zip"));
    // Indices into plan.steps of the steps that took members out. 0 is the write added above, so
    // these numbers must be changed along with the order of the steps.
    settle.writes = {0};
    plan.steps.push_back(std::move(settle));
    return plan;
}

// An incoming file, which the Log names by its path below its folder in these tables.
const Location kIncoming{"/in", "a.nes"};

void PrintTo(const ExecuteCase& c, std::ostream* os) { *os << c.name; }

const Location kIncomingWhole{"/in", "a.nes", true};

/** A download brought in as a link. */
Plan linked(const Location& from) {
    Plan plan;
    Step step = stepOf(Step::Action::bring, from, inCollection("NESRen/A.nes"));
    // Leaves the source where it is: none of the calls expected for these plans removes it.
    step.link = true;
    plan.steps.push_back(std::move(step));
    return plan;
}

// The plain TESTs below share this name but not this class. That works because the table's tests
// are registered under the prefix Plans/, while GoogleTest refuses two fixture classes in one
// suite.
class Executing : public ::testing::TestWithParam<ExecuteCase> {};

TEST_P(Executing, AsksTheCollectionForThese) {
    const ExecuteCase& c = GetParam();
    test::FakeCollection disk;
    disk.files = c.files;
    disk.failing = c.failing;
    // Puts the incoming folder on a file system of its own, so neither a move nor a hard link from
    // /in can succeed. /c and /c2 get no number and count as one file system.
    disk.fileSystemOf["/in"] = 1;
    // Only the collection of the clone case can share blocks with the downloads.
    if (c.name == "ACloneOnAnotherThatSharesBlocks") disk.clones.insert(kRoot);
    for (const std::string& folder : c.linkedFolders) disk.linkedFolders.insert(inCollection(folder));
    disk.zips[inCollection("two.zip")] = ZipFacts{{ZipMember{"a.nes", 100, 1, 0}}, false, true};
    // A plan that lists two members gets a second one in the fake's zip as well, so that plan and
    // disk agree. contains() is asked first because at() throws for an absent key.
    if (c.plan.archives.contains(inCollection("two.zip")) && c.plan.archives.at(inCollection("two.zip")).size() == 2)
        disk.zips[inCollection("two.zip")].members.push_back(ZipMember{"readme.txt", 10, 7, 1});
    std::vector<std::string> notes;
    ExecutionHooks hooks;
    // Notes go out through the hook while the plan runs; the entries of the Log come back as the
    // return value.
    hooks.note = [&](const std::string& text) { notes.push_back(text); };
    std::vector<std::string> log;
    for (const LogEntry& e : executePlan(c.plan, disk, hooks)) log.push_back(entryText(e));
    EXPECT_THAT(disk.calls, ElementsAreArray(c.calls));
    EXPECT_THAT(log, ElementsAreArray(c.log));
    EXPECT_THAT(notes, ElementsAreArray(c.notes));
}

// A move across file systems runs in the order record, copy, sync, compare, remove the source,
// remove the record. The record .A.nes.swmove-1 is written first and goes last, so a run cut short
// in between leaves something for finishInterruptedMoves to work from. The source is removed only
// when the copy is synced and reads the same. If the comparison fails, the copy and the record go
// and the source stays; if the source cannot be removed, the record stays, as both files are then
// there.
INSTANTIATE_TEST_SUITE_P(
    Plans, Executing,
    ::testing::Values(
        ExecuteCase{"AMove",
                    movesOf({{inCollection("a.nes"), inCollection("NESRen/A.nes")}}),
                    {{inCollection("a.nes"), "A"}},
                    {},
                    {},
                    {"move a.nes -> NESRen/A.nes"},
                    {"moved a.nes -> NESRen/A.nes"}},
        // A failing call in the middle: its step is told, and the steps after it are carried out.
        ExecuteCase{"AFailedMoveLeavesTheOthersToGoOn",
                    movesOf({{inCollection("a.nes"), inCollection("NESRen/A.nes")},
                             {inCollection("b.nes"), inCollection("NESRen/B.nes")},
                             {inCollection("c.nes"), inCollection("NESRen/C.nes")}}),
                    {{inCollection("a.nes"), "A"}, {inCollection("b.nes"), "B"}, {inCollection("c.nes"), "C"}},
                    {{"move b.nes -> NESRen/B.nes", "No space left on device"}},
                    {},
                    {"move a.nes -> NESRen/A.nes", "move b.nes -> NESRen/B.nes", "move c.nes -> NESRen/C.nes"},
                    {"moved a.nes -> NESRen/A.nes", "failed b.nes -> NESRen/B.nes (No space left on device)", "moved c.nes -> NESRen/C.nes"}},
        ExecuteCase{"AMoveToAnotherFileSystemIsCopiedCheckedThenRemoved",
                    movesOf({{kIncoming, inCollection("NESRen/A.nes")}}),
                    {{kIncoming, "A"}},
                    {},
                    {},
                    {"record a.nes -> NESRen/A.nes", "copy a.nes -> NESRen/A.nes", "sync NESRen/A.nes", "compare a.nes NESRen/A.nes",
                     "remove a.nes", "remove NESRen/.A.nes.swmove-1"},
                    {"moved a.nes -> NESRen/A.nes"}},
        ExecuteCase{"ACopyThatReadsBackOtherwiseGoesAndTheSourceStays",
                    movesOf({{kIncoming, inCollection("NESRen/A.nes")}}),
                    {{kIncoming, "A"}},
                    {{"compare a.nes NESRen/A.nes", "the copy does not hold the bytes of a.nes"}},
                    {},
                    {"record a.nes -> NESRen/A.nes", "copy a.nes -> NESRen/A.nes", "sync NESRen/A.nes", "compare a.nes NESRen/A.nes",
                     "remove NESRen/A.nes", "remove NESRen/.A.nes.swmove-1"},
                    {"failed a.nes -> NESRen/A.nes (the copy does not hold the bytes of a.nes)"}},
        ExecuteCase{"ASourceThatCannotBeRemovedKeepsItsRecord",
                    movesOf({{kIncoming, inCollection("NESRen/A.nes")}}),
                    {{kIncoming, "A"}},
                    {{"remove a.nes", "Permission denied"}},
                    {},
                    {"record a.nes -> NESRen/A.nes", "copy a.nes -> NESRen/A.nes", "sync NESRen/A.nes", "compare a.nes NESRen/A.nes",
                     "remove a.nes"},
                    {"failed a.nes -> NESRen/A.nes (copied to NESRen/A.nes, but the original cannot be removed: Permission denied)"}},
        ExecuteCase{"ACopyThroughALinkedFolderIsRefusedBeforeAnythingIsDone",
                    [] {
                        Plan plan;
                        plan.steps.push_back(stepOf(Step::Action::copy, inCollection("a.nes"), inCollection("Link/A.nes")));
                        return plan;
                    }(),
                    {{inCollection("a.nes"), "A"}},
                    {},
                    {"Link"},
                    {},
                    {"failed a.nes -> Link/A.nes (the folder Link is a symbolic link)"}},
        ExecuteCase{"ANewZipIsPlacedSyncedAndOnlyThenItsOriginalRemoved",
                    zipWrittenOut(),
                    {{inCollection("two.zip"), "zip"}},
                    {},
                    {},
                    {"sweep NESRen", "place temp of NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip", "sync /c", "remove two.zip"},
                    {"moved two.zip -> NESRen/Alpha (U).zip", "removed two.zip"}},
        // The member is durable before its zip gives it up: written out, synced, then the zip rewritten with the rest.
        ExecuteCase{"AMemberWrittenOutBeforeItsZipIsRewritten",
                    [] {
                        Plan plan;
                        const MemberSource known{inCollection("two.zip"), "a.nes", 0, 100, 1};
                        const MemberSource unknown{inCollection("two.zip"), "readme.txt", 1, 10, 7};
                        plan.archives[inCollection("two.zip")] = {known, unknown};
                        // The `true` makes the target shown as /out/two/readme.txt. Its root /out
                        // is what must be synced before the zip is touched.
                        Step out = stepOf(Step::Action::extract, inCollection("two.zip"), Location{"/out", "two/readme.txt", true});
                        out.members = {PlannedMember{"readme.txt", unknown, false}};
                        plan.steps.push_back(std::move(out));
                        Step settle = stepOf(Step::Action::settleOriginal, inCollection("two.zip"));
                        settle.writes = {0};
                        // Says that a.nes stays behind, so the zip is rewritten with it; in
                        // zipWrittenOut, where this is not set, the expected call removes the
                        // whole zip.
                        settle.keepsRest = true;
                        plan.steps.push_back(std::move(settle));
                        return plan;
                    }(),
                    {{inCollection("two.zip"), "zip"}},
                    {},
                    {},
                    {"extract two.zip#1 -> /out/two/readme.txt", "sync /out", "rewrite two.zip: a.nes"},
                    {"moved two.zip/readme.txt -> /out/two/readme.txt", "rewritten two.zip"}},
        // A download linked in: a hard link on one file system, else a clone where blocks can be shared, else a copy.
        ExecuteCase{"ALinkOnOneFileSystem", linked(Location{"/c2", "a.nes", true}), {{Location{"/c2", "a.nes", true}, "A"}}, {}, {},
                    {"link /c2/a.nes -> NESRen/A.nes", "sync /c"}, {"moved /c2/a.nes -> NESRen/A.nes"}},
        ExecuteCase{"ACloneOnAnotherThatSharesBlocks", linked(kIncomingWhole), {{kIncomingWhole, "A"}}, {}, {},
                    {"link /in/a.nes -> NESRen/A.nes", "clone /in/a.nes -> NESRen/A.nes", "sync /c"}, {"moved /in/a.nes -> NESRen/A.nes"}},
        ExecuteCase{"ACopyWhereNeitherCan", linked(kIncomingWhole), {{kIncomingWhole, "A"}}, {}, {},
                    {"link /in/a.nes -> NESRen/A.nes", "clone /in/a.nes -> NESRen/A.nes", "copy /in/a.nes -> NESRen/A.nes", "sync /c"},
                    {"moved /in/a.nes -> NESRen/A.nes"}},
        ExecuteCase{"AFailedSyncKeepsTheOriginalWhole",
                    zipWrittenOut(),
                    {{inCollection("two.zip"), "zip"}},
                    {{"sync /c", "Input/output error"}},
                    {},
                    {"sweep NESRen", "place temp of NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip", "sync /c"},
                    {"moved two.zip -> NESRen/Alpha (U).zip"},
                    {"two.zip: stays whole (Input/output error)"}}),
    [](const ::testing::TestParamInfo<ExecuteCase>& info) { return info.param.name; });

// Looks at a list apart from `calls`: the fake notes in `prepared` each archive made ready, and a
// single entry shows that the zip was not made a second time when its step came round.
TEST(Executing, WritesEachArchiveOnceOnTheWorkers) {
    test::FakeCollection disk;
    disk.files[inCollection("two.zip")] = "zip";
    disk.zips[inCollection("two.zip")] = ZipFacts{{ZipMember{"a.nes", 100, 1, 0}}, false, true};
    executePlan(zipWrittenOut(), disk, {});
    EXPECT_THAT(disk.prepared, ElementsAreArray({"prepare NESRen/Alpha (U).zip: Alpha (U).nes"}));
}

// A stop that comes once the original waits for its batch: the new zip is made durable, the
// original is left whole for the next run (the journal is told where its member went), and the
// progress never counts the settle done.
TEST(Executing, AStopWhileAnOriginalWaitsLeavesItWholeAndUncounted) {
    test::FakeCollection disk;
    disk.files[inCollection("two.zip")] = "zip";
    disk.zips[inCollection("two.zip")] = ZipFacts{{ZipMember{"a.nes", 100, 1, 0}}, false, true};
    bool stop = false;
    std::vector<WaitingOriginal> waiting;
    std::size_t done = 0, total = 0;
    ExecutionHooks hooks;
    hooks.stop = [&] { return stop; };
    hooks.waiting = [&](const WaitingOriginal& w) {
        waiting.push_back(w);
        // Raised from within the hook, so the stop falls exactly between the original starting to
        // wait and its batch being settled.
        stop = true;
    };
    hooks.progress = [&](std::size_t d, std::size_t t) {
        done = d;
        total = t;
    };
    std::vector<std::string> log;
    for (const LogEntry& e : executePlan(zipWrittenOut(), disk, hooks)) log.push_back(entryText(e));
    // The sync still comes after the stop, so the placed zip is durable, but no removal of two.zip
    // follows it.
    EXPECT_THAT(disk.calls, ElementsAreArray({"sweep NESRen", "place temp of NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip", "sync /c"}));
    EXPECT_THAT(log, ElementsAreArray({"moved two.zip -> NESRen/Alpha (U).zip"}));
    // The plan has two steps: the write counts as done, the settle does not.
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(total, 2u);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].original, inCollection("two.zip"));
    // True because the zip's only member was written out; in the next test, where b.nes is still
    // only in the zip, it is false.
    EXPECT_TRUE(waiting[0].whole);
    ASSERT_EQ(waiting[0].parts.size(), 1u);
    EXPECT_EQ(waiting[0].parts[0].member, "a.nes");
    EXPECT_EQ(waiting[0].parts[0].target, inCollection("NESRen/Alpha (U).zip"));
}

// A stop between the two games written out of one zip: the journal is told what went of it, so
// that the next run takes that out of the zip before it writes out the rest.
TEST(Executing, AStopBetweenTheGamesOfAZipTellsTheJournalWhatWentOfIt) {
    test::FakeCollection disk;
    disk.files[inCollection("two.zip")] = "zip";
    disk.zips[inCollection("two.zip")] = ZipFacts{{ZipMember{"a.nes", 100, 1, 0}, ZipMember{"b.nes", 200, 2, 1}}, false, true};
    Plan plan;
    const MemberSource a{inCollection("two.zip"), "a.nes", 0, 100, 1}, b{inCollection("two.zip"), "b.nes", 1, 200, 2};
    plan.archives[inCollection("two.zip")] = {a, b};
    // std::string is spelled out so that the pairs hold strings: with plain literals "NESRen/" +
    // game would add two pointers and not compile.
    for (const auto& [source, game] : {std::pair{a, std::string("Alpha (U)")}, std::pair{b, std::string("Beta (U)")}}) {
        Step write = stepOf(Step::Action::writeArchive, inCollection("two.zip"), inCollection("NESRen/" + game + ".zip"));
        write.members = {PlannedMember{game + ".nes", source, false}};
        plan.steps.push_back(std::move(write));
    }
    Step settle = stepOf(Step::Action::settleOriginal, inCollection("two.zip"));
    settle.writes = {0, 1};
    plan.steps.push_back(std::move(settle));

    bool stop = false;
    std::vector<WaitingOriginal> waiting;
    ExecutionHooks hooks;
    hooks.stop = [&] { return stop; };
    // Step 0 is the write of Alpha. Once set, the stop stays set, whichever step reports
    // afterwards.
    hooks.done = [&](std::size_t i, const std::optional<LogEntry>&) { stop = stop || i == 0; };
    hooks.waiting = [&](const WaitingOriginal& w) { waiting.push_back(w); };
    std::vector<std::string> log;
    for (const LogEntry& e : executePlan(plan, disk, hooks)) log.push_back(entryText(e));
    // Beta is neither written nor told as failed: a step that the stop keeps from starting has no
    // entry.
    EXPECT_THAT(log, ElementsAreArray({"moved two.zip -> NESRen/Alpha (U).zip"}));
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].original, inCollection("two.zip"));
    EXPECT_FALSE(waiting[0].whole);
    // Only the member written before the stop is a part. Were b.nes named as well, the next run
    // would take it out of the zip while no other file holds it.
    ASSERT_EQ(waiting[0].parts.size(), 1u);
    EXPECT_EQ(waiting[0].parts[0].member, "a.nes");
    EXPECT_EQ(waiting[0].parts[0].target, inCollection("NESRen/Alpha (U).zip"));
}

struct FinishCase {
    std::string name;
    /** The source's and the target's bytes; none: not there. */
    std::optional<std::string> source, target;
    std::vector<std::string> calls;
    std::vector<std::string> log;
    // These come besides the note on the unreadable record, which the test adds to each row.
    std::vector<std::string> notes;
};

void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class FinishingMoves : public ::testing::TestWithParam<FinishCase> {};

// The incoming file lies outside the collection the run is about: it is named by its whole path.
TEST_P(FinishingMoves, RemovesTheSourceOnlyForTheSameBytes) {
    const FinishCase& c = GetParam();
    test::FakeCollection disk;
    const Location target = inCollection("NESRen/A.nes");
    // Leaves the record that a move cut short would have left, and gives its place; the calls show
    // it as NESRen/.A.nes.swmove-1.
    const Location record = disk.leaveRecord(kIncoming, target);
    if (c.source) disk.files[kIncoming] = *c.source;
    if (c.target) disk.files[target] = *c.target;
    // The second record is never put on the fake disk, so it cannot be read; each row thereby
    // checks that it gets a note and no call.
    const FinishedMoves finished = finishInterruptedMoves(disk, {record, inCollection(".unreadable.swmove-1")}, kRoot);
    std::vector<std::string> log;
    for (const LogEntry& e : finished.log) log.push_back(entryText(e));
    EXPECT_THAT(disk.calls, ElementsAreArray(c.calls));
    EXPECT_THAT(log, ElementsAreArray(c.log));
    std::vector<std::string> notes = c.notes;
    notes.push_back(".unreadable.swmove-1: the record of an unfinished move cannot be read; it is left as it is");
    EXPECT_THAT(finished.notes, ElementsAreArray(notes));
    // The source must be gone when the Log has an entry and stay when it has none:
    // TheSameBytesAtBothEnds tells "moved" and it is gone, BytesThatDiffer has an empty Log and it
    // stays. With no source at the start both sides are false.
    EXPECT_EQ(disk.files.contains(kIncoming), c.source && !log.size());
}

// Bytes are compared only where both ends exist. If the target never took its name, the source is
// still there in full; if the source is gone, the move had got past its removal; in both cases
// only the record is removed. Equal bytes let the move be completed, with the record removed last,
// so that a second interruption would still find it. Different bytes leave both files in place and
// drop the record, with a note instead of a Log entry.
INSTANTIATE_TEST_SUITE_P(
    Records, FinishingMoves,
    ::testing::Values(FinishCase{"TheSameBytesAtBothEnds", "A", "A",
                                 {"compare /in/a.nes NESRen/A.nes", "remove /in/a.nes", "remove NESRen/.A.nes.swmove-1"},
                                 {"moved /in/a.nes -> NESRen/A.nes"},
                                 {}},
                      FinishCase{"BytesThatDiffer", "A", "B",
                                 {"compare /in/a.nes NESRen/A.nes", "remove NESRen/.A.nes.swmove-1"},
                                 {},
                                 {"/in/a.nes and NESRen/A.nes: a move between them was cut short and they differ; both stay as they are"}},
                      FinishCase{"ACopyThatNeverTookItsName", "A", std::nullopt, {"remove NESRen/.A.nes.swmove-1"}, {}, {}},
                      FinishCase{"ASourceGoneAlready", std::nullopt, "A", {"remove NESRen/.A.nes.swmove-1"}, {}, {}}),
    [](const ::testing::TestParamInfo<FinishCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sw::audit

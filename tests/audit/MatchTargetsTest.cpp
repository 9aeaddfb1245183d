// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"
#include "SevenZipFixture.h"
#include "digest/DumpDigest.h"
#include "digest/HashCache.h"
#include "match/Matcher.h"
#include "report/DatWriting.h"
#include "scan/CollectionScan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>

#include <sys/inotify.h>
#include <unistd.h>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using sw::dat::Dat;

/** A ROM of a made-up DAT: its bytes, and the header bytes a headered DAT gives in front of them. */
struct RomSpec {
    std::string game;
    std::string bytes;
    std::string header = {};
    /** MD5 instead of SHA-1, as some DATs give. */
    bool md5Only = false;
};

std::string hexOfBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) text += std::string(text.empty() ? "" : " ") + kHex[b >> 4] + kHex[b & 15];
    return text;
}

std::string datOf(const std::vector<RomSpec>& roms) {
    std::string xml = "<datafile><header><name>Made-up</name></header>";
    for (const RomSpec& r : roms) {
        const std::string rom = r.header + r.bytes;
        const auto* data = reinterpret_cast<const std::uint8_t*>(rom.data());
        xml += "<game name=\"" + r.game + "\"><rom name=\"" + r.game + ".bin\" size=\"" + std::to_string(rom.size()) +
               "\" crc=\"" + hex8(test::crcOf(rom)) + "\"";
        xml += r.md5Only ? " md5=\"" + test::hexOf(md5Of({data, rom.size()})) + "\"" : " sha1=\"" + test::sha1HexOf(rom) + "\"";
        if (!r.header.empty()) xml += " header=\"" + hexOfBytes(r.header) + "\"";
        xml += "/></game>";
    }
    return xml + "</datafile>\n";
}

const std::string kNesHeader = std::string("NES\x1a\x02\x01", 6) + std::string(10, '\0');
const std::string kCopierHeader(512, '\0');

/** Bytes of three systems, some of them in two DATs, and dumps of them in every form a DAT takes. */
struct Shelf {
    std::string alpha = test::romBytes(1, 8192), beta = test::romBytes(2, 4096), shared = test::romBytes(3, 6000);
    std::string super = test::romBytes(4, 2048), mario = std::string("\x80\x37\x12\x40", 4) + test::romBytes(5, 3996), prefixedData = test::romBytes(6, 3000);
    /** An NES dump of Alpha with its header, whose last 8208 - 512 bytes are also an SNES ROM. */
    std::string headeredAlpha = kNesHeader + alpha;
    std::string forgedBeta = test::forgeCrc(test::romBytes(7, 4092), test::crcOf(beta));
    std::string unknown = test::romBytes(8, 2048);

    std::string nesDat() const {
        return datOf({{"Alpha (U)", alpha}, {"Beta (U)", beta}, {"Shared (U)", shared}, {"Prefixed (U)", prefixedData, kNesHeader}});
    }
    std::string snesDat() const {
        return datOf({{"Super (U)", super}, {"Shared (J)", shared}, {"Tail (J)", headeredAlpha.substr(512)}});
    }
    std::string n64Dat() const {
        return datOf({{"Mario (U)", mario, {}, true}, {"Shared (E)", shared, {}, true}});
    }
};

/** A file of a collection: loose when `members` is empty, else an archive of them (.zip or .7z). */
struct FileShape {
    std::string name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> members = {};
};

void put(const fs::path& dir, const FileShape& f) {
    if (f.members.empty()) sw::test::writeBytes(dir / f.name, f.bytes);
    else if (f.name.ends_with(".7z")) test::write7z(dir / f.name, f.members);
    else test::writeZip(dir / f.name, f.members);
}

std::string swapPairs(std::string s) {
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
    return s;
}

void expectSameDump(const Dump& a, const Dump& b, const std::string& where) {
    EXPECT_EQ(a.file, b.file) << where;
    EXPECT_EQ(a.member, b.member) << where;
    EXPECT_EQ(a.size, b.size) << where;
    EXPECT_EQ(a.crc, b.crc) << where;
    EXPECT_EQ(a.form, b.form) << where;
    EXPECT_EQ(a.sha1, b.sha1) << where;
    EXPECT_EQ(a.candidates, b.candidates) << where;
    EXPECT_EQ(a.note, b.note) << where;
    EXPECT_EQ(a.rom, b.rom) << where;
    EXPECT_EQ(a.duplicate, b.duplicate) << where;
}

/** Every field of the audits but `inflations`, which counts the reads and not what they found. */
void expectSameAudit(const Audit& shared, const Audit& alone, const std::string& where) {
    ASSERT_EQ(shared.files.size(), alone.files.size()) << where;
    for (std::size_t i = 0; i < alone.files.size(); ++i) {
        const AuditedFile &a = shared.files[i], &b = alone.files[i];
        const std::string file = where + ", " + b.file.rel.string();
        EXPECT_EQ(a.file.location(), b.file.location()) << file;
        EXPECT_EQ(a.file.size, b.file.size) << file;
        EXPECT_EQ(a.archive, b.archive) << file;
        EXPECT_EQ(a.problem, b.problem) << file;
        EXPECT_EQ(a.dumps, b.dumps) << file;
        EXPECT_EQ(a.game, b.game) << file;
    }
    ASSERT_EQ(shared.dumps.size(), alone.dumps.size()) << where;
    for (std::size_t i = 0; i < alone.dumps.size(); ++i)
        expectSameDump(shared.dumps[i], alone.dumps[i], where + ", dump " + std::to_string(i) + " " + alone.dumps[i].member);
    EXPECT_EQ(shared.romOwner, alone.romOwner) << where;
    EXPECT_EQ(shared.complete, alone.complete) << where;
    EXPECT_EQ(shared.have, alone.have) << where;
    EXPECT_EQ(shared.gamesHad, alone.gamesHad) << where;
    EXPECT_EQ(shared.notes, alone.notes) << where;
}

/** The three systems' DATs, with their systems' options. */
struct ThreeDats {
    Shelf shelf;
    Dat nes = *Dat::parse(shelf.nesDat(), "NES.dat");
    Dat snes = *Dat::parse(shelf.snesDat(), "SNES.dat");
    Dat n64 = *Dat::parse(shelf.n64Dat(), "N64.dat");

    std::vector<MatchTarget> targets(bool deep) const {
        MatchOptions nesOptions, snesOptions, n64Options;
        nesOptions.headers = {HeaderKind::nes};
        snesOptions.headers = {HeaderKind::copier};
        snesOptions.deep = deep;
        n64Options.n64ByteOrder = true;
        return {{&nes, nesOptions}, {&snes, snesOptions}, {&n64, n64Options}};
    }
};

TEST(MatchTargets, EachTargetGetsWhatItsDatAloneGives) {
    const ThreeDats dats;
    const Shelf& s = dats.shelf;
    struct Case {
        const char* what;
        std::vector<FileShape> files;
        /** Games had by the NES, SNES and N64 DATs. */
        std::vector<std::size_t> had;
    };
    const std::vector<Case> cases = {
        {"loose", {{"alpha.nes", s.alpha}, {"super.sfc", s.super}, {"mario.z64", s.mario}, {"unknown.bin", s.unknown}}, {1, 1, 1}},
        {"zipped", {{"set.zip", {}, {{"alpha.nes", s.alpha}, {"super.sfc", s.super}, {"readme.txt", "notes"}}}, {"mario.zip", {}, {{"m.z64", s.mario}}}},
         {1, 1, 1}},
        {"7z", {{"set.7z", {}, {{"beta.nes", s.beta}, {"super.sfc", s.super}, {"mario.v64", swapPairs(s.mario)}}}}, {1, 1, 1}},
        {"headered",
         {{"beta.nes", kNesHeader + s.beta},
          {"super.smc", kCopierHeader + s.super},
          {"both.zip", {}, {{"b.nes", kNesHeader + s.beta}, {"s.smc", kCopierHeader + s.super}}},
          {"prefixed.nes", s.prefixedData}},
         {2, 1, 0}},
        // Stripped of its NES header it is Alpha, of a copier's 512 bytes the SNES DAT's Tail.
        {"two headers", {{"alpha.nes", s.headeredAlpha}, {"alpha.zip", {}, {{"a.nes", s.headeredAlpha}}}}, {1, 1, 0}},
        {"known to every DAT",
         {{"shared.bin", s.shared}, {"shared.zip", {}, {{"s.bin", s.shared}}}, {"shared.7z", {}, {{"s.bin", s.shared}}}},
         {1, 1, 1}},
        {"collision",
         {{"forged.nes", s.forgedBeta}, {"forged.zip", {}, {{"f.nes", s.forgedBeta}}}, {"beta.nes", s.beta}},
         {1, 0, 0}},
        {"unknown", {{"junk.bin", s.unknown}, {"junk.zip", {}, {{"j.bin", s.unknown}, {"empty", ""}}}, {"odd.zip", "no zip"}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        sw::test::TempDir dir;
        for (const FileShape& f : c.files) put(dir.path(), f);
        const std::vector<CollectionFile> files = listCollection(dir.path(), {}).files;
        ASSERT_EQ(files.size(), c.files.size()) << c.what;
        for (bool deep : {false, true}) {
            const std::vector<MatchTarget> targets = dats.targets(deep);
            const std::vector<Audit> audits = matchCollections(targets, files);
            ASSERT_EQ(audits.size(), targets.size()) << c.what;
            for (std::size_t t = 0; t < targets.size(); ++t) {
                const std::string where = std::string(c.what) + ", target " + std::to_string(t) + (deep ? ", deep" : "");
                const Audit alone = matchCollection(*targets[t].dat, files, targets[t].options);
                expectSameAudit(audits[t], alone, where);
                EXPECT_EQ(alone.haveCount(), c.had[t]) << where;
            }
        }
    }
}

/** Counts the opens of each file of a folder from the moment it is made. */
class OpenCounter {
public:
    explicit OpenCounter(const fs::path& dir) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0 && inotify_add_watch(m_fd, dir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenCounter() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;
    bool watching() const { return m_fd >= 0; }

    /**
     * The opens since the last call, by file name. Closes are watched too, only so that two
     * opens of one file in a row are not merged into one event.
     */
    std::map<std::string, int> take() {
        std::map<std::string, int> opens;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if ((event->mask & IN_OPEN) && event->len > 0 && !(event->mask & IN_ISDIR)) ++opens[event->name];
                p += sizeof(inotify_event) + event->len;
            }
        return opens;
    }

private:
    int m_fd;
};

TEST(MatchTargets, EveryFileAndMemberIsReadOnceForAllTargets) {
    const ThreeDats dats;
    const Shelf& s = dats.shelf;
    sw::test::TempDir dir;
    // Loose files every DAT reads at least for size and CRC32, one also with header bytes in
    // front, and members of which each DAT wants some: Shared all three, the others one each.
    const std::vector<FileShape> shapes = {
        {"shared.bin", s.shared},
        {"alpha.nes", s.headeredAlpha},
        {"prefixed.nes", s.prefixedData},
        {"unknown.bin", s.unknown},
        {"set.zip", {}, {{"shared.bin", s.shared}, {"beta.nes", s.beta}, {"super.sfc", s.super}, {"mario.z64", s.mario}, {"readme.txt", "notes"}}},
        {"set.7z", {}, {{"shared.bin", s.shared}, {"super.sfc", s.super}}},
    };
    for (const FileShape& f : shapes) put(dir.path(), f);
    const std::vector<CollectionFile> files = listCollection(dir.path(), {}).files;
    const std::vector<MatchTarget> targets = dats.targets(false);
    OpenCounter opens(dir.path());
    ASSERT_TRUE(opens.watching());

    std::size_t inflatedAlone = 0;
    std::map<std::string, int> mostAlone, sumAlone;
    for (const MatchTarget& t : targets) {
        inflatedAlone += matchCollection(*t.dat, files, t.options).inflations;
        for (const auto& [name, count] : opens.take()) {
            mostAlone[name] = std::max(mostAlone[name], count);
            sumAlone[name] += count;
        }
    }
    std::size_t inflatedShared = 0;
    for (const Audit& audit : matchCollections(targets, files)) inflatedShared += audit.inflations;
    const std::map<std::string, int> sharedOpens = opens.take();

    // Alone: Shared three times, Beta, Super and Mario once each; together each once.
    EXPECT_EQ(inflatedAlone, 6u);
    EXPECT_EQ(inflatedShared, 4u);
    for (const FileShape& f : shapes) {
        // As many opens as the target that needs the most of it, and fewer than all together.
        EXPECT_EQ(sharedOpens.count(f.name) ? sharedOpens.at(f.name) : 0, mostAlone[f.name]) << f.name;
        EXPECT_LT(mostAlone[f.name], sumAlone[f.name]) << f.name;
    }
    // The header bytes a headered DAT gives in front are known only from a first read.
    EXPECT_EQ(mostAlone["prefixed.nes"], 2);
    EXPECT_EQ(mostAlone["shared.bin"], 1);
}

TEST(MatchTargets, ASecondRunFromTheFirstTargetsCacheReadsNoMemberAndFindsTheSame) {
    const ThreeDats dats;
    const Shelf& s = dats.shelf;
    sw::test::TempDir dir;
    fs::create_directories(dir / "roms");
    for (const FileShape& f : std::vector<FileShape>{
             {"alpha.nes", s.headeredAlpha},
             {"set.zip", {}, {{"shared.bin", s.shared}, {"a.nes", s.headeredAlpha}, {"super.smc", kCopierHeader + s.super}}},
             {"set.7z", {}, {{"a.nes", s.headeredAlpha}, {"mario.v64", swapPairs(s.mario)}}}})
        put(dir / "roms", f);
    const std::vector<CollectionFile> files = listCollection(dir / "roms", {}).files;
    std::ostringstream warnings;
    std::vector<std::vector<Audit>> runs;
    for (int run = 0; run < 2; ++run) {
        HashCache cache(dir / "cache.sqlite", warnings, {});
        cache.setFileSystemKind([](const fs::path&) { return std::optional<std::int64_t>(0xEF53); });
        cache.load(dir / "roms");
        std::vector<MatchTarget> targets = dats.targets(false);
        targets.front().options.cache = &cache;
        runs.push_back(matchCollections(targets, files));
        cache.flush(true);
    }
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(runs[0][0].inflations, 3u);
    EXPECT_EQ(runs[1][0].inflations, 0u);
    const std::vector<MatchTarget> targets = dats.targets(false);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const Audit alone = matchCollection(*targets[t].dat, files, targets[t].options);
        expectSameAudit(runs[1][t], alone, "target " + std::to_string(t) + " from the cache");
    }
    EXPECT_EQ(runs[1][0].haveCount() + runs[1][1].haveCount() + runs[1][2].haveCount(), 7u);
}

}  // namespace
}  // namespace sw::audit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveReader.h"

#include "archive/StreamedArchive.h"

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// Puts two sources of members behind one interface: a zip, whose directory fills the listing at
// construction, and a streamed archive, whose members become known through callbacks during the
// pass. In both, read asks open for a sink, feeds it the member's bytes and then calls close if
// there is one. An empty sink skips the member, close included.
class ZipReader final : public ArchiveReader {
public:
    explicit ZipReader(ZipArchive zip) : m_zip(std::move(zip)) {
        const std::vector<ZipMember>& members = m_zip.members();
        // Each entry starts out sharing with itself alone: member 2 gets index 2 and the list {2}.
        for (std::size_t i = 0; i < members.size(); ++i)
            m_listing.push_back(ArchiveEntry{members[i].name, members[i].size, members[i].crc, i, {i}});
        // Entries that name the same data, in the order of that data in the file.
        for (const std::vector<std::size_t>& group : distinctData(members)) {
            // The first of a group stands for the data: for the group {1, 4}, entry 1 gets the
            // list {1, 4} and goes into the reading order, while entry 4 stays in the listing but
            // is not read a second time.
            m_listing[group.front()].sharing = group;
            m_order.push_back(group.front());
        }
    }

    bool listsAhead() const override { return true; }
    const std::vector<ArchiveEntry>& listing() const override { return m_listing; }

    Status read(const Open& open, const Close& close) override {
        for (std::size_t first : m_order) {
            const ArchiveEntry& entry = m_listing[first];
            const ChunkSink sink = open(entry);
            if (!sink) continue;
            // A failed member ends the whole pass, and close is not called for it.
            if (const Status read = m_zip.read(m_zip.members()[first], sink); !read) return read;
            if (close) close(entry);
        }
        return success();
    }

    std::size_t inflations() const override { return m_zip.inflations(); }

private:
    ZipArchive m_zip;
    std::vector<ArchiveEntry> m_listing;
    std::vector<std::size_t> m_order;
};

class StreamedReader final : public ArchiveReader {
public:
    explicit StreamedReader(fs::path path) : m_path(std::move(path)) {}

    bool listsAhead() const override { return false; }
    const std::vector<ArchiveEntry>& listing() const override { return m_listing; }

    Status read(const Open& open, const Close& close) override {
        // These three outlive the single callbacks: begin sets the entry and sink that the data
        // and end callbacks then use.
        ArchiveEntry entry;
        ChunkSink sink;
        std::size_t index = 0;
        return readArchive(m_path, ArchiveSink{
            [&](const std::string& name, std::uint64_t size) {
                entry = ArchiveEntry{name, size, std::nullopt, index, {index}};
                // Skipped members are counted too, so an index is a place in the archive: with the
                // first one skipped, the second still has index 1.
                ++index;
                sink = open(entry);
            },
            [&](std::span<const std::uint8_t> bytes) {
                if (sink) sink(bytes);
            },
            [&] {
                if (sink && close) close(entry);
            }});
    }

    std::size_t inflations() const override { return 0; }

private:
    fs::path m_path;
    std::vector<ArchiveEntry> m_listing;
};

}  // namespace

Result<std::unique_ptr<ArchiveReader>> openZipReader(const fs::path& archive) {
    auto zip = ZipArchive::open(archive);
    if (!zip) return zip.error();
    return std::unique_ptr<ArchiveReader>(std::make_unique<ZipReader>(std::move(*zip)));
}

std::unique_ptr<ArchiveReader> openStreamedReader(const fs::path& archive) { return std::make_unique<StreamedReader>(archive); }

}  // namespace sw::audit

// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuseImage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace sw::audit::test {

namespace fs = std::filesystem;

namespace {

// Builds a file system image by running external programs through the shell, mounts it on a
// folder, and returns an object whose destructor unmounts it. The mount goes through checks, image
// creation, formatting, an optional loop device and the mounting itself, in that order. Each early
// return leaves its reason in `why`, so a test can skip itself with it. The directory listing at
// the end is independent of this.
constexpr long kFuseMagic = 0x65735546;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// `command -v` only looks the program up, so nothing is started by asking.
bool installed(const std::string& program) { return succeeds("command -v " + program); }

/** The first line a command prints, or nothing when it fails. */
std::string firstLineOf(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return {};
    std::array<char, 256> line{};
    std::string out = std::fgets(line.data(), line.size(), pipe) ? line.data() : "";
    // The exit status is known only here, so a line already read from a command that then failed
    // is dropped.
    if (::pclose(pipe) != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Asks the kernel what `at` lies on: with nothing mounted there, statfs answers for the file
// system holding the folder itself.
bool mountedThroughFuse(const fs::path& at) {
    struct statfs st {};
    return ::statfs(at.c_str(), &st) == 0 && static_cast<long>(st.f_type) == kFuseMagic;
}

struct Programs {
    const char* make;
    const char* mount;
    const char* package;
};

Programs programsOf(ImageKind kind) {
    switch (kind) {
        case ImageKind::fat: return {"mkfs.fat", "fusefat", "dosfstools and fusefat"};
        case ImageKind::exfat: return {"mkfs.exfat", "mount.exfat-fuse", "exfatprogs and exfat-fuse"};
        case ImageKind::ntfs: return {"mkntfs", "ntfs-3g", "ntfs-3g"};
    }
    return {"", "", ""};
}

}  // namespace

std::string nameOf(ImageKind kind) {
    switch (kind) {
        case ImageKind::fat: return "FAT";
        case ImageKind::exfat: return "exFAT";
        case ImageKind::ntfs: return "NTFS";
    }
    return "?";
}

std::unique_ptr<FuseImage> FuseImage::mount(ImageKind kind, const fs::path& image, const fs::path& at, std::string& why) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why = "/dev/fuse is missing or not usable here, so no " + nameOf(kind) + " image can be mounted through FUSE";
        return nullptr;
    }
    const Programs programs = programsOf(kind);
    for (const char* program : {programs.make, programs.mount})
        if (!installed(program)) {
            why = std::string(program) + " is not installed (scripts/bootstrap.sh installs " + programs.package + ")";
            return nullptr;
        }
    std::error_code ec;
    fs::create_directories(image.parent_path(), ec);
    fs::create_directories(at, ec);
    {
        // Opening with "wb" empties an image left from before; the resize then extends it to 32 <<
        // 20 = 33554432 bytes, the size the formatting program finds.
        std::FILE* f = std::fopen(image.c_str(), "wb");
        if (!f) {
            why = "cannot create the image " + image.string();
            return nullptr;
        }
        std::fclose(f);
        fs::resize_file(image, 32u << 20, ec);
    }
    // mkntfs needs -F because the target is a plain file, not a block device; -f skips the slow
    // zeroing and bad sector check.
    const std::string make = kind == ImageKind::fat     ? "mkfs.fat " + quoted(image)
                             : kind == ImageKind::exfat ? "mkfs.exfat " + quoted(image)
                                                        : "mkntfs -q -F -f " + quoted(image);
    if (!succeeds(make)) {
        why = make + " failed";
        return nullptr;
    }
    std::string loop;
    fs::path source = image;
    if (kind == ImageKind::exfat && ::geteuid() == 0) {
        // Run as root, exfat-fuse mounts as "fuseblk", which needs a block device.
        loop = firstLineOf("losetup -f --show " + quoted(image));
        if (loop.empty()) {
            why = "exfat-fuse run as root needs a block device, and no loop device could be set up for the image";
            return nullptr;
        }
        source = loop;
    }
    const std::string mountCommand = kind == ImageKind::fat     ? "fusefat -o rw+ " + quoted(source) + " " + quoted(at)
                                     : kind == ImageKind::exfat ? "mount.exfat-fuse " + quoted(source) + " " + quoted(at)
                                                                : "ntfs-3g " + quoted(source) + " " + quoted(at);
    if (!succeeds(mountCommand) || !mountedThroughFuse(at)) {
        // No FuseImage exists yet whose destructor could detach the loop device, so it is let go
        // here.
        if (!loop.empty()) succeeds("losetup -d " + loop);
        why = mountCommand + " did not mount the image";
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<FuseImage>(new FuseImage(kind, at, loop));
}

FuseImage::~FuseImage() {
    // Each step is tried only when the one before failed; MNT_DETACH comes last, as it takes the
    // mount out of the tree even while something still uses it.
    if (!succeeds("fusermount -u " + quoted(m_point)) && ::umount2(m_point.c_str(), 0) != 0) ::umount2(m_point.c_str(), MNT_DETACH);
    if (!m_loop.empty()) succeeds("losetup -d " + m_loop);
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..") names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir gives no fixed order; sorting by bytes lets tests compare whole lists, with "B"
    // before "a". A folder that cannot be opened gives the same empty list as an empty one.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sw::audit::test

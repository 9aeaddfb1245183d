// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sw::audit::test {

/** The file systems of cards, sticks and shared disks, as an image file mounted through FUSE. */
enum class ImageKind { fat, exfat, ntfs };

std::string nameOf(ImageKind kind);

/**
 * A small image (32 MiB) of a file system, made in a folder of the test and mounted through
 * FUSE (fusefat, exfat-fuse, ntfs-3g): no kernel driver needed. Unmounted when it goes, also
 * when the test fails.
 */
class FuseImage {
public:
    /**
     * Makes the image `image` and mounts it on the folder `at` (made when missing); nothing and
     * the reason in `why` where this machine cannot: no /dev/fuse, a program missing, or (for
     * exFAT as root, where exfat-fuse wants a block device) no loop device to be had.
     */
    static std::unique_ptr<FuseImage> mount(ImageKind kind, const std::filesystem::path& image, const std::filesystem::path& at,
                                            std::string& why);
    ~FuseImage();
    FuseImage(const FuseImage&) = delete;
    FuseImage& operator=(const FuseImage&) = delete;

    const std::filesystem::path& point() const { return m_point; }
    ImageKind kind() const { return m_kind; }

private:
    FuseImage(ImageKind kind, std::filesystem::path point, std::string loop)
        : m_kind(kind), m_point(std::move(point)), m_loop(std::move(loop)) {}

    ImageKind m_kind;
    std::filesystem::path m_point;
    /** The loop device the image is on, to be let go after the unmount. */
    std::string m_loop;
};

/** The names in a folder exactly as its entries spell them (not as a lookup that ignores case finds them). */
std::vector<std::string> entriesOf(const std::filesystem::path& folder);

}  // namespace sw::audit::test

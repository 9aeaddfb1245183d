// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace sw {

/**
 * Writes a file through a temporary file in the same directory that is renamed over the
 * target on commit(), so a crash or a failed write never leaves a half-written file and an
 * old file survives a failed write. Without commit() the temporary file is removed.
 *
 * A target that is a symbolic link is written through to the file it names, and a file that
 * is replaced keeps its mode and, where the process may give it, its owner and group. The
 * temporary carries the writer's process id and start time (temporaryFor); creating a writer
 * sweeps the temporaries of killed writes to the same file.
 */
class AtomicWriter {
public:
    static Result<AtomicWriter> create(const std::filesystem::path& target);

    AtomicWriter(AtomicWriter&& other) noexcept;
    AtomicWriter& operator=(AtomicWriter&&) = delete;
    AtomicWriter(const AtomicWriter&) = delete;
    ~AtomicWriter();

    /** Buffered; errors are collected and reported by commit(). */
    void write(std::string_view bytes);
    /** Flushes, syncs and renames over the target; an error names the target. */
    Status commit();

    const std::filesystem::path& target() const { return m_target; }

private:
    AtomicWriter(std::filesystem::path target, std::filesystem::path real, std::filesystem::path temp, std::FILE* file);
    void discard();

    std::filesystem::path m_target;
    /** The file the target names: the target itself, or the end of its chain of links. */
    std::filesystem::path m_real;
    std::filesystem::path m_temp;
    std::FILE* m_file = nullptr;
    int m_errno = 0;
};

/** The whole content of a file, written atomically. */
Status writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace sw

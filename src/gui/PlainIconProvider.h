// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractFileIconProvider>
#include <QIcon>

namespace sw {

/**
 * Icons and type names for a file tree from the kind of entry alone (folder, drive, file),
 * never from a file's contents: opening a device or a pseudo-file to guess its type can block
 * for good. The model's loader thread asks it too, so its icons are made once, up front.
 */
class PlainIconProvider : public QAbstractFileIconProvider {
public:
    /** The one provider of the program; made on first use, on the user-interface thread. */
    static PlainIconProvider& instance();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    PlainIconProvider();

    QIcon m_folder, m_file, m_drive;
};

}  // namespace sw

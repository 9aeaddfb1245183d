// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainIconProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace sw {

// Answers a file tree's icon and type questions with three icons, taken from the application style
// when the single provider is first built, so the QApplication must exist by then.
PlainIconProvider& PlainIconProvider::instance() {
    static PlainIconProvider provider;
    return provider;
}

PlainIconProvider::PlainIconProvider()
    : m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
      m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon)) {
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon PlainIconProvider::icon(IconType type) const {
    switch (type) {
        case Drive:
        case Computer:
            return m_drive;
        case File:
            return m_file;
        default:
            return m_folder;
    }
}

QIcon PlainIconProvider::icon(const QFileInfo& info) const {
    // Tested first, as a root is also a directory and would get the folder icon.
    if (info.isRoot()) return m_drive;
    return info.isDir() ? m_folder : m_file;
}

QString PlainIconProvider::type(const QFileInfo& info) const {
    if (info.isRoot()) return QStringLiteral("Drive");
    // isDir() follows links, so a link to a folder is a "Folder"; only other links reach
    // "Shortcut".
    if (info.isDir()) return QStringLiteral("Folder");
    if (info.isSymLink()) return QStringLiteral("Shortcut");
    return QStringLiteral("File");
}

}  // namespace sw

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QTreeView;

namespace sw {

/**
 * A volume selector over a directory tree: the pair that chooses one directory. It shows the
 * volume and directory it is given and tells which ones the user picks; the window's logic
 * decides what a choice changes.
 *
 * The tree moves to the directory only when it is given a new one. The model reads folders in
 * the background; while the way down to a new directory is still being read the tree keeps it
 * in view, until the user touches the tree. A folder that finishes loading never moves the
 * tree, its selection or its scroll position by itself.
 *
 * Browsing never reads a file's contents: icons and types come from the kind of entry alone,
 * so a device or a pseudo-file (/proc, /sys, /dev) cannot stall the window.
 *
 * A click chooses the folder under the pointer and never scrolls the tree, so a double-click
 * chooses and opens the row double-clicked. Enter in the tree chooses the current folder and
 * opens it; it never reaches the dialog's default button.
 */
class DirectoryChooser : public QWidget {
    Q_OBJECT
public:
    /** `volumeName` and `treeName` are the object names of the two controls. */
    DirectoryChooser(const char* volumeName, const char* treeName, QWidget* parent = nullptr);

    /** Shows this volume (its root) and directory, selected and in view when either is new. */
    void showDirectory(const std::filesystem::path& volume, const std::filesystem::path& dir);

    std::function<void(const std::filesystem::path&)> volumeChosen;
    std::function<void(const std::filesystem::path&)> directoryChosen;
    /** The shown directory was removed from outside: the tree highlights no folder in its place. */
    std::function<void()> directoryGone;

    QComboBox* volumes() const { return m_volumes; }
    QTreeView* tree() const { return m_tree; }
    QFileSystemModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillVolumes();
    void reveal();
    void choose(const QModelIndex& index);

    QComboBox* m_volumes;
    QTreeView* m_tree;
    QFileSystemModel* m_model;
    std::filesystem::path m_shownRoot, m_shownDir;
    /** The tree still follows the shown directory while the folders on its way load. */
    bool m_following = false;
    bool m_syncing = false;
    /** The folder a click or Enter is choosing, while the window takes the choice. */
    std::filesystem::path m_userChoice;
};

}  // namespace sw

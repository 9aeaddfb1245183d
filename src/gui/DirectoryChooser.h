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
 */
class DirectoryChooser : public QWidget {
    Q_OBJECT
public:
    /** `volumeName` and `treeName` are the object names of the two controls. */
    DirectoryChooser(const char* volumeName, const char* treeName, QWidget* parent = nullptr);

    /** Shows this volume (its root) and directory, selected and in view. */
    void showDirectory(const std::filesystem::path& volume, const std::filesystem::path& dir);

    std::function<void(const std::filesystem::path&)> volumeChosen;
    std::function<void(const std::filesystem::path&)> directoryChosen;

    QComboBox* volumes() const { return m_volumes; }
    QTreeView* tree() const { return m_tree; }

private:
    void fillVolumes();
    void reveal();

    QComboBox* m_volumes;
    QTreeView* m_tree;
    QFileSystemModel* m_model;
    std::filesystem::path m_shownRoot, m_shownDir;
    bool m_syncing = false;
};

}  // namespace sw

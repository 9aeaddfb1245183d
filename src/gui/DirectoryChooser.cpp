// SPDX-License-Identifier: GPL-3.0-or-later
#include "DirectoryChooser.h"

#include "ChoiceOnClose.h"

#include "PlainIconProvider.h"

#include <QComboBox>
#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Pairs a volume list with a folder tree and keeps both in step with the window's logic. User
// picks go out through the two callbacks; the logic answers through `showDirectory`, which records
// the new place and calls `reveal` to select and centre it. Because the model loads folders in the
// background, its signals repeat `reveal` while `m_following` is set, and the event filter clears
// that flag at the first user touch. `m_syncing` keeps the program's own changes to the tree from
// being reported as choices.
QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

// File systems that hold no user files: left out of the volume selector.
bool isPseudoFileSystem(const QByteArray& type) {
    // Matched by exact type name, so tmpfs, which is not listed, stays in the selector although
    // devtmpfs is left out.
    static const QList<QByteArray> kPseudo{"proc",      "sysfs",    "devtmpfs", "devpts",  "cgroup",     "cgroup2",
                                           "securityfs", "pstore",  "bpf",      "tracefs", "debugfs",    "mqueue",
                                           "hugetlbfs", "configfs", "fusectl",  "autofs",  "binfmt_misc", "squashfs",
                                           "nsfs",      "efivarfs", "ramfs",    "rpc_pipefs"};
    return kPseudo.contains(type);
}

/** True when `dir` is `ancestor` or lies below it. */
bool isWithin(const QString& dir, const QString& ancestor) {
    if (dir == ancestor) return true;
    // The closing slash keeps siblings apart: "/media/usb2" does not start with "/media/usb/", so
    // it is not within "/media/usb". The root "/" already ends in one and is used as it is.
    const QString prefix = ancestor.endsWith(QLatin1Char('/')) ? ancestor : ancestor + QLatin1Char('/');
    return dir.startsWith(prefix);
}

bool isUserTouch(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

}  // namespace

DirectoryChooser::DirectoryChooser(const char* volumeName, const char* treeName, QWidget* parent)
    : QWidget(parent), m_volumes(new QComboBox(this)), m_tree(new QTreeView(this)), m_model(new QFileSystemModel(this)) {
    m_volumes->setObjectName(QString::fromLatin1(volumeName));
    m_tree->setObjectName(QString::fromLatin1(treeName));
    m_model->setIconProvider(&PlainIconProvider::instance());
    m_model->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_tree->setModel(m_model);
    for (int c = 1; c < m_model->columnCount(); ++c) m_tree->hideColumn(c);
    m_tree->header()->hide();
    m_tree->setMinimumSize(220, 150);
    fillVolumes();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_volumes);
    layout->addWidget(m_tree, 1);

    // A volume is chosen when its list closes on it: each one passed over would be read.
    chooseOnlyWhenTheListCloses(m_volumes);
    connect(m_volumes, &QComboBox::activated, this, [this](int index) {
        if (volumeChosen) volumeChosen(m_volumes->itemData(index).toString().toStdString());
    });
    // Only a folder on the way to a newly shown directory brings it back into view, and only
    // until the user takes over.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (m_following && !m_shownDir.empty() && isWithin(qpath(m_shownDir), loaded)) reveal();
    });
    // The model adds and sorts a folder's rows a moment after reading it.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        if (m_following) reveal();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (m_following && !m_shownDir.empty() && isWithin(qpath(m_shownDir), m_model->filePath(parent))) reveal();
    });
    // The view moves its highlight to a neighbour of a removed row; for the shown directory that
    // would name another folder than the one worked on.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_shownDir.empty() || m_model->index(qpath(m_shownDir)).isValid()) return;
        std::error_code ec;
        if (fs::is_directory(m_shownDir, ec)) return;
        m_tree->selectionModel()->clear();
        if (directoryGone) directoryGone();
    });
    connect(m_tree, &QTreeView::clicked, this, &DirectoryChooser::choose);
    connect(m_tree, &QTreeView::activated, this, &DirectoryChooser::choose);
    for (QObject* part : std::initializer_list<QObject*>{m_tree, m_tree->viewport(), m_tree->verticalScrollBar(),
                                                         m_tree->horizontalScrollBar()})
        part->installEventFilter(this);
}

void DirectoryChooser::choose(const QModelIndex& index) {
    if (m_syncing || !index.isValid() || !directoryChosen) return;
    // The row the user picked is where the pointer is: the tree must not move under it, or the
    // second click of a double-click would land on another folder.
    m_userChoice = m_model->filePath(index).toStdString();
    directoryChosen(m_userChoice);
    // Cleared once the callback returns, so only a `showDirectory` made during the callback counts
    // as the answer to this pick.
    m_userChoice.clear();
}

bool DirectoryChooser::eventFilter(QObject* watched, QEvent* event) {
    if (isUserTouch(event->type())) m_following = false;
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex current = m_tree->currentIndex();
            if (current.isValid()) {
                m_tree->expand(current);
                choose(current);
            }
            // Swallowed even without a current row. Passed on, the key could also make the tree
            // emit `activated` and choose the folder a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DirectoryChooser::fillVolumes() {
    const QSignalBlocker block(m_volumes);
    m_volumes->clear();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || isPseudoFileSystem(volume.fileSystemType())) continue;
        const QString root = volume.rootPath();
        // One root can be mounted over more than once; only its first entry is kept.
        if (m_volumes->findData(root) >= 0) continue;
        QString label = root;
        if (!volume.displayName().isEmpty() && volume.displayName() != root)
            label += QStringLiteral("  [") + volume.displayName() + QLatin1Char(']');
        // The root path goes in as item data, because the label may carry the volume's name as
        // well; lookups and the callback use the data.
        m_volumes->addItem(label, root);
    }
}

void DirectoryChooser::showDirectory(const fs::path& volume, const fs::path& dir) {
    m_syncing = true;
    {
        const QSignalBlocker block(m_volumes);
        int index = m_volumes->findData(qpath(volume));
        // A volume missing from the list, such as one mounted since it was filled, is added. An
        // empty, unknown one leaves index -1, which shows no selection.
        if (index < 0 && !volume.empty()) {
            m_volumes->addItem(qpath(volume), qpath(volume));
            index = m_volumes->count() - 1;
        }
        m_volumes->setCurrentIndex(index);
    }
    bool moved = false;
    if (volume != m_shownRoot && !volume.empty()) {
        m_shownRoot = volume;
        m_model->setRootPath(qpath(volume));
        m_tree->setRootIndex(m_model->index(qpath(volume)));
        moved = true;
    }
    if (dir != m_shownDir) {
        m_shownDir = dir;
        // When the logic accepts the folder just clicked and its row is already current, nothing
        // moves. If it answers with another folder, the tree goes there.
        moved = !(dir == m_userChoice && m_tree->currentIndex() == m_model->index(qpath(dir)));
    }
    if (moved) {
        // Set again for each new place, since an earlier touch may have ended the following.
        m_following = true;
        reveal();
    }
    m_syncing = false;
}

void DirectoryChooser::reveal() {
    if (m_shownDir.empty()) return;
    const QModelIndex index = m_model->index(qpath(m_shownDir));
    if (!index.isValid()) {
        m_tree->selectionModel()->clear();
        return;
    }
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) m_tree->expand(up);
    // Through the view, so the old row's highlight is repainted away at once.
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    m_syncing = wasSyncing;
}

}  // namespace sw

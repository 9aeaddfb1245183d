#include "DirectoryChooser.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace sw {

namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

// File systems that hold no user files: left out of the volume selector.
bool isPseudoFileSystem(const QByteArray& type) {
    static const QList<QByteArray> kPseudo{"proc",      "sysfs",    "devtmpfs", "devpts",  "cgroup",     "cgroup2",
                                           "securityfs", "pstore",  "bpf",      "tracefs", "debugfs",    "mqueue",
                                           "hugetlbfs", "configfs", "fusectl",  "autofs",  "binfmt_misc", "squashfs",
                                           "nsfs",      "efivarfs", "ramfs",    "rpc_pipefs"};
    return kPseudo.contains(type);
}

}  // namespace

DirectoryChooser::DirectoryChooser(const char* volumeName, const char* treeName, QWidget* parent)
    : QWidget(parent), m_volumes(new QComboBox(this)), m_tree(new QTreeView(this)), m_model(new QFileSystemModel(this)) {
    m_volumes->setObjectName(QString::fromLatin1(volumeName));
    m_tree->setObjectName(QString::fromLatin1(treeName));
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

    connect(m_volumes, &QComboBox::activated, this, [this](int index) {
        if (volumeChosen) volumeChosen(m_volumes->itemData(index).toString().toStdString());
    });
    // The model reads directories in the background: once the shown directory's parents are
    // read, select it.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString&) { reveal(); });
    auto choose = [this](const QModelIndex& index) {
        if (m_syncing || !index.isValid() || !directoryChosen) return;
        directoryChosen(m_model->filePath(index).toStdString());
    };
    connect(m_tree, &QTreeView::clicked, this, choose);
    connect(m_tree, &QTreeView::activated, this, choose);
}

void DirectoryChooser::fillVolumes() {
    const QSignalBlocker block(m_volumes);
    m_volumes->clear();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || isPseudoFileSystem(volume.fileSystemType())) continue;
        const QString root = volume.rootPath();
        if (m_volumes->findData(root) >= 0) continue;
        QString label = root;
        if (!volume.displayName().isEmpty() && volume.displayName() != root)
            label += QStringLiteral("  [") + volume.displayName() + QLatin1Char(']');
        m_volumes->addItem(label, root);
    }
}

void DirectoryChooser::showDirectory(const fs::path& volume, const fs::path& dir) {
    m_syncing = true;
    {
        const QSignalBlocker block(m_volumes);
        int index = m_volumes->findData(qpath(volume));
        if (index < 0 && !volume.empty()) {
            m_volumes->addItem(qpath(volume), qpath(volume));
            index = m_volumes->count() - 1;
        }
        m_volumes->setCurrentIndex(index);
    }
    if (volume != m_shownRoot && !volume.empty()) {
        m_shownRoot = volume;
        m_model->setRootPath(qpath(volume));
        m_tree->setRootIndex(m_model->index(qpath(volume)));
    }
    if (dir != m_shownDir) {
        m_shownDir = dir;
        reveal();
    }
    m_syncing = false;
}

void DirectoryChooser::reveal() {
    if (m_shownDir.empty()) return;
    const QModelIndex index = m_model->index(qpath(m_shownDir));
    if (!index.isValid()) return;
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    {
        const QSignalBlocker block(m_tree->selectionModel());
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) m_tree->expand(up);
        m_tree->setCurrentIndex(index);
    }
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    m_syncing = wasSyncing;
}

}  // namespace sw

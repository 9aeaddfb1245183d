#include "QtDesktop.h"

#include "ToolRequest.h"

#include "GuiText.h"
#include "Tanimation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStorageInfo>
#include <QStringList>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace sw {

namespace {

/** How much of a tool's error output is kept for the message after its run. */
constexpr qsizetype kKeptErrorBytes = 64 * 1024;

std::filesystem::path toPath(const QString& s) { return std::filesystem::path(s.toStdString()); }

QString toQ(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

/** Dialogs belong to the modal window in front (a dialog's own dialogs), else the main window. */
QWidget* owner(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return fallback;
}

QFileDialog* makeDialog(QWidget* parent, const FileRequest& request, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(parent, QString::fromStdString(request.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.filter.empty()) dialog->setNameFilters(qtFilter(request.filter).split(QStringLiteral(";;")));
    if (!request.initialDir.empty()) dialog->setDirectory(toQ(request.initialDir));
    if (!request.initialName.empty()) dialog->selectFile(QString::fromStdString(request.initialName));
    if (!request.defaultExt.empty()) dialog->setDefaultSuffix(QString::fromStdString(request.defaultExt));
    return dialog;
}

std::optional<std::filesystem::path> runDialog(QFileDialog* dialog) {
    std::optional<std::filesystem::path> chosen;
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = toPath(dialog->selectedFiles().front());
    delete dialog;
    return chosen;
}

}  // namespace

QString qtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.contains(pattern) ? description : description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

void QtDesktop::message(std::string_view text) {
    QMessageBox::information(owner(m_parent), QApplication::applicationName(), displayText(text));
}

void QtDesktop::error(std::string_view text) {
    QMessageBox::critical(owner(m_parent), QApplication::applicationName(), displayText(text));
}

std::optional<std::string> QtDesktop::askText(std::string_view title, std::string_view prompt,
                                              std::string_view initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(owner(m_parent), displayText(title), displayText(prompt), QLineEdit::Normal,
                                               displayText(initial), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<std::filesystem::path> QtDesktop::askOpenFile(const FileRequest& request) {
    return runDialog(makeDialog(owner(m_parent), request, QFileDialog::AcceptOpen));
}

std::vector<std::filesystem::path> QtDesktop::askOpenFiles(const FileRequest& request) {
    QFileDialog* dialog = makeDialog(owner(m_parent), request, QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    std::vector<std::filesystem::path> chosen;
    if (dialog->exec() == QDialog::Accepted)
        for (const QString& file : dialog->selectedFiles()) chosen.push_back(toPath(file));
    delete dialog;
    return chosen;
}

std::optional<std::filesystem::path> QtDesktop::askSaveFile(const FileRequest& request) {
    return runDialog(makeDialog(owner(m_parent), request, QFileDialog::AcceptSave));
}

bool QtDesktop::openUrl(std::string_view url) {
    return QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

bool QtDesktop::isReadOnlyMedium(const std::filesystem::path& dir) { return sw::isReadOnlyMedium(dir); }

bool QtDesktop::exploreDirectory(const std::filesystem::path& dir) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(toQ(dir)));
}

std::filesystem::path QtDesktop::volumeRoot(const std::filesystem::path& dir) {
    const QStorageInfo storage(toQ(dir));
    return storage.isValid() ? toPath(storage.rootPath()) : std::filesystem::path("/");
}

std::filesystem::path QtDesktop::homeDirectory() { return toPath(QDir::homePath()); }

}  // namespace sw

namespace sw {

void QtDesktop::runTool(const ToolCommand& command, const std::filesystem::path& workdir, std::string_view caption,
                        std::function<void(const ToolOutcome&)> finished) {
    auto* process = new QProcess;
    process->setProgram(toQ(command.program));
    QStringList arguments;
    for (const std::string& a : command.arguments) arguments << QString::fromStdString(a);
    process->setArguments(arguments);
    process->setWorkingDirectory(toQ(workdir));
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    // In a terminal the user reads the tool's output there. Otherwise its error output is kept
    // (its end, for the message after the run) and passed on to ours.
    auto errors = std::make_shared<QByteArray>();
    if (command.inTerminal) {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
            const QByteArray chunk = process->readAllStandardError();
            std::fwrite(chunk.constData(), 1, static_cast<std::size_t>(chunk.size()), stderr);
            errors->append(chunk);
            if (errors->size() > kKeptErrorBytes) errors->remove(0, errors->size() - kKeptErrorBytes);
        });
    }

    // The tool's end and a failure to start both arrive through the event loop, after the busy
    // window is up, so it is always closed; `done` guards against both signals arriving.
    auto done = std::make_shared<bool>(false);
    QPointer<Tanimation> busy = m_busy;
    auto finish = [this, process, finished, done, busy](ToolOutcome outcome) {
        if (*done) return;
        *done = true;
        finished(outcome);
        if (afterToolRun) afterToolRun();
        if (busy) busy->stop();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish, errors](int code, QProcess::ExitStatus status) {
                         if (process->processChannelMode() != QProcess::ForwardedChannels)
                             errors->append(process->readAllStandardError());
                         finish(ToolOutcome{true, {}, code, status == QProcess::CrashExit, errors->toStdString()});
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(ToolOutcome{false, process->errorString().toStdString(), 0, false, {}});
    });
    if (m_busy) m_busy->start(displayText(caption));
    process->start();
}

}  // namespace sw

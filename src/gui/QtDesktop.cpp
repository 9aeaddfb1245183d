// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtDesktop.h"

#include "core/ToolProgress.h"
#include "core/ToolRequest.h"

#include "GuiText.h"
#include "Tanimation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace {

/** How much of a tool's error output is kept for the message after its run. */
constexpr qsizetype kKeptErrorBytes = 64 * 1024;
/** How much of the standard output is kept when the caller reads all of it: a plan of a million steps. */
constexpr qsizetype kKeptWholeOutputBytes = 512 * 1024 * 1024;

/** The reading end of a tool's progress stream: whole lines, the last report of each batch. */
struct ProgressReader {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    std::string pending;
    /** The tool has reported progress at least once. */
    bool reported = false;

    std::optional<ToolProgress> read() {
        std::optional<ToolProgress> last;
        char buffer[4096];
        for (;;) {
            const ssize_t n = fd < 0 ? 0 : ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The end of the stream (the tool closed it or ended): nothing more to wait for.
                if (n == 0 && notifier) notifier->setEnabled(false);
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                if (auto p = parseProgressLine(std::string_view(pending).substr(0, end))) last = p;
                pending.erase(0, end + 1);
            }
            // A line that never ends is no report: keep the buffer small.
            if (pending.size() > 1024) pending.clear();
        }
        if (last) reported = true;
        return last;
    }
    void close() {
        delete notifier;
        notifier = nullptr;
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

/** Waits for the terminal wrapper's status file: the tool's end, however the terminal behaves. */
struct TerminalWatch {
    QTemporaryDir dir;
    QString statusFile;
    /** The tool's last line in the terminal, which the wrapper leaves before its end status. */
    QString summaryFile;
    std::shared_ptr<bool> done;
    /** When the terminal ended with no word from the wrapper yet. */
    std::optional<std::chrono::steady_clock::time_point> terminalEnded;

    /** The wrapper's process while the tool runs: the one Cancel asks to stop it. */
    std::optional<pid_t> wrapper() const {
        QFile file(statusFile);
        const auto status = file.open(QIODevice::ReadOnly) ? parseTerminalStatus(file.readAll().toStdString()) : std::nullopt;
        if (!status || status->state != TerminalStatus::State::running || status->value <= 0) return std::nullopt;
        return static_cast<pid_t>(status->value);
    }

    /** True when the run has ended (and `finish` was called). */
    template <class Finish>
    bool poll(bool terminalGone, const std::string& tool, const Finish& finish) {
        QFile file(statusFile);
        const auto status = file.open(QIODevice::ReadOnly) ? parseTerminalStatus(file.readAll().toStdString()) : std::nullopt;
        using State = TerminalStatus::State;
        if (status && status->state == State::exited) {
            ToolOutcome outcome{true, {}, static_cast<int>(status->value), false, {}};
            if (QFile summary(summaryFile); summary.open(QIODevice::ReadOnly)) outcome.output = summary.read(4096).toStdString();
            finish(outcome);
            return true;
        }
        if (status && status->state == State::signalled) {
            finish(ToolOutcome{true, {}, 0, true, {}});
            return true;
        }
        // The wrapper is gone without a word: the terminal was closed under the tool.
        if (status && ::kill(static_cast<pid_t>(status->value), 0) != 0 && errno == ESRCH) {
            finish(ToolOutcome{true, {}, 0, true, {}});
            return true;
        }
        if (status || !terminalGone) return false;
        // Some terminals hand the command to a server and return at once: give it time to start.
        if (!terminalEnded) terminalEnded = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - *terminalEnded < std::chrono::seconds(10)) return false;
        finish(ToolOutcome{false, "the terminal ended without running " + tool, 0, false, {}});
        return true;
    }
};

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

void QtDesktop::beforeMessage() {
    // A message about a run comes after the windows show what the run left.
    if (m_finishingRun && afterToolRun) afterToolRun();
}

void QtDesktop::message(std::string_view text) {
    beforeMessage();
    QMessageBox::information(owner(m_parent), QApplication::applicationName(), displayText(text));
}

void QtDesktop::error(std::string_view text) {
    beforeMessage();
    QMessageBox::critical(owner(m_parent), QApplication::applicationName(), displayText(text));
}

void QtDesktop::warning(std::string_view text) {
    beforeMessage();
    QMessageBox::warning(owner(m_parent), QApplication::applicationName(), displayText(text));
}

bool QtDesktop::ask(std::string_view question) {
    beforeMessage();
    return QMessageBox::question(owner(m_parent), QApplication::applicationName(), displayText(question),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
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

std::optional<std::filesystem::path> QtDesktop::askDirectory(std::string_view title, const std::filesystem::path& initial) {
    const QString chosen =
        QFileDialog::getExistingDirectory(owner(m_parent), displayText(title), toQ(initial), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return std::nullopt;
    return toPath(chosen);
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

std::filesystem::path QtDesktop::findTerminalWrapper() {
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {here + QStringLiteral("/shelfwarden-terminal-run"),
                                     here + QStringLiteral("/../lib/shelfwarden/shelfwarden-terminal-run")})
        if (::access(QFile::encodeName(candidate).constData(), X_OK) == 0) return toPath(QDir::cleanPath(candidate));
    return {};
}

}  // namespace sw

namespace sw {

void QtDesktop::runTool(const ToolCommand& command, const std::filesystem::path& workdir, std::string_view caption,
                        std::function<void(const ToolOutcome&)> finished) {
    // In a terminal the tool runs through our wrapper, which leaves its exit status in a file.
    std::shared_ptr<TerminalWatch> terminal;
    ToolCommand started = command;
    if (command.inTerminal && !m_terminalWrapper.empty()) {
        terminal = std::make_shared<TerminalWatch>();
        if (terminal->dir.isValid()) {
            terminal->statusFile = terminal->dir.filePath(QStringLiteral("status"));
            terminal->summaryFile = toQ(terminalSummaryFile(toPath(terminal->statusFile)));
            started = wrappedInTerminal(command, m_terminalWrapper, toPath(terminal->statusFile));
        } else {
            terminal.reset();
        }
    }
    auto* process = new QProcess;
    process->setProgram(toQ(started.program));
    QStringList arguments;
    for (const std::string& a : started.arguments) arguments << QString::fromStdString(a);
    process->setArguments(arguments);
    process->setWorkingDirectory(toQ(workdir));
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    // In a terminal the user reads the tool's output there. Otherwise both outputs are passed on
    // to ours and their ends kept: the summary line and the messages after the run.
    auto errors = std::make_shared<QByteArray>();
    auto output = std::make_shared<QByteArray>();
    auto keep = [](const QByteArray& chunk, QByteArray& kept, FILE* to, qsizetype limit) {
        std::fwrite(chunk.constData(), 1, static_cast<std::size_t>(chunk.size()), to);
        kept.append(chunk);
        if (kept.size() > limit) kept.remove(0, kept.size() - limit);
    };
    const qsizetype outputLimit = command.wholeOutput ? kKeptWholeOutputBytes : kKeptErrorBytes;
    if (command.inTerminal) {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        process->setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(process, &QProcess::readyReadStandardError, process,
                         [process, errors, keep] { keep(process->readAllStandardError(), *errors, stderr, kKeptErrorBytes); });
        QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, output, keep, outputLimit] {
            keep(process->readAllStandardOutput(), *output, stdout, outputLimit);
        });
    }

    // The progress stream: a pipe whose writing end the tool inherits under the number the
    // environment names. Not for a run in a terminal, which shows the tool's own output.
    auto progress = std::make_shared<ProgressReader>();
    int writeEnd = -1;
    if (!command.inTerminal) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            progress->fd = ends[0];
            writeEnd = ends[1];
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kProgressFdVariable), QString::number(writeEnd));
            process->setProcessEnvironment(env);
            // Only the tool keeps the writing end open across its exec.
            process->setChildProcessModifier([writeEnd] { ::fcntl(writeEnd, F_SETFD, 0); });
            progress->notifier = new QSocketNotifier(progress->fd, QSocketNotifier::Read, process);
        }
    } else if (terminal) {
        // No descriptor passes through a terminal: the wrapper opens a named pipe for the tool.
        const std::filesystem::path pipe = terminalProgressPipe(toPath(terminal->statusFile));
        if (::mkfifo(pipe.c_str(), 0600) == 0) {
            progress->fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (progress->fd >= 0) progress->notifier = new QSocketNotifier(progress->fd, QSocketNotifier::Read, process);
        }
    }
    QPointer<Tanimation> busy = m_busy;
    if (progress->notifier)
        QObject::connect(progress->notifier, &QSocketNotifier::activated, process, [progress, busy] {
            if (const auto report = progress->read(); report && busy) busy->setProgress(*report);
        });

    // Cancel: a tool that reports progress stops safely between its steps on SIGTERM; any other
    // is only ended after the user agreed, as it may leave its work half done.
    auto stopRequested = std::make_shared<bool>(false);
    const QString name = QString::fromStdString(command.program.filename().string());
    const std::string toolName = std::filesystem::path(command.arguments.size() > 1 && command.inTerminal
                                                           ? command.arguments[1]
                                                           : command.program.string())
                                     .filename()
                                     .string();
    QMetaObject::Connection cancel;
    if (m_busy)
        cancel = QObject::connect(m_busy, &Tanimation::cancelRequested, process, [process, progress, busy, stopRequested, name,
                                                                                  terminal] {
            if (!progress->reported) {
                const auto answer = QMessageBox::warning(
                    busy, QApplication::applicationName(),
                    name + QStringLiteral(" does not report its progress, so it cannot be stopped between two of its "
                                          "steps: stopping it now may leave its work half done.\n\nStop it anyway?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                if (answer != QMessageBox::Yes || process->state() == QProcess::NotRunning) return;
                if (!terminal) QTimer::singleShot(5000, process, [process] { process->kill(); });
            }
            if (terminal) {
                // The terminal is not the tool: the wrapper passes the request on to it.
                const auto wrapper = terminal->wrapper();
                if (!wrapper) return;  // not started yet, or ended already
                *stopRequested = true;
                ::kill(*wrapper, SIGTERM);
                if (busy) busy->setStopping(QStringLiteral("Stopping after the step under way..."));
                return;
            }
            *stopRequested = true;
            process->terminate();
            if (busy) busy->setStopping(QStringLiteral("Stopping after the step under way..."));
        });

    // The tool's end and a failure to start both arrive through the event loop, after the busy
    // window is up, so it is always closed; `done` guards against both signals arriving. The busy
    // window goes first, the views are brought up to date before any message about the run.
    auto done = std::make_shared<bool>(false);
    if (terminal) terminal->done = done;
    auto finish = [this, process, finished, done, busy, progress, cancel, stopRequested](ToolOutcome outcome) {
        if (*done) return;
        *done = true;
        QObject::disconnect(cancel);
        progress->close();
        outcome.stopRequested = *stopRequested;
        if (busy) busy->stop();
        m_finishingRun = true;
        finished(outcome);
        m_finishingRun = false;
        if (afterToolRun) afterToolRun();
        // A terminal kept open after a failure lives on until the user closes it.
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    };
    if (terminal) {
        // The terminal's own end says nothing about the tool's: the wrapper's status file does.
        auto timer = new QTimer(process);
        QObject::connect(timer, &QTimer::timeout, process, [process, finish, terminal, timer, name = toolName] {
            if (*terminal->done || terminal->poll(process->state() == QProcess::NotRunning, name, finish)) timer->stop();
        });
        timer->start(100);
    } else {
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish, errors, output](int code, QProcess::ExitStatus status) {
                         ToolOutcome outcome{true, {}, code, status == QProcess::CrashExit, {}};
                         if (process->processChannelMode() != QProcess::ForwardedChannels) {
                             errors->append(process->readAllStandardError());
                             output->append(process->readAllStandardOutput());
                         }
                         outcome.errorOutput = errors->toStdString();
                         outcome.output = output->toStdString();
                         finish(outcome);
                     });
    }
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(ToolOutcome{false, process->errorString().toStdString(), 0, false, {}});
    });
    // In a terminal without the wrapper there is no tool to ask to stop, only the terminal.
    if (m_busy) m_busy->start(displayText(caption), !command.inTerminal || terminal != nullptr);
    process->start();
    if (writeEnd >= 0) ::close(writeEnd);
}

}  // namespace sw

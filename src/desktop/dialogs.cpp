/*
 * Sends every exchange with the desktop through a hook held in this file: message boxes, file,
 * password and print dialogs, and starting outside programs. Each call uses the hook when it is
 * set and the real Qt dialog otherwise, so setting an empty function brings the real one back.
 * Starting a program first tries the command line as a program in the course, and only then opens
 * the document named after its switch in a presentation program. installLockWaitFeedback hands the
 * platform lock a callback that keeps windows painting during a wait.
 */
#include "dialogs.h"

#include "platform/filelock.h"

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/course.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace larendo::desktop {

using platform::fromAnsi;
using platform::LockWait;
using platform::setLockWaitHook;

namespace {

// Empty until a test sets them, so the real dialogs are used.
MessageHandler messageHook;
FileDialogHandler dialogHook;
ProgramStarter starterHook;
FileRequestHandler requestHook;
PasswordPromptHandler passwordHook;
PrintDialogHandler printHook;

std::optional<QString> realFileRequest(QWidget *parent, const FileRequest &request)
{
    QFileDialog dialog(parent, request.caption);
    // Saving accepts a name that does not exist yet; opening only an existing file.
    const bool save = request.kind == FileDialogKind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    const QFileInfo suggested(request.suggested);
    // A folder opens the dialog there; a file name opens its folder with the name filled in;
    // nothing leaves the dialog's own starting folder.
    if (suggested.isDir()) {
        dialog.setDirectory(suggested.absoluteFilePath());
    } else if (!request.suggested.isEmpty()) {
        dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
    }
    // Cancelling, or accepting with nothing selected, gives nothing; otherwise the first selection
    // with native separators (backslashes on Windows).
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

bool realPrintDialog(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

MessageAnswer realMessageBox(QWidget *parent, const Message &m)
{
    QMessageBox box(parent);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    box.setIcon(m.kind == MessageKind::Warning ? QMessageBox::Warning
                : m.kind == MessageKind::Error ? QMessageBox::Critical
                                               : QMessageBox::Information);
    // The retry kinds use their own buttons: Ok only when «Повторить» was clicked, so Escape or
    // closing the box counts as Cancel.
    if (m.buttons == MessageButtons::RetryLeave || m.buttons == MessageButtons::RetryContinue) {
        QPushButton *retry = box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole);
        QPushButton *leave =
            box.addButton(m.buttons == MessageButtons::RetryLeave ? QStringLiteral("Выйти без сохранения")
                                                                  : QStringLiteral("Продолжить"),
                          QMessageBox::RejectRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(leave);
        box.exec();
        return box.clickedButton() == retry ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    // For OK and Cancel, Escape answers Cancel; OK is the default button either way.
    if (m.buttons == MessageButtons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

std::optional<QString> realFileDialog(QWidget *parent, const QString &folder)
{
    QFileDialog dialog(parent);
    // AnyFile with the open mode lets a name that does not exist be accepted.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

// WinExec's reading of an unquoted line: the longest prefix ending at a blank
// that names an existing file is the program.
bool startNamedProgram(const platform::Course &course, const QString &line)
{
    // Words are cut at single spaces and the longest prefix is tried first: "tools\view a b" tries
    // "tools\view a b", then "tools\view a", then "tools\view" with "a" and "b" as arguments.
    const QStringList words = line.split(u' ');
    for (qsizetype n = words.size(); n >= 1; --n) {
        const QString program = words.mid(0, n).join(u' ');
        const QString path = course.path(program);
        const QFileInfo info(path);
        // Only an executable regular file counts, and the first one found is started; a start that
        // fails returns false, and realStart then tries the presentation program.
        if (info.isFile() && info.isExecutable())
            return QProcess::startDetached(path, words.mid(n), course.root()); // its paths are the course's
    }
    return false;
}

QString openInPresentationProgram(const platform::Course &course, const QByteArray &commandLine)
{
    // A line without a switch and a document gives an error naming the line as the ANSI decoding
    // reads it.
    const QByteArray document = documentOfCommandLine(commandLine);
    if (document.isEmpty())
        return QStringLiteral("Не удалось запустить программу: %1").arg(fromAnsi(commandLine));
    // Native separators so the path shown in an error is written the platform's way.
    const QString path = QDir::toNativeSeparators(course.path(document));
    if (!QFileInfo(path).isFile())
        return QStringLiteral("Файл презентации не найден:\n%1").arg(path);
#ifdef Q_OS_WIN
    // The program Windows has for the file's type: the presentation program, its viewer or another.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return {};
    const QString install = QStringLiteral("Установите программу для показа презентаций");
#else
    // LibreOffice may be installed under either name; --show opens the document as a slide show.
    for (const char *program : {"libreoffice", "soffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!found.isEmpty() && QProcess::startDetached(found, {QStringLiteral("--show"), path}))
            return {};
    }
    // The desktop's handler, when it has one for the file; without one nothing would open.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
        && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return {};
    const QString install = QStringLiteral("Установите LibreOffice Impress (пакет libreoffice-impress)");
#endif
    // The path and what to install are put into one text that asks the user to choose the menu
    // item again.
    return QStringLiteral(
               "Не найдена программа, которая показывает презентацию\n%1\n\n%2 и выберите пункт меню еще раз.")
        .arg(path, install);
}

QString realStart(const platform::Course &course, const QByteArray &commandLine)
{
    // The program search takes the line decoded from ANSI; documentOfCommandLine below reads the
    // raw bytes.
    if (startNamedProgram(course, fromAnsi(commandLine)))
        return {};
    return openInPresentationProgram(course, commandLine);
}

} // namespace

MessageAnswer showMessage(QWidget *parent, const Message &message)
{
    return messageHook ? messageHook(parent, message) : realMessageBox(parent, message);
}

void setMessageHandler(MessageHandler handler) { messageHook = std::move(handler); }

QString captionOf(MessageKind kind)
{
    return kind == MessageKind::Warning ? QStringLiteral("Предупреждение")
           : kind == MessageKind::Error ? QStringLiteral("Ошибка")
                                        : QStringLiteral("Информация");
}

bool confirm(QWidget *parent, const QString &text, const QString &caption)
{
    const Message ask{MessageKind::Warning, caption.isEmpty() ? captionOf(MessageKind::Warning) : caption, text,
                      MessageButtons::OkCancel};
    return showMessage(parent, ask) == MessageAnswer::Ok;
}

void showBox(QWidget *parent, MessageKind kind, const QString &text)
{
    showMessage(parent, {kind, captionOf(kind), text, MessageButtons::Ok});
}

void reportError(const QString &message)
{
    QString text = message;
    // A full stop is added unless the text is empty or already ends with one: "Файл не найден"
    // becomes "Файл не найден.".
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    // The box belongs to the active window, which may be none, when no window of the program is
    // active.
    showMessage(QApplication::activeWindow(), {MessageKind::Error, kApplicationTitle, text, MessageButtons::Ok});
}

std::optional<QString> chooseFileToOpen(QWidget *parent, const QString &folder)
{
    return dialogHook ? dialogHook(parent, folder) : realFileDialog(parent, folder);
}

void setFileDialogHandler(FileDialogHandler handler) { dialogHook = std::move(handler); }

std::optional<QString> chooseFile(QWidget *parent, const FileRequest &request)
{
    return requestHook ? requestHook(parent, request) : realFileRequest(parent, request);
}

void setFileRequestHandler(FileRequestHandler handler) { requestHook = std::move(handler); }

std::optional<QString> chooseCsvToSave(QWidget *parent, const QString &caption, const QString &title)
{
    // Falls back to the home folder when the documents folder is unknown or does not exist.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // The date comes from platform::now with two-digit day and month, so a title "Итоги" gives
    // "Итоги dd.MM.yyyy.csv" for today's date.
    const QString name = QStringLiteral("%1 %2.csv").arg(title, platform::now().date().toString(u"dd.MM.yyyy"));
    return chooseFile(parent, {FileDialogKind::Save, caption, QDir(folder).filePath(name),
                               QStringLiteral("Таблица CSV (*.csv);;Все файлы (*)")});
}

std::optional<QString> askPassword(QWidget *parent, const QString &caption, const QString &label)
{
    if (passwordHook)
        return passwordHook(parent, caption, label);
    bool ok = false;
    // Cancel gives nothing, while OK with nothing typed gives an empty string.
    const QString text = QInputDialog::getText(parent, caption, label, QLineEdit::Password, QString(), &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

void setPasswordPromptHandler(PasswordPromptHandler handler) { passwordHook = std::move(handler); }

bool choosePrinter(QWidget *parent, QPrinter &printer)
{
    return printHook ? printHook(parent, printer) : realPrintDialog(parent, printer);
}

void setPrintDialogHandler(PrintDialogHandler handler) { printHook = std::move(handler); }

QString startProgram(const platform::Course &course, const QByteArray &commandLine)
{
    // A hook takes the raw line and the result is always empty, which callers read as a started
    // program.
    if (!starterHook)
        return realStart(course, commandLine);
    starterHook(commandLine);
    return {};
}

void setProgramStarter(ProgramStarter starter) { starterHook = std::move(starter); }

QByteArray documentOfCommandLine(const QByteArray &commandLine)
{
    // "viewer.exe /s talk.ppt" finds " /" at 10 and the space after "/s" at 13, giving "talk.ppt".
    // Only the first switch counts; a switch with no space after it gives nothing.
    const qsizetype sw = commandLine.indexOf(" /");
    if (sw < 0)
        return {};
    const qsizetype gap = commandLine.indexOf(' ', sw + 2);
    return gap < 0 ? QByteArray() : commandLine.mid(gap + 1).trimmed();
}

void installLockWaitFeedback()
{
    setLockWaitHook([](const LockWait &wait) {
        // One flag for all waits, since the callback is set once; it records whether this callback
        // pushed the override cursor.
        static bool busyCursor = false;
        // The cursor is restored only when this callback set it, so the override cursor stack
        // stays balanced.
        if (wait.finished) {
            if (busyCursor)
                QGuiApplication::restoreOverrideCursor();
            busyCursor = false;
            return;
        }
        // The busy cursor appears once per wait, when the wait reaches half a second.
        if (!busyCursor && wait.waited >= std::chrono::milliseconds(500)) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            busyCursor = true;
        }
        // Paint, but take no clicks: a second change started now would wait behind this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

} // namespace larendo::desktop

#include "kit/FilePanel.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "kit/PlainText.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace velquine {

namespace {

// The home folder of the user by name; empty for no such user.
QString homeOf(const QString& user)
{
    const long hinted = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hinted > 0 ? std::size_t(hinted) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(user.toLocal8Bit().constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QFile::decodeName(found->pw_dir);
}

// The path a name typed into a panel showing the folder names, as Qt's panel reads it: a name in the folder, a
// path from it or from the root; and, unless the folder holds what is typed as it is, "~" or "~user" at the
// start for that home folder.
QString typedPath(const QString& folder, const QString& typed)
{
    const QDir shown(folder);
    if (!typed.startsWith(u'~') || QFileInfo::exists(shown.absoluteFilePath(typed)))
        return shown.absoluteFilePath(typed);
    const qsizetype slash = typed.indexOf(u'/');
    const QString user = typed.mid(1, slash < 0 ? -1 : slash - 1);
    const QString home = user.isEmpty() ? QDir::homePath() : homeOf(user);
    if (home.isEmpty())
        return shown.absoluteFilePath(typed);
    return slash < 0 ? home : home + typed.mid(slash);
}

} // namespace

FilePanel::FilePanel(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                     AcceptMode mode)
    : QFileDialog(parent, title, folder, filter)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(mode);
    setFileMode(mode == AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
}

void FilePanel::accept()
{
    // A save panel takes the name typed, which the user sees and means: Qt's own choice may still be a file of the
    // list picked for the name the panel suggested, when the name field did not have the keyboard as it changed.
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = field ? field->text() : QString();
    const QStringList files = acceptMode() == AcceptSave && !typed.isEmpty() && typed != QStringLiteral("..")
                                  ? QStringList{typedPath(directory().absolutePath(), typed)}
                                  : selectedFiles();
    // A folder is entered, and an open panel checks that its files are there; either may tell what is wrong in a
    // message of Qt's own (plain text, as every label is: PlainText.h).
    if (acceptMode() != AcceptSave || files.isEmpty() || QFileInfo(files.front()).isDir()) {
        QFileDialog::accept();
        return;
    }
    const QString path = fileToWrite(files.front());
    if (QFileInfo::exists(path) && !askToReplace(this, path))
        return;
    chosenPath_ = path;
    // Past Qt's own checks, which would look at its choice again.
    QDialog::accept();
}

void FilePanel::done(int result)
{
    // The list of names matching the one typed opens when the file system answers, which may come after Return
    // closed the panel: it would stay over the windows and take the user's next click. The name fields let go of
    // their completers, so that no late answer opens the list again: on the next turn, as the Return that closes
    // the panel may be the completer's own, still handled on the way here.
    QFileDialog::done(result);
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (QLineEdit* field : findChildren<QLineEdit*>())
                if (QCompleter* completer = field->completer()) {
                    completer->popup()->hide();
                    field->setCompleter(nullptr);
                }
        },
        Qt::QueuedConnection);
}

bool FilePanel::askToReplace(QWidget* parent, const QString& path)
{
    QMessageBox box(QMessageBox::Warning, parent ? parent->windowTitle() : QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("replaceQuestion"));
    box.setDefaultButton(QMessageBox::No);
    setPlainTexts(box, tr("“%1” already exists.").arg(QFileInfo(path).fileName()), tr("Do you want to replace it?"));
    return box.exec() == QMessageBox::Yes;
}

} // namespace velquine

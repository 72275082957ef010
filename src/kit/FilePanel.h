#pragma once

// The program's file panels (open, save, export, pictures), all made here: Qt's own widget dialog, never the
// desktop's, so that nothing outside the program asks about the files it shows. A file's name is outside text,
// and Qt's panel would put it into message boxes that guess its format: a name that looks like HTML is read as
// markup, and the pictures it names (a local file, a device such as /dev/zero) are read and decoded on the main
// thread. So a save panel asks whether to replace an existing file itself, its texts plain (PlainText.h); the
// messages Qt's panel still shows by itself (the Delete confirmation of its file list, "File not found", a folder
// not found) show their text as it is by the application's rule for every label (installPlainLabels).

#include <QFileDialog>

namespace velquine {

class FilePanel : public QFileDialog {
    Q_OBJECT
public:
    // An open panel (mode AcceptOpen, for one existing file; setFileMode for several) or a save panel (AcceptSave),
    // with its title, the folder it starts in and its name filter.
    FilePanel(QWidget* parent, const QString& title, const QString& folder, const QString& filter, AcceptMode mode);

    // A save panel asks itself whether an existing file is replaced (No is the default); an open panel checks the
    // names as Qt's does.
    void accept() override;
    // The panel closes with nothing of it left on screen: the completion list of its name field goes with it.
    void done(int result) override;
    // The file a save panel was accepted for, as fileToWrite gives it; empty before.
    const QString& chosenPath() const { return chosenPath_; }

    // "“name” already exists. Do you want to replace it?", the name shown as it is: true when the user chose Yes.
    static bool askToReplace(QWidget* parent, const QString& path);

protected:
    // The file a save panel writes for the name accepted: the name itself, unless a panel adds to it.
    virtual QString fileToWrite(const QString& accepted) const { return accepted; }

private:
    QString chosenPath_;
};

} // namespace velquine

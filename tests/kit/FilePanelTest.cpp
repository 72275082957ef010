// The file panels in a real window: a file whose name holds markup (a picture named by its path, or /dev/zero) is
// named as it is by the panel's questions and by the messages Qt's panel shows itself, and nothing it names is read.

#include "support/AddressSpaceLimit.h"
#include "support/MarkupShown.h"
#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <pwd.h>
#include <unistd.h>

#include "kit/FilePanel.h"
#include "KitTestSupport.h"

using namespace velquine;

namespace {

void writeFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("map") == 3) << path.toStdString();
}

struct Names {
    QTemporaryDir maps, pictures;
    QString picture = pictures.filePath(QStringLiteral("secret.png"));
    test::PipeOpens device{pictures.filePath(QStringLiteral("endless"))};

    Names() { test::markupNaming(picture); }
    // Names that read a device that never ends (as /dev/zero) or the picture (by its path, or by its name from the
    // working folder).
    QStringList all() const
    {
        return {test::namingPicture(pictures.filePath(QStringLiteral("endless")), QStringLiteral("z.radovudo")),
                test::namingPicture(picture, QStringLiteral("p.radovudo")),
                QStringLiteral("<img src=secret.png width=50> r.radovudo")};
    }
};

// The working folder for names relative to it, while alive.
struct WorkingFolder {
    QString previous = QDir::currentPath();
    explicit WorkingFolder(const QString& folder) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(previous); }
};

} // namespace

TEST(FilePanel, ASavePanelAsksItselfWhetherToReplaceAFileAndNamesItAsItIs)
{
    // A question that read what a name holds would read /dev/zero until memory runs out: here within a gigabyte.
    const velquine::testing::AddressSpaceLimit limit(std::uint64_t(1) << 30);
    Names names;
    test::FileOpens opens(names.picture);
    WorkingFolder working(names.pictures.path());
    for (const QString& name : names.all()) {
        SCOPED_TRACE(name.toStdString());
        writeFile(names.maps.filePath(name));
        FilePanel panel(nullptr, QStringLiteral("Save As"), names.maps.path(), QStringLiteral("Maps (*.radovudo)"),
                        FilePanel::AcceptSave);
        panel.selectFile(name);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, waitPatience));
        auto* edit = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), name);

        // Return on the name: No, the default, keeps the panel up and the file as it was.
        const auto asked = [&](QMessageBox* box) {
            EXPECT_EQ(box->objectName(), QStringLiteral("replaceQuestion"));
            EXPECT_TRUE(test::showsAsItIs(box, QStringLiteral("“%1” already exists.").arg(name)));
            EXPECT_EQ(box->informativeText(), QStringLiteral("Do you want to replace it?"));
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
            test::saveArtefact(box->grab().toImage(), QStringLiteral("file-panel-replace-question.png"));
        };
        test::NextBox no(QMessageBox::No, asked);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(no.seen());
        EXPECT_TRUE(panel.isVisible());
        EXPECT_TRUE(panel.chosenPath().isEmpty());

        // Yes chooses the file.
        test::NextBox yes(QMessageBox::Yes, asked);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(yes.seen());
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(panel.result(), QDialog::Accepted);
        EXPECT_EQ(panel.chosenPath(), names.maps.filePath(name));
    }
    EXPECT_EQ(opens.count(), 0) << "the picture a name holds was read";
    EXPECT_EQ(names.device.count(), 0) << "the device a name holds was read";
}

TEST(FilePanel, TheMessagesQtsPanelShowsItselfNameAFileAsItIs)
{
    const velquine::testing::AddressSpaceLimit limit(std::uint64_t(1) << 30);
    Names names;
    test::FileOpens opens(names.picture);
    WorkingFolder working(names.pictures.path());
    for (const QString& name : names.all()) {
        SCOPED_TRACE(name.toStdString());
        writeFile(names.maps.filePath(name));
        FilePanel panel(nullptr, QStringLiteral("Open"), names.maps.path(), QStringLiteral("Maps (*.radovudo)"),
                        FilePanel::AcceptOpen);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, waitPatience));
        auto* edit = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);

        // A name that is not there: Qt's "File not found".
        const QString missing = QStringLiteral("gone ") + name;
        edit->setText(missing);
        test::NextBox notFound(QMessageBox::Ok, [&](QMessageBox* box) { EXPECT_TRUE(test::showsAsItIs(box, missing)); });
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(notFound.seen());

        // Delete on the file chosen in the panel's list (the action its context menu offers for a file one may
        // delete): Qt's confirmation, answered No.
        auto* list = panel.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        auto* remove = panel.findChild<QAction*>(QStringLiteral("qt_delete_action"));
        ASSERT_TRUE(list && remove);
        panel.selectFile(name);
        EXPECT_EVENTUALLY(list->selectionModel()->hasSelection());
        test::NextBox sure(QMessageBox::No, [&](QMessageBox* box) {
            EXPECT_TRUE(test::showsAsItIs(box, name));
            test::saveArtefact(box->grab().toImage(), QStringLiteral("file-panel-delete-question.png"));
        });
        remove->setEnabled(true);
        remove->trigger();
        EXPECT_TRUE(sure.seen());
        EXPECT_TRUE(QFile::exists(names.maps.filePath(name)));
    }
    EXPECT_EQ(opens.count(), 0) << "the picture a name holds was read";
    EXPECT_EQ(names.device.count(), 0) << "the device a name holds was read";
}

// A name typed into a save panel is read as Qt's panel reads it: "~" and "~user" at its start name a home folder,
// unless the folder shown holds what is typed as it is; a path from the folder shown or from the root is kept.
TEST(FilePanel, ASavePanelTakesATypedHomeFolderAsQtsPanelDoes)
{
    QTemporaryDir shown;
    const QString home = QDir::homePath();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("maps")));
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user);
    const QString userHome = QFile::decodeName(user->pw_dir);
    const QString userName = QFile::decodeName(user->pw_name);
    const auto typedAndReturned = [&](const QString& typed) {
        FilePanel panel(nullptr, QStringLiteral("Save As"), shown.path(), QStringLiteral("Maps (*.radovudo)"),
                        FilePanel::AcceptSave);
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel, waitPatience));
        auto* edit = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // A folder typed is entered, as Qt's panel enters it: the panel stays up.
        return panel.isVisible() ? std::string("a folder") : panel.chosenPath().toStdString();
    };
    const auto path = [](const QString& text) { return text.toStdString(); };
    EXPECT_EQ(typedAndReturned(QStringLiteral("~/maps/plan")), path(home + QStringLiteral("/maps/plan")));
    EXPECT_EQ(typedAndReturned(QStringLiteral("~") + userName + QStringLiteral("/plan")),
              path(userHome + QStringLiteral("/plan")));
    EXPECT_EQ(typedAndReturned(QStringLiteral("~")), "a folder");
    EXPECT_EQ(typedAndReturned(QStringLiteral("~/maps")), "a folder");
    EXPECT_EQ(typedAndReturned(QStringLiteral("plan~")), path(shown.filePath(QStringLiteral("plan~"))));
    EXPECT_EQ(typedAndReturned(QStringLiteral("~nobody such/plan")),
              path(shown.filePath(QStringLiteral("~nobody such/plan"))));
    // The folder shown holds what is typed as it is: that is taken; what it does not hold is the home folder's.
    ASSERT_TRUE(QDir(shown.path()).mkpath(QStringLiteral("~/maps/plan")));
    EXPECT_EQ(typedAndReturned(QStringLiteral("~/maps/plan")), "a folder");
    EXPECT_EQ(typedAndReturned(QStringLiteral("~/maps/other")), path(home + QStringLiteral("/maps/other")));
}

// A save panel suggests the name of a file of its folder, which Qt's panel picks in its list; the name is then
// typed over while the field does not have the keyboard (the keys held during an open are given so): the panel
// chooses the name typed, and asks nothing about the file Qt picked.
TEST(FilePanel, ASavePanelTakesTheNameTypedNotTheFileItsListPickedBefore)
{
    QTemporaryDir maps;
    writeFile(maps.filePath(QStringLiteral("plan.radovudo")));
    FilePanel panel(nullptr, QStringLiteral("Save As"), maps.path(), QStringLiteral("Maps (*.radovudo)"),
                    FilePanel::AcceptSave);
    panel.selectFile(QStringLiteral("plan.radovudo"));
    auto* list = panel.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* edit = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(list && edit);
    EXPECT_EVENTUALLY(list->selectionModel()->hasSelection());
    ASSERT_FALSE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("other"));
    ASSERT_EQ(edit->text(), QStringLiteral("other"));
    test::NextBox asked(QMessageBox::No, [](QMessageBox* box) { ADD_FAILURE() << box->text().toStdString(); });
    panel.accept();
    EXPECT_FALSE(asked.seen()) << "asked whether to replace the file the list picked";
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    EXPECT_EQ(panel.chosenPath(), maps.filePath(QStringLiteral("other")));
}

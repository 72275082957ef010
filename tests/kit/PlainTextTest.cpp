// Text from outside (a node's title, a file's name, a picture reader's words) holding markup is shown as it is by
// every report, question, progress window and tool tip: no picture it names is loaded, no link made of it.

#include "support/MarkupShown.h"
#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/Alert.h"
#include "kit/EditingTextView.h"
#include "kit/PlainText.h"
#include "kit/ProgressWindow.h"

using namespace velquine;

namespace {

QWidget* shownWindowNamed(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

TEST(PlainText, ReportsAlertsProgressAndToolTipsShowMarkupAsItIs)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("secret.png"));
    const QStringList markups = test::markupNaming(picture);
    test::FileOpens opens(picture);
    QWidget window;
    window.resize(500, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitPatience));
    for (const QString& markup : markups) {
        SCOPED_TRACE(markup.toStdString());
        const QString detail = markup + QStringLiteral("\nIt stays in the map.");
        Report{.objectName = QStringLiteral("strangeReport"), .messageText = markup, .informativeText = detail}
            .showOver(&window);
        auto* report = window.findChild<QMessageBox*>(QStringLiteral("strangeReport"));
        ASSERT_TRUE(report && QTest::qWaitForWindowExposed(report, waitPatience));
        EXPECT_TRUE(test::showsAsItIs(report, markup));
        EXPECT_TRUE(test::showsAsItIs(report, detail)) << "the informative text";
        EXPECT_EQ(report->informativeText().toStdString(), detail.toStdString());
        delete report;

        Alert alert;
        alert.messageText = markup;
        alert.informativeText = detail;
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(alert.box() && QTest::qWaitForWindowExposed(alert.box(), waitPatience));
            EXPECT_TRUE(test::showsAsItIs(alert.box(), markup));
            EXPECT_TRUE(test::showsAsItIs(alert.box(), detail));
            alert.box()->reject();
        });
        EXPECT_EQ(alert.runModalSheetForWindow(&window), Alert::firstButtonReturn);

        ProgressWindow progress;
        progress.show("Opening \u201c" + markup.toStdString() + "\u201d\u2026");
        EXPECT_EVENTUALLY(shownWindowNamed(QStringLiteral("ProgressWindow")));
        if (QWidget* shown = shownWindowNamed(QStringLiteral("ProgressWindow"))) {
            EXPECT_TRUE(test::showsAsItIs(shown, markup));
        }
        progress.hide();

        EXPECT_EQ(test::toolTipShown(detail).toStdString(), detail.toStdString());
    }
    // Text that looks like none, ampersands and all, is shown as it is too.
    const QString plain = QStringLiteral("Tom & Jerry &amp; co");
    EXPECT_EQ(test::toolTipShown(plain).toStdString(), plain.toStdString());
    QApplication::processEvents();
    EXPECT_EQ(opens.count(), 0) << "a picture named by the text was read";
}

namespace {

// Shows the dialog of Qt's own, checks it once on the screen, and closes it.
template <typename Check>
void shownAndChecked(QDialog& dialog, Check check)
{
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, waitPatience));
    check(dialog);
    dialog.reject();
}

} // namespace

// The application's rule: every label, those of Qt's own windows included, shows its text as it is, whenever it is
// made, unless it is one of ours that shows markup through the one door. Nothing a text names is opened: neither a
// picture nor a device that never ends.
TEST(PlainText, EveryLabelOfQtsWindowsAndOursShowsItsTextAsItIsUnlessOursAskedForMarkup)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("secret.png"));
    test::markupNaming(picture);
    test::FileOpens opens(picture);
    test::PipeOpens device(folder.filePath(QStringLiteral("endless")));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Shown")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitPatience));
    for (const QString& name : {test::namingPicture(folder.filePath(QStringLiteral("endless")), QStringLiteral("z")),
                                test::namingPicture(picture, QStringLiteral("p"))}) {
        SCOPED_TRACE(name.toStdString());
        // A message box of Qt's made and run at once, as Qt's dialogs ask their questions.
        test::NextBox asked(QMessageBox::Ok, [&](QMessageBox* box) { EXPECT_TRUE(test::showsAsItIs(box, name)); });
        QMessageBox::warning(&window, QStringLiteral("Print"), name + QStringLiteral(" already exists."));
        EXPECT_TRUE(asked.seen());

        // A label that comes into a window already shown, laid out there.
        auto* late = new QLabel(name);
        layout->addWidget(late);
        EXPECT_EVENTUALLY(late->isVisible() && late->height() > 0);
        EXPECT_TRUE(test::showsAsItIs(&window, name));
        delete late;

        QProgressDialog progress(name, QStringLiteral("Cancel"), 0, 10);
        shownAndChecked(progress, [&](QDialog& shown) { EXPECT_TRUE(test::showsAsItIs(&shown, name)); });
        QInputDialog input;
        input.setLabelText(name);
        shownAndChecked(input, [&](QDialog& shown) { EXPECT_TRUE(test::showsAsItIs(&shown, name)); });
        // A label shown again with a new text keeps showing it as it is.
        input.setLabelText(QStringLiteral("Again: ") + name);
        shownAndChecked(input, [&](QDialog& shown) { EXPECT_TRUE(test::showsAsItIs(&shown, name)); });

        EXPECT_EQ(test::toolTipShown(name).toStdString(), name.toStdString());
    }
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    shownAndChecked(colours, [](QDialog& shown) { EXPECT_TRUE(test::everyLabelPlain(&shown)); });
    QFontDialog fonts;
    fonts.setOption(QFontDialog::DontUseNativeDialog);
    shownAndChecked(fonts, [](QDialog& shown) { EXPECT_TRUE(test::everyLabelPlain(&shown)); });

    // Ours that asked for markup through the door shows it.
    auto* markup = new QLabel(QStringLiteral("<b>Bold</b> and &lt;plain&gt;"));
    showMarkup(markup);
    layout->addWidget(markup);
    EXPECT_EVENTUALLY(markup->isVisible());
    EXPECT_EQ(markup->textFormat(), Qt::RichText);
    QApplication::processEvents();
    EXPECT_EQ(opens.count(), 0) << "a picture named by the text was read";
    EXPECT_EQ(device.count(), 0) << "a device named by the text was read";
}

// A label measured before it is polished (its height for a width, its size) shows its text as it is, and reads
// nothing the text names: made with the text, given it later, or given it once it follows the pointer.
TEST(PlainText, ALabelMeasuredBeforeItIsPolishedShowsItsTextAsItIs)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("secret.png"));
    test::markupNaming(picture);
    test::FileOpens opens(picture);
    test::PipeOpens device(folder.filePath(QStringLiteral("endless")));
    const QString name = test::namingPicture(folder.filePath(QStringLiteral("endless")), QStringLiteral(""))
        + test::namingPicture(picture, QStringLiteral("z"));
    QWidget window;
    QLabel made(name, &window);
    QLabel given(&window);
    given.setWordWrap(true);
    given.setText(name);
    QLabel following;
    following.setMouseTracking(true);
    following.setText(name);
    for (QLabel* label : {&made, &given, &following}) {
        EXPECT_GT(label->heightForWidth(80), 0);
        EXPECT_GT(label->sizeHint().width(), 0);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text().toStdString(), name.toStdString());
    }
    EXPECT_EQ(opens.count(), 0) << "a picture named by the text was read";
    EXPECT_EQ(device.count(), 0) << "a device named by the text was read";
}

namespace {

struct PastedInto : EditingTextView {
    using EditingTextView::insertFromMimeData;
};

} // namespace

// What another program offers as Markdown first, pasted or dropped into a text being edited, comes as its text.
TEST(PlainText, AnEditedTextTakesThePlainTextOfWhatOffersMarkdown)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("secret.png"));
    const QString markup = test::markupNaming(picture)[1] + QStringLiteral(" ![x](%1) **B**").arg(picture);
    test::FileOpens opens(picture);
    PastedInto view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, waitPatience));
    QMimeData offered;
    offered.setData(QStringLiteral("text/markdown"), markup.toUtf8());
    offered.setText(markup);
    ASSERT_EQ(offered.formats().front(), QStringLiteral("text/markdown"));
    view.insertFromMimeData(&offered);
    view.repaint();
    EXPECT_EQ(view.toPlainText().toStdString(), markup.toStdString());
    for (const QTextFormat& format : view.document()->allFormats())
        EXPECT_FALSE(format.isImageFormat() || format.toCharFormat().fontWeight() > QFont::Normal);
    EXPECT_EQ(opens.count(), 0);
}

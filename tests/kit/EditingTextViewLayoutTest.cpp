// What a text view lays out: a kept text given again is not laid out again, and however a text comes (set by code,
// pasted, typed), a run too long to wrap at word boundaries is never laid out so (Qt's word wrap costs the square of
// such a run's length).

#include "support/QtWait.h"
#include "kit/EditingTextView.h"
#include "platform/ShownText.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextDocument>

#include <string>

using namespace velquine;

namespace {

// Counts the layouts of the view's text, and those that wrapped a run longer than longestRunWrappedAtWords at word
// boundaries.
struct Layouts {
    explicit Layouts(EditingTextView& view)
    {
        QObject::connect(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update, &view, [this, &view] {
            ++count;
            const QTextDocument& text = *view.document();
            if (text.defaultTextOption().wrapMode() != QTextOption::WrapAnywhere && hasUnbrokenRunOver(text.toRawText()))
                ++longRunsAtWords;
        });
    }
    int count = 0;
    int longRunsAtWords = 0;
};

struct ShownView {
    EditingTextView view;
    ShownView()
    {
        view.resize(400, 300);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    QTextOption::WrapMode wrap() const { return view.document()->defaultTextOption().wrapMode(); }
};

constexpr std::size_t noteLimit = ShownText::limit(ShownText::Kind::note);

std::string repeated(const std::string& piece, std::size_t units)
{
    std::string text;
    for (std::size_t i = 0; i < units / QString::fromStdString(piece).size(); ++i)
        text += piece;
    return text;
}

} // namespace

TEST(EditingTextViewLayout, AKeptTextGivenAgainIsNotLaidOutAgain)
{
    ShownView shown;
    Layouts layouts(shown.view);
    // Line breaks of every kind and non-breaking spaces, which the view's own text holds otherwise.
    for (const std::string& note : {std::string("Pack light.\r\nTake a map.\rAnd\u00a0a\u2029pen.\n"),
                                    repeated("x", 3 * longestRunWrappedAtWords) + "\r\nend",
                                    repeated("plan budget\u00a0review\r\n", 3 * noteLimit)}) {
        shown.view.showKeptText(ShownText(note, ShownText::Kind::note));
        ASSERT_GT(layouts.count, 0);
        layouts.count = 0;
        for (int again = 0; again < 3; ++again)
            shown.view.showKeptText(ShownText(note, ShownText::Kind::note));
        EXPECT_EQ(layouts.count, 0) << note.substr(0, 20);
    }

    // The user's typing, echoed back, keeps its cursor.
    shown.view.showKeptText(ShownText("Pack light.", ShownText::Kind::note));
    shown.view.setFocus();
    shown.view.moveCursor(QTextCursor::End);
    QTest::keyClicks(&shown.view, " Take a map.");
    const int cursor = shown.view.textCursor().position();
    layouts.count = 0;
    shown.view.showKeptText(ShownText("Pack light. Take a map.", ShownText::Kind::note));
    EXPECT_EQ(layouts.count, 0);
    EXPECT_EQ(shown.view.textCursor().position(), cursor);
}

TEST(EditingTextViewLayout, ARunTooLongToWrapAtWordsIsWrappedAnywhereHoweverItComes)
{
    ShownView shown;
    Layouts layouts(shown.view);
    const std::size_t limit = longestRunWrappedAtWords;

    // Given by code: a note of one run, cut or whole.
    for (const std::string& run : {repeated("x", 3 * limit), repeated("x", 3 * noteLimit)}) {
        shown.view.showKeptText(ShownText("short", ShownText::Kind::note));
        shown.view.showKeptText(ShownText(run, ShownText::Kind::note));
        EXPECT_EQ(shown.wrap(), QTextOption::WrapAnywhere);
    }
    // Texts as long that a line may break often in, and a run of the limit, are wrapped at word boundaries again.
    for (const std::string& text : {repeated("plan budget ", 3 * limit), repeated("\u4e2d\u6587", 3 * limit),
                                    repeated("y", limit) + " end"}) {
        shown.view.showKeptText(ShownText(text, ShownText::Kind::note));
        EXPECT_EQ(shown.wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere) << text.substr(0, 12);
    }

    // Pasted into a short text, and then undone and done again.
    shown.view.setPlainText(QStringLiteral("short "));
    shown.view.setFocus();
    EXPECT_EVENTUALLY(shown.view.hasFocus());
    shown.view.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QString(qsizetype(3 * limit), QLatin1Char('p')));
    QTest::keyClick(&shown.view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown.wrap(), QTextOption::WrapAnywhere);
    EXPECT_EQ(shown.view.toPlainText().size(), qsizetype(3 * limit + 6));
    QTest::keyClick(&shown.view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&shown.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);

    // Typed onto a run of the limit: one letter more.
    shown.view.setPlainText(QString(qsizetype(limit), QLatin1Char('t')));
    EXPECT_EQ(shown.wrap(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    shown.view.moveCursor(QTextCursor::End);
    QTest::keyClicks(&shown.view, QStringLiteral("t"));
    EXPECT_EQ(shown.wrap(), QTextOption::WrapAnywhere);

    EXPECT_GT(layouts.count, 0);
    EXPECT_EQ(layouts.longRunsAtWords, 0);
}

// What a text view lays out: a kept text given again is not laid out again.

#include "support/QtWait.h"
#include "kit/EditingTextView.h"
#include "platform/ShownText.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextDocument>

#include <string>

using namespace velquine;

namespace {

// Counts the layouts of the view's text.
struct Layouts {
    explicit Layouts(EditingTextView& view)
    {
        QObject::connect(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update, &view,
                         [this] { ++count; });
    }
    int count = 0;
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
};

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
                                    repeated("x", 3 * shownTextLimit) + "\r\nend",
                                    repeated("plan budget\u00a0review\r\n", 3 * shownNoteLimit)}) {
        shown.view.showKeptText(note);
        ASSERT_GT(layouts.count, 0);
        layouts.count = 0;
        for (int again = 0; again < 3; ++again)
            shown.view.showKeptText(note);
        EXPECT_EQ(layouts.count, 0) << note.substr(0, 20);
    }

    // The user's typing, echoed back, keeps its cursor.
    shown.view.showKeptText("Pack light.");
    shown.view.setFocus();
    shown.view.moveCursor(QTextCursor::End);
    QTest::keyClicks(&shown.view, " Take a map.");
    const int cursor = shown.view.textCursor().position();
    layouts.count = 0;
    shown.view.showKeptText("Pack light. Take a map.");
    EXPECT_EQ(layouts.count, 0);
    EXPECT_EQ(shown.view.textCursor().position(), cursor);
}

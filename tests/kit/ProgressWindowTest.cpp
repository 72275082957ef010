// The progress window of a wait that offers a way out: Escape typed in any window presses its Cancel while it
// shows, and once it has closed, though the toolkit has not deleted it yet, Escape is every window's own again.

#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "kit/ProgressWindow.h"
#include "platform/LongWork.h"

using namespace velquine;

TEST(ProgressWindow, EscapeCancelsWhileItShowsAndClosesADialogOnceItHasClosed)
{
    QDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, waitPatience));
    int cancels = 0;
    LongWork::Offer offer;
    offer.cancel = [&cancels] { ++cancels; };
    ProgressWindow progress;
    progress.show("Opening \u201cBig\u201d\u2026", offer);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog.isVisible()) << "Escape closed the dialog while the wait offered to cancel";

    // Closed; its deletion waits for the event loop, which does not run before the key.
    progress.hide();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1) << "a closed progress window took Escape";
    EXPECT_FALSE(dialog.isVisible()) << "Escape did not reach the dialog";
}

// Ctrl+Q typed on the X display sends the Quit command from the colour swatches' popup, which holds the keyboard,
// and from a window without the menu; a modal dialog waiting for its answer keeps the key.

#include "support/QtWait.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include "kit/CommandTable.h"
#include "kit/KVColorWell.h"
#include "kit/Popover.h"
#include "kit/QuitKeys.h"
#include "platform/ActionDispatcher.h"
#include "platform/RunLoop.h"

using namespace velquine;
using velquine::testing::xdotool;

namespace {

// The end of every chain, counting the Quit commands it gets.
struct QuitCounter : Responder {
    int quits = 0;
    QuitCounter()
    {
        addAction(commandSelector(Command::terminate), [this](const ActionItem*) { ++quits; });
        ActionDispatcher::setApplicationResponder(this);
    }
    ~QuitCounter() override { ActionDispatcher::setApplicationResponder(nullptr); }
};

void typeCtrlQ()
{
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
}

} // namespace

TEST(QuitKeys, CtrlQFromThePopupOfSwatchesOrAWindowWithoutTheMenuSendsTheQuitCommand)
{
    QuitKeys::install();
    QuitCounter counter;
    QWidget window;
    auto* well = new KVColorWell(&window);
    (new QVBoxLayout(&window))->addWidget(well);
    well->setFixedSize(80, 22);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, waitPatience));

    // The swatches hold the keyboard: the key closes them and quits.
    QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(20, 11));
    ASSERT_TRUE(well->swatchPopOver());
    EXPECT_EVENTUALLY(well->swatchPopOver()->isShown() && QApplication::activePopupWidget());
    typeCtrlQ();
    EXPECT_EVENTUALLY_EQ(counter.quits, 1);
    EXPECT_FALSE(well->swatchPopOver()->isShown());

    // The window has no menu of its own.
    EXPECT_EVENTUALLY(window.isActiveWindow());
    typeCtrlQ();
    EXPECT_EVENTUALLY_EQ(counter.quits, 2);

    // A dialog waiting for its answer keeps it; Escape, which follows, closes the dialog. The Quit command a key
    // sends goes on the next turn of the run loop, posted before the dialog closed: once a call posted after that
    // has run, it would have been counted.
    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, waitPatience));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dialog.winId())});
    typeCtrlQ();
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_EVENTUALLY(!dialog.isVisible());
    bool turned = false;
    RunLoop::post([&turned] { turned = true; });
    EXPECT_EVENTUALLY(turned);
    EXPECT_EQ(counter.quits, 2) << "the dialog let Ctrl+Q quit";
}

// The scoped hold of the keys typed while a window is made for them: its end, nested holds, a hold moved from
// one owner to another, and a hold that ended without a window taking its keys.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <optional>
#include <utility>

#include "kit/HeldKeys.h"
#include "support/QtWait.h"
#include "support/Required.h"

using namespace velquine;

namespace {

// A window in front that has the keyboard, and a window to make for the keys.
class HeldKeysHold : public ::testing::Test {
protected:
    void SetUp() override
    {
        VQ_REQUIRE_TOOL(QGuiApplication::platformName() == QStringLiteral("xcb"), "An X server");
        front.show();
        front.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&front, waitPatience));
    }
    // A key typed in the window in front, as the X server sends it there until the window made has the keyboard.
    void type(char letter) { QTest::keyClick(front.windowHandle(), letter); }
    // Names the window made, shows it taking the keyboard; the keys go once the last hold has ended.
    bool showMade()
    {
        HeldKeys::deliverTo(&made);
        made.show();
        made.activateWindow();
        return QTest::qWaitForWindowActive(&made, waitPatience);
    }

    QLineEdit front;
    QLineEdit made;
};

} // namespace

// The hold ends when it goes: no window named, its keys are dropped, and the keys typed after are the window's.
TEST_F(HeldKeysHold, EndsWhenItGoes)
{
    {
        const HeldKeys::Hold hold;
        EXPECT_TRUE(HeldKeys::holding());
        type('a');
    }
    EXPECT_FALSE(HeldKeys::holding()) << "the hold went on after its end";
    type('b');
    EXPECT_EQ(front.text().toStdString(), "b");
}

// A hold begun inside another ends with the outer one: the keys typed in both go to the window made then.
TEST_F(HeldKeysHold, ANestedHoldEndsWithTheOuterOne)
{
    std::optional<HeldKeys::Hold> outer(std::in_place);
    type('a');
    std::optional<HeldKeys::Hold> inner(std::in_place);
    type('b');
    inner.reset();
    EXPECT_TRUE(HeldKeys::holding()) << "the inner hold ended the outer one";
    type('c');
    ASSERT_TRUE(showMade());
    outer.reset();
    EXPECT_EVENTUALLY_EQ(made.text().toStdString(), std::string("abc"));
    EXPECT_EQ(front.text().toStdString(), "");
}

// A hold moved to another owner ends when that owner lets it go, not when the first does.
TEST_F(HeldKeysHold, AMovedHoldEndsWithItsNewOwner)
{
    std::optional<HeldKeys::Hold> first(std::in_place);
    type('a');
    std::optional<HeldKeys::Hold> second(std::move(*first));
    first.reset();
    EXPECT_TRUE(HeldKeys::holding()) << "the hold ended with the owner it left";
    std::optional<HeldKeys::Hold> third(std::in_place);
    third = std::move(second); // ends the hold third had; the moved one goes on
    second.reset();
    EXPECT_TRUE(HeldKeys::holding());
    type('b');
    ASSERT_TRUE(showMade());
    third.reset();
    EXPECT_EVENTUALLY_EQ(made.text().toStdString(), std::string("ab"));
}

// A hold ended while its window never took the keyboard: its keys are dropped when the next hold begins, never
// given to that hold's window.
TEST_F(HeldKeysHold, TheKeysOfAHoldEndedUnheardAreDroppedWhenTheNextBegins)
{
    QLineEdit lost;
    std::optional<HeldKeys::Hold> hold(std::in_place);
    type('a');
    HeldKeys::deliverTo(&lost);
    hold.reset();
    hold.emplace();
    type('b');
    ASSERT_TRUE(showMade());
    hold.reset();
    EXPECT_EVENTUALLY_EQ(made.text().toStdString(), std::string("b"));
    EXPECT_EQ(lost.text().toStdString(), "");
    EXPECT_EQ(front.text().toStdString(), "");
}

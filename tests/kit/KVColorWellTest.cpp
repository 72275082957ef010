/*
 * Drives KVColorWell in a real, shown window and checks what reaches its delegate. It covers the
 * swatch grid built from seed colours, the swatch popover opened by a click on the colour, and the
 * shared ColorPanel opened by the button. It also checks how being active, focus and the enabled
 * state decide which well the panel feeds. Each test builds a WellWindow, whose RecordingDelegate
 * keeps every report in order, so counts and finality can be checked after each step. The panel is
 * one shared object, so the fixture closes it on teardown.
 */
#include "support/QtWait.h"
#include "kit/ColorPanel.h"
#include "kit/KVColorWell.h"
#include "kit/Popover.h"

#include "kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace velquine;

namespace {

// One delegate callback as received: the colour, and whether the well called it final rather than
// an intermediate step.
struct Report {
    Color colour;
    bool final;
};

// Keeps every report in arrival order, so a test can check both how many came and which of them
// were final.
struct RecordingDelegate : KVColorWellDelegate {
    std::vector<Report> reports;
    void colorWellDidChange(KVColorWell*, const Color& colour, bool isFinal) override
    {
        reports.push_back({colour, isFinal});
    }
};

// An 80 by 22 well above a line edit in one active window; the line edit gives focus somewhere to
// go away from the well.
struct WellWindow {
    QWidget window;
    KVColorWell* well = new KVColorWell(&window);
    QLineEdit* other = new QLineEdit(&window);
    RecordingDelegate delegate;
    WellWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(well);
        layout->addWidget(other);
        well->setFixedSize(80, 22);
        well->setDelegate(&delegate);
        window.show();
        window.activateWindow();
        // Later clicks and focus checks need an active window, so the constructor waits for it and
        // records a failure if it never comes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, waitPatience));
    }
    // ColorPanel::shared() is one object for all tests; closing it here keeps a panel left open by
    // one test from being visible or linked in the next.
    ~WellWindow() { ColorPanel::shared().close(); }
    // y 11 is the vertical middle of the 22-pixel well; x picks the area: 80 - 8 hits the button,
    // 20 the colour.
    void clickAt(int x) { QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(x, 11)); }
};

} // namespace

TEST(KVColorWell, TheSwatchGridDarkensRowByRowAndEndsInAGreyColumn)
{
    const std::vector<Color> seed = {Color::sRGB(1, 0, 0), Color::sRGB(0, 0.5, 1), Color::white()};
    const std::vector<Color> grid = KVColorWellSwatchViewController::swatchColors(seed);
    // Three seeds give 15 entries: five rows of three, with a grey in the third column of each
    // row.
    ASSERT_EQ(grid.size(), 15u);
    // Column 0 is checked at rows 0, 1 and 4, giving 1.25, 1.0 and 0.25, a fall of 0.25 per row.
    EXPECT_DOUBLE_EQ(grid[0].brightness(), 1.25); // handed on unclamped
    EXPECT_DOUBLE_EQ(grid[3].brightness(), 1.0);
    EXPECT_DOUBLE_EQ(grid[12].brightness(), 0.25);
    for (int row = 0; row < 5; ++row) {
        // Row r's grey sits at index r*3+2, and its first component is 1 - 0.25r: 1.0 in row 0
        // down to 0.0 in row 4, with the first and third components equal.
        const Color grey = grid[std::size_t(row * 3 + 2)];
        EXPECT_EQ(grey.colorSpaceName(), "kCGColorSpaceDeviceRGB");
        EXPECT_DOUBLE_EQ(grey.components()[0], 1.0 - 0.25 * row);
        EXPECT_DOUBLE_EQ(grey.components()[2], grey.components()[0]);
    }
    // appendingWhiteSwatch puts white at the end of the list it is given.
    EXPECT_EQ(appendingWhiteSwatch({Color::red()}).back(), Color::white());
}

TEST(KVColorWell, AClickOnTheColourOpensSwatchesAndAPickIsFinal)
{
    WellWindow w;
    w.clickAt(80 - 20); // where the button and the swatch area overlap: swatches win
    // The popover exists as soon as the click returns, but showing it can take turns of the event
    // loop, so that is an eventual check; the panel must stay closed.
    ASSERT_TRUE(w.well->swatchPopOver());
    EXPECT_EVENTUALLY(w.well->swatchPopOver()->isShown());
    EXPECT_FALSE(ColorPanel::shared().isVisible());
    auto* grid = static_cast<KVColorWellSwatchViewController*>(w.well->swatchPopOver()->contentWidget());
    // The grid the well builds here holds 20 cells, not the 15 of the seeded example above.
    ASSERT_EQ(grid->swatchCells().size(), 20u);
    EXPECT_TRUE(test::saveArtefact(w.well->swatchPopOver()->window()->grab().toImage(), "swatch-popover-light.png"));

    QWidget* cell = grid->swatchCells()[5]; // row 1, column 1: system green as it is
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(5, 5));
    // One click on a swatch gives exactly one report, already final, with no intermediate step
    // before it.
    ASSERT_EQ(w.delegate.reports.size(), 1u);
    EXPECT_TRUE(w.delegate.reports[0].final);
    // Only brightness is compared, within 1e-9, against the sRGB value of the same green.
    EXPECT_NEAR(w.delegate.reports[0].colour.brightness(), Color::sRGB(0.204, 0.780, 0.349).brightness(), 1e-9);
    EXPECT_EQ(w.well->selectedColor(), w.delegate.reports[0].colour);
    EXPECT_TRUE(w.well->selectedColorIsFinalColor());
    EXPECT_EQ(w.well->swatchPopOver(), nullptr); // discarded: the next click builds a fresh grid
}

TEST(KVColorWell, ThePanelReportsDragStepsThenAFinalColourOnReleaseAndOnClose)
{
    WellWindow w;
    ColorPanel& panel = ColorPanel::shared();
    // x 72 lands on the button, which opens the shared panel and makes the well active; the panel
    // starts from the well's colour.
    w.clickAt(80 - 8);
    EXPECT_TRUE(w.well->isActive());
    EXPECT_EVENTUALLY(panel.isVisible());
    EXPECT_EQ(panel.color(), w.well->selectedColor());

    // A drag in the panel's colour field: steps while the button is down, final when it comes up (the
    // dialog itself reports nothing on release).
    QWidget* field = nullptr;
    // The colour field is found among the dialog's children by class name, keeping the last match.
    for (QWidget* child : panel.dialog()->findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()).endsWith("QColorPicker"))
            field = child;
    ASSERT_TRUE(field);
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(field, QPoint(60, 40));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(60, 40));
    // Press and move each give a step, and release gives a final report repeating the last step's
    // colour: three in all.
    ASSERT_EQ(w.delegate.reports.size(), 3u);
    EXPECT_FALSE(w.delegate.reports[0].final);
    EXPECT_FALSE(w.delegate.reports[1].final);
    EXPECT_TRUE(w.delegate.reports[2].final);
    EXPECT_EQ(w.delegate.reports[2].colour, w.delegate.reports[1].colour);
    EXPECT_EQ(w.well->selectedColor(), w.delegate.reports[2].colour);

    // Code moves the open panel along without telling the delegate.
    w.well->setSelectedColor(Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(panel.color(), Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(w.delegate.reports.size(), 3u);

    // A drag cut short by closing the panel still ends with a final colour; the well goes inactive.
    panel.userChangedColor(Color::deviceRGB(0, 1, 0), false);
    panel.close();
    // The pending step adds one report and the close adds a final one: 3 + 2 = 5.
    ASSERT_EQ(w.delegate.reports.size(), 5u);
    EXPECT_TRUE(w.delegate.reports[4].final);
    EXPECT_FALSE(w.well->isActive());

    // Once inactive, the panel's changes no longer reach the well.
    panel.userChangedColor(Color::deviceRGB(0, 0, 1), true);
    EXPECT_EQ(w.delegate.reports.size(), 5u);
}

TEST(KVColorWell, TheButtonTogglesThePanelAndLosingFocusUnlinksTheWell)
{
    WellWindow w;
    w.clickAt(80 - 8);
    EXPECT_EVENTUALLY(ColorPanel::shared().isVisible());
    // A second button click closes the panel and deactivates the well; a third reopens it.
    w.clickAt(80 - 8);
    EXPECT_EVENTUALLY(!ColorPanel::shared().isVisible());
    EXPECT_FALSE(w.well->isActive());

    w.clickAt(80 - 8);
    EXPECT_TRUE(w.well->isActive());
    // Moving focus to the line edit is enough to deactivate the well, once the focus change is
    // processed.
    w.other->setFocus(Qt::TabFocusReason);
    EXPECT_EVENTUALLY(!w.well->isActive());
}

TEST(KVColorWell, ADisabledWellIgnoresClicksAndDrawsInGreys)
{
    // The same checks run under a light and a dark palette.
    for (bool dark : {false, true}) {
        WellWindow w;
        w.window.setPalette(test::appearancePalette(dark));
        w.well->setSelectedColor(Color::sRGB(0.9, 0.2, 0.1));
        const QImage enabled = w.well->grab().toImage();
        EXPECT_TRUE(test::saveArtefact(enabled, dark ? "color-well-dark.png" : "color-well-light.png"));
        // Pixel (20, 11) lies in the colour area: red high and green low for the set colour (0.9,
        // 0.2, 0.1).
        const QColor fill = enabled.pixelColor(20, 11);
        EXPECT_GT(fill.red(), 200);
        EXPECT_LT(fill.green(), 80);
        EXPECT_EQ(enabled.pixelColor(64, 3).lightness() > 128, !dark); // the button strip

        // Once the well is disabled, a click on the colour and one on the button both do nothing:
        // no popover, no panel link, and the well drops out of the focus order.
        w.well->setIsEnabled(false);
        w.clickAt(20);
        w.clickAt(80 - 8);
        EXPECT_EQ(w.well->swatchPopOver(), nullptr);
        EXPECT_FALSE(w.well->isActive());
        EXPECT_EQ(w.well->focusPolicy(), Qt::NoFocus);
        const QImage disabled = w.well->grab().toImage();
        EXPECT_TRUE(test::saveArtefact(disabled, dark ? "color-well-disabled-dark.png" : "color-well-disabled-light.png"));
        // The disabled fill is drawn with equal red, green and blue, even though the selected
        // colour is a strong red.
        const QColor grey = disabled.pixelColor(20, 11);
        EXPECT_EQ(grey.red(), grey.green());
        EXPECT_EQ(grey.green(), grey.blue());
    }
}

// A click on a well's button leaves the keyboard where it was, and the well is reached by Tab. The panel serves one
// well at a time; a well hidden or disabled lets it go.
TEST(KVColorWell, AClickLeavesTheKeyboardAndOneWellAtATimeHasThePanel)
{
    WellWindow w;
    // A second well with no delegate, so any report in w.delegate can only come from the first.
    auto* second = new KVColorWell(&w.window);
    second->setFixedSize(80, 22);
    w.window.layout()->addWidget(second);
    second->show();
    w.other->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(w.other->hasFocus());
    // Tab focus only: the well is reached by the keyboard and not focused by a click.
    EXPECT_EQ(w.well->focusPolicy(), Qt::TabFocus);

    w.clickAt(80 - 8);
    EXPECT_TRUE(w.well->isActive());
    EXPECT_TRUE(w.other->hasFocus());
    // Clicking the second well's button moves the panel to it and deactivates the first, again
    // leaving the line edit focused.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(80 - 8, 11));
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(w.well->isActive());
    EXPECT_TRUE(w.other->hasFocus());
    // A panel change now reaches only the second well, so the first well's delegate stays empty.
    ColorPanel::shared().userChangedColor(Color::deviceRGB(0, 0, 1), true);
    EXPECT_EQ(second->selectedColor(), Color::deviceRGB(0, 0, 1));
    EXPECT_TRUE(w.delegate.reports.empty());
    // Hiding the active well deactivates it.
    second->hide();
    EXPECT_FALSE(second->isActive());

    w.clickAt(80 - 8);
    EXPECT_TRUE(w.well->isActive());
    // Disabling the active well also deactivates it, and a later panel change reports nothing to
    // it.
    w.well->setIsEnabled(false);
    EXPECT_FALSE(w.well->isActive());
    ColorPanel::shared().userChangedColor(Color::deviceRGB(1, 0, 0), true);
    EXPECT_TRUE(w.delegate.reports.empty());
    w.well->setIsEnabled(true);
    // Re-enabling restores the tab focus that disabling removed.
    EXPECT_EQ(w.well->focusPolicy(), Qt::TabFocus);
}

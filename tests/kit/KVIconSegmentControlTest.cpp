/*
 * Checks KVIconSegmentControl: how items get indexes and their first selection, how clicks select
 * in single and multiple mode, and which clicks reach the delegate. It also checks tooltips from
 * the segment under the pointer and drawing in light and dark palettes. Tests change items()
 * directly to set enabled, selected and index states, then click through SegmentFixture. Its three
 * items split a 150-pixel control into 50-pixel segments.
 */
#include "support/QtWait.h"
#include "kit/KVIconSegmentControl.h"
#include "kit/SymbolImages.h"

#include "kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolTip>

using namespace velquine;
using Template = KVIconSegmentControl::IconTemplate;

namespace {

// Counts selection-change callbacks, one per counted click.
struct CountingDelegate : KVIconSegmentControlDelegate {
    int calls = 0;
    void iconSegmentSelectionChanged(KVIconSegmentControl*) override { ++calls; }
};

// Identifiers of selectedItems(), in the order the control returns them.
QStringList selectedIds(const KVIconSegmentControl& control)
{
    QStringList ids;
    for (const auto& item : control.selectedItems())
        ids.append(item.identifier);
    return ids;
}

struct SegmentFixture {
    QWidget window;
    KVIconSegmentControl* control = new KVIconSegmentControl(&window);
    CountingDelegate delegate;
    SegmentFixture()
    {
        control->setGeometry(10, 10, 150, 24);
        control->setDelegate(&delegate);
        control->addItem("rect", "Rect", Template::rect);
        control->addItem("roundedRect", "Rounded Rect", Template::roundedRect);
        control->addItem("ellipse", "Ellipse", Template::oval);
        window.resize(170, 44);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, waitPatience));
    }
    // Centre of a 50-pixel segment, so segment 2 gives x 125; y 12 is the middle of the 24-pixel
    // height.
    void click(int segment) { QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(segment * 50 + 25, 12)); }
};

} // namespace

TEST(KVIconSegmentControl, ItemsTakeTheNextIndexAndOnlyTheFirstStartsSelected)
{
    KVIconSegmentControl control;
    control.addItem("a", "Alpha");
    control.addItem("b", "Beta");
    EXPECT_EQ(control.items()[1].index, 1);
    EXPECT_EQ(selectedIds(control), QStringList{"a"});
    // After an item with index 7 is appended directly, the next addItem takes 8, not the item
    // count.
    control.items().push_back({7, "Seven", {}, {}, "seven", false, true});
    control.addItem("c", "Gamma");
    EXPECT_EQ(control.items().back().index, 8);

    // Duplicates and unknown identifiers are dropped, so only b ends up selected.
    control.setSelectedItems({"b", "b", "nobody"});
    EXPECT_EQ(selectedIds(control), QStringList{"b"});
    control.setSelectedItems({"nobody"});
    // With nothing matched, selectedItem() returns a disabled placeholder instead.
    const auto placeholder = control.selectedItem();
    EXPECT_EQ(placeholder.identifier, "empty");
    EXPECT_EQ(placeholder.title, "Empty");
    EXPECT_FALSE(placeholder.enabled);
}

TEST(KVIconSegmentControl, SingleSelectionClicksCountOncePerClickEvenOnADisabledSegment)
{
    SegmentFixture f;
    f.click(2);
    EXPECT_EQ(selectedIds(*f.control), QStringList{"ellipse"});
    EXPECT_EQ(f.delegate.calls, 1);

    // Segment 1 is made disabled but selected by hand before the click.
    f.control->items()[1].enabled = false;
    f.control->items()[1].isSelected = true;
    f.click(1); // deselects the enabled ones, leaves the disabled one, still counts
    EXPECT_EQ(selectedIds(*f.control), QStringList{"roundedRect"});
    EXPECT_EQ(f.delegate.calls, 2);

    // With every item disabled, the click reaches nobody and the count stays 2.
    for (auto& item : f.control->items())
        item.enabled = false;
    f.click(0);
    EXPECT_EQ(f.delegate.calls, 2);
}

TEST(KVIconSegmentControl, MultipleSelectionTogglesAndSegmentsFollowTheirIndex)
{
    SegmentFixture f;
    f.control->setAllowsMultiSelection(true);
    // Rect starts selected, so clicks on segments 1 and 2 add to it; clicking 0 then toggles rect
    // off.
    f.click(1);
    f.click(2);
    EXPECT_EQ(selectedIds(*f.control), (QStringList{"rect", "roundedRect", "ellipse"}));
    f.click(0);
    EXPECT_EQ(selectedIds(*f.control), (QStringList{"roundedRect", "ellipse"}));
    f.control->items()[2].enabled = false;
    // In this mode the click on disabled segment 2 is not counted, so the three earlier clicks
    // make the 3; selectedItem() gives the first selected, roundedRect.
    f.click(2);
    EXPECT_EQ(f.delegate.calls, 3);
    EXPECT_EQ(f.control->selectedItem().identifier, "roundedRect");

    // Placement goes by index: the first item in the list sits in the last segment.
    std::swap(f.control->items()[0].index, f.control->items()[2].index);
    f.control->setAllowsMultiSelection(false);
    f.control->items()[2].enabled = true;
    f.click(2);
    EXPECT_EQ(selectedIds(*f.control), QStringList{"rect"});
}

TEST(KVIconSegmentControl, ToolTipsShowTheTitleOfTheSegmentUnderThePointer)
{
    SegmentFixture f;
    QHelpEvent help(QEvent::ToolTip, QPoint(75, 12), f.control->mapToGlobal(QPoint(75, 12)));
    QApplication::sendEvent(f.control, &help);
    EXPECT_EVENTUALLY_EQ(QToolTip::text(), QString("Rounded Rect"));
    // x 51 is one pixel past the boundary at 50.
    QHelpEvent edge(QEvent::ToolTip, QPoint(51, 12), f.control->mapToGlobal(QPoint(51, 12)));
    QApplication::sendEvent(f.control, &edge); // within 2 points of the segment's side: none
    EXPECT_EVENTUALLY(!QToolTip::isVisible());
}

TEST(KVIconSegmentControl, DrawsInLightAndDarkAppearance)
{
    for (bool dark : {false, true}) {
        KVIconSegmentControl control;
        control.setPalette(test::appearancePalette(dark));
        control.resize(200, 24);
        control.show(); // the appearance is the window's
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control, waitPatience));
        control.addItem("solid", "Solid", Template::solidLine);
        control.addItem("dashed", "Dashed", Template::dashedLine);
        control.addItem("underline", "underline", Template::underline);
        control.addItem("cloud", "Cloud", std::nullopt,
                        SymbolImages::render("segm_cloud", QSizeF(24, 24), 1.0, Qt::black));
        control.addItem("bold", "bold");
        // The fourth item, drawn from a symbol image, is disabled.
        control.items()[3].enabled = false;
        // Five items across 200 pixels give 40-pixel segments, so x 20, 60 and 100 sample the
        // first, second and third.
        const QImage shot = control.grab().toImage();
        EXPECT_TRUE(test::saveArtefact(shot, dark ? "segment-control-dark.png" : "segment-control-light.png"));
        const QColor accent = test::appearancePalette(dark).color(QPalette::Highlight);
        const QColor selected = shot.pixelColor(6, 6); // the selected first segment's gradient
        EXPECT_GT(selected.blue(), selected.red() + 40);
        // The selected gradient must be bluish and within 12 degrees of the palette's highlight
        // hue.
        EXPECT_NEAR(selected.hue(), accent.hue(), 12);
        const QColor line = shot.pixelColor(20, 11); // its solid line: white on the selection
        EXPECT_GT(line.lightness(), 200);
        const QColor unselected = shot.pixelColor(60, 6);
        // An unselected segment follows the appearance: light in light mode, dark in dark mode.
        EXPECT_EQ(unselected.lightness() > 128, !dark);
        const QColor underline = shot.pixelColor(100, 18); // the underline glyph in the content colour
        // The underline glyph is the reverse: dark on light, light on dark.
        EXPECT_EQ(underline.lightness() > 128, dark);
    }
}

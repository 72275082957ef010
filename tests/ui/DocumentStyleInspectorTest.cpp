/*
 * Tests show a DocumentStyleInspector in its own window over a small document and work its theme
 * pop-up, theme strip, grid, colour and layout controls as a user would. After each step they read
 * back the document, its undo label and the stored user defaults. Controls are driven through
 * choose or real clicks and keys, and RunLoop::drain runs any posted work before each check. The
 * document is built in a single editing session and its undo history is cleared, so every undo
 * label seen comes from the pane. A last test runs a bare ThemePreviewView that has no styles.
 */
#include "support/QtWait.h"
#include "inspector/DocumentStyleInspector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QWheelEvent>

#include "document/VQDocument.h"
#include "platform/RunLoop.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

// A root with three children, and the pane on it in a window of its own.
struct DocumentPaneWindow {
    ScopedStandardUserDefaults settings;
    std::shared_ptr<VQDocument> doc = std::make_shared<VQDocument>();
    // Members initialise in declaration order, so the session opens before the root and children
    // are created; the comma expression yields true to fill the bool.
    bool building = (doc->beginEditingSession("Build"), true);
    Node root = doc->createRootNode("Root", {0, 0}, false);
    Node first = *doc->createChildNode(root, "First", std::nullopt, true, false);
    Node second = *doc->createChildNode(root, "Second", std::nullopt, true, false);
    DocumentStyleInspector pane;

    DocumentPaneWindow()
    {
        doc->commitEditingSession();
        // Drops the "Build" step, so the first undo in a test reverts an edit made through the
        // pane.
        doc->undoManager()->removeAllActions();
        pane.setDocument(doc);
        pane.loadViewIfNeeded();
        pane.resize(300, 700);
        pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane, waitPatience));
        // The pane is told it is showing only after its window is exposed.
        pane.inspectorDidShow();
    }
    std::string undoLabel() const { return doc->undoManager()->undoActionName(); }
    static void choose(QComboBox* box, const QString& title)
    {
        const int index = box->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt emits only for user choices; emitting
        // it by hand runs the pane's user-choice handling.
        emit box->activated(index);
        RunLoop::drain();
    }
};

} // namespace

TEST(DocumentStyleInspector, ThemePopUpStripAndButtonsApplyOneUndoableStepAndStoreDefaults)
{
    DocumentPaneWindow w;
    DocumentStyleInspector& p = w.pane;
    const std::vector<ProjectStyle> styles = ProjectStyle::builtInStyles();
    // Pop-up and strip must both list the 24 built-in themes, in the order of builtInStyles, as
    // the loop checks item by item.
    ASSERT_EQ(p.themeSelector->count(), 24);
    ASSERT_EQ(p.themePreview->availableStyles.size(), 24u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(p.themeSelector->itemText(i).toStdString(), styles[std::size_t(i)].name);
    const std::string before = w.doc->project().projectStyle.name;
    EXPECT_EQ(p.themeSelector->currentText().toStdString(), before);

    // Box states set before a theme is applied are expected to be stored in the defaults along
    // with the theme.
    p.applyShapesCheckbox->setChecked(false);
    p.autosizeNodesCheckbox->setChecked(true);
    w.choose(p.themeSelector, QStringLiteral("Midnight"));
    EXPECT_EQ(w.doc->project().projectStyle.name, "Midnight");
    EXPECT_EQ(w.undoLabel(), "Apply Theme \"Midnight\"");
    UserDefaults& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey("defaultProjectStyle"), "Midnight");
    EXPECT_FALSE(defaults.boolForKey("shouldApplyThemeShapes"));
    EXPECT_TRUE(defaults.boolForKey("shouldAutosizeNodesOnThemeChange"));
    // The strip follows the document.
    EXPECT_EQ(p.themePreview->selectedStyleIndex, int(*indexOfTheme("midnight", styles)));
    // Undo restores the earlier theme, and the pop-up follows the document back.
    w.doc->undoManager()->undo();
    RunLoop::drain();
    EXPECT_EQ(w.doc->project().projectStyle.name, before);
    EXPECT_EQ(p.themeSelector->currentText().toStdString(), before);

    // A click at the strip's right end applies the next theme, at its left end the previous one.
    const int start = p.themePreview->selectedStyleIndex;
    // Five points from the right edge counts as the strip's right end; the expected name wraps by
    // modulo, so a start of 23 expects styles[0].
    QTest::mouseClick(p.themePreview, Qt::LeftButton, {}, QPoint(p.themePreview->width() - 5, 40));
    RunLoop::drain();
    EXPECT_EQ(w.doc->project().projectStyle.name, styles[std::size_t((start + 1) % 24)].name);
    QTest::mouseClick(p.themePreview, Qt::LeftButton, {}, QPoint(5, 40));
    RunLoop::drain();
    EXPECT_EQ(w.doc->project().projectStyle.name, styles[std::size_t(start)].name);

    // Stepping wraps around both ends; the arrow keys step while the strip has the focus.
    w.choose(p.themeSelector, QString::fromStdString(styles.back().name));
    // From the last theme, next wraps to the first, and the strip's overflow flag is expected to
    // be set.
    p.findChild<QToolButton*>(QStringLiteral("nextThemeButton"))->click();
    RunLoop::drain();
    EXPECT_EQ(w.doc->project().projectStyle.name, styles.front().name);
    EXPECT_TRUE(p.themePreview->overflow);
    p.themePreview->setFocus();
    // Left from the first theme wraps to the last, and the undo label names that theme.
    QTest::keyClick(p.themePreview, Qt::Key_Left);
    RunLoop::drain();
    EXPECT_EQ(w.doc->project().projectStyle.name, styles.back().name);
    EXPECT_EQ(w.undoLabel(), "Apply Theme \"" + styles.back().name + "\"");
    test::saveScreenshot(&p, QStringLiteral("document-style-inspector"));
}

TEST(DocumentStyleInspector, GridBackgroundAndLayoutEditTheDocument)
{
    DocumentPaneWindow w;
    DocumentStyleInspector& p = w.pane;
    w.doc->beginEditingSession("Grid");
    w.doc->setGrid(Grid{GridType::noGrid, Size{30, 30}});
    w.doc->commitEditingSession();
    RunLoop::drain();
    // A 30 by 30 grid sets the size selector to index 5; gridSizeIndex with 7 as second argument
    // maps 10 to 0 and 100 to 6.
    EXPECT_EQ(p.gridSizeSelector->currentIndex(), 5);
    EXPECT_EQ(DocumentStyleInspector::gridSizeIndex(10, 7), 0);
    EXPECT_EQ(DocumentStyleInspector::gridSizeIndex(100, 7), 6);

    // Changing the grid style keeps the size of 30.
    w.choose(p.gridSelector, QStringLiteral("Dots"));
    EXPECT_EQ(w.doc->project().grid.type, GridType::dots);
    EXPECT_EQ(w.doc->project().grid.size.width, 30);
    EXPECT_EQ(w.undoLabel(), "Change Grid Style");
    EXPECT_EQ(UserDefaults::standard().stringForKey("defaultGridStyle"), "dots");
    w.choose(p.gridSizeSelector, QStringLiteral("16 pt"));
    EXPECT_EQ(w.doc->project().grid.type, GridType::dots);
    EXPECT_EQ(w.doc->project().grid.size.height, 16);
    EXPECT_EQ(w.undoLabel(), "Change Grid Size");
    EXPECT_EQ(UserDefaults::standard().integerForKey("defaultGridSize"), 16);

    // A colour drag is one undo step, committed by the final colour.
    const Color original = w.doc->project().projectStyle.current.backgroundColor;
    // The first call, with false, is mid-drag and the second, with true, is final; a single undo
    // returns to the original colour and leaves "Change Grid Size" on top, so the drag recorded
    // one step.
    p.colorWellDidChange(p.backgroundColorWell, Color::sRGB(0.2, 0.3, 0.4), false);
    p.colorWellDidChange(p.backgroundColorWell, Color::sRGB(0.5, 0.3, 0.4), true);
    RunLoop::drain();
    EXPECT_EQ(w.undoLabel(), "Change Background Color");
    EXPECT_EQ(w.doc->project().projectStyle.current.backgroundColor, Color::sRGB(0.5, 0.3, 0.4));
    EXPECT_EQ(p.backgroundColorWell->selectedColor(), Color::sRGB(0.5, 0.3, 0.4));
    w.doc->undoManager()->undo();
    RunLoop::drain();
    EXPECT_EQ(w.doc->project().projectStyle.current.backgroundColor, original);
    EXPECT_EQ(w.undoLabel(), "Change Grid Size");
    // Redo puts the final colour back before the layout steps.
    w.doc->undoManager()->redo();
    RunLoop::drain();

    // A vertical layout renames the direction items after the refresh and keeps the direction.
    w.choose(p.layoutDirectionSelector, QStringLiteral("Left to Right"));
    // The direction is chosen before Vertical, so the type change must keep ascending while the
    // pane relabels the items Top-Down and Bottom-Up.
    w.choose(p.layoutTypeSelector, QStringLiteral("Vertical"));
    const LayoutOptions& options = w.doc->project().baseLayoutOptions;
    EXPECT_EQ(options.layoutType, LayoutOptions::LayoutType::vertical);
    EXPECT_EQ(options.layoutDirection, LayoutOptions::LayoutDirection::ascending);
    EXPECT_EQ(w.undoLabel(), "Change Layout Options");
    EXPECT_EQ(p.layoutDirectionSelector->currentText(), QStringLiteral("Top-Down"));
    EXPECT_EQ(p.layoutDirectionSelector->itemText(1), QStringLiteral("Bottom-Up"));
    p.isLayoutManualCheckbox->click();
    RunLoop::drain();
    EXPECT_TRUE(w.doc->project().baseLayoutOptions.isManual);
    EXPECT_FALSE(p.isLayoutManualCheckbox->isChecked());
}

TEST(DocumentStyleInspector, StripWithoutStylesIgnoresStepsClicksAndScrolls)
{
    // The strip gets no styles, so every step, click, wheel, key and right-click below must leave
    // index 0, no overflow and no gallery.
    ThemePreviewView strip;
    strip.resize(200, 100);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip, waitPatience));
    strip.selectNext();
    strip.selectPrevious();
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(5, 50));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(195, 50));
    // A vertical angle delta of -120 is one wheel notch, sent straight to the strip with
    // sendEvent.
    QWheelEvent wheel(QPointF(100, 50), strip.mapToGlobal(QPointF(100, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&strip, &wheel);
    strip.setFocus();
    QTest::keyClick(&strip, Qt::Key_Right);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseClick(&strip, Qt::RightButton, {}, QPoint(100, 50));
    EXPECT_EQ(strip.selectedStyleIndex, 0);
    EXPECT_FALSE(strip.overflow);
    EXPECT_EQ(strip.galleryPopover(), nullptr);
}

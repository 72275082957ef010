// Clicks on the controls of an editor window leave the keyboard where it was: with the map, so that Tab and a
// title typed after clicks on the inspector, the toolbar or the zoom box make a child; or in the field typed in,
// whose typing the click ends first. No widget of the window but text fields, the map and the image well takes
// the keyboard from a click, in every pane, controls made later included.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>
#include <QToolBar>
#include <QToolButton>

#include "SmallMapWindow.h"
#include "editor/EmojiPalette.h"
#include "editor/ToolbarController.h"
#include "inspector/DocumentContentInspector.h"
#include "inspector/DocumentStyleInspector.h"
#include "inspector/InspectorBarController.h"
#include "inspector/NodeContentInspector.h"
#include "inspector/NodeStyleInspector.h"
#include "inspector/ThemeGalleryViewController.h"
#include "kit/ClickFocus.h"
#include "kit/CommandTable.h"
#include "kit/EditingTextView.h"
#include "kit/ImageWell.h"
#include "kit/Popover.h"
#include "kit/SegmentedControl.h"
#include "platform/FontManager.h"
#include "UiTestSupport.h"

using namespace velquine;

namespace {

// The widget a click on the widget gives the keyboard to, picked as the toolkit picks it: the widget or the
// nearest enabled one above it in its window whose focus policy takes clicks; null for none.
QWidget* keyboardTakerOfClick(QWidget* widget)
{
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        if (at->isEnabled() && (at->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return at;
        if (at->isWindow())
            break;
    }
    return nullptr;
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

// Each shown widget of the window whose click gives the keyboard to a widget that holds no text and is not the map
// or the image well, with that widget; empty for none.
std::string keyboardTakers(QWidget* window)
{
    QStringList takers;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->isVisible() && widget->window() == window)
            if (QWidget* taker = keyboardTakerOfClick(widget); taker && !ClickFocus::takesKeyboardOnClick(taker))
                takers << describe(widget) + QStringLiteral(" gives it to ") + describe(taker);
    return takers.join(QStringLiteral("; ")).toStdString();
}

struct ClickWindow : test::SmallMapWindow {
    InspectorBarController& bar() const
    {
        return *static_cast<InspectorBarController*>(window->contentViewController()->inspectorBarController());
    }
    NodeStyleInspector& style() const { return *static_cast<NodeStyleInspector*>(bar().nodeStyleInspector()); }
    NodeContentInspector& content() const { return *static_cast<NodeContentInspector*>(bar().nodeContentInspector()); }
    DocumentStyleInspector& documentStyle() const
    {
        return *static_cast<DocumentStyleInspector*>(bar().documentStyleInspector());
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            RunLoop::drain();
        }
    }
    // A click at the point of the widget (its centre by default), given to the widget's window as the window
    // system gives it: the toolkit finds the widget under it and hands out the keyboard as for a real click.
    static void click(QWidget* widget, QPoint at = {-1, -1})
    {
        QWidget* window = widget->window();
        const QPoint point = widget->mapTo(window, at == QPoint(-1, -1) ? widget->rect().center() : at);
        const QWidget* found = window->childAt(point) ? window->childAt(point) : window;
        ASSERT_TRUE(found == widget || widget->isAncestorOf(found)) << describe(found).toStdString() << " is there";
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
        settle();
    }
    static void click(KVIconSegmentControl* segments, const char* identifier)
    {
        for (const KVIconSegmentControl::Item& item : segments->items())
            if (item.identifier == QLatin1String(identifier))
                click(segments, segments->segmentRect(item).center().toPoint());
    }
    // Selects the node with a click on it on the map.
    void clickNode(const Node& node) const
    {
        click(canvas(), widgetPoint(node.center));
        ASSERT_EQ(document->project().selectedNodeUIDs, std::vector<std::int64_t>{node.uid});
    }
    static QWidget* keyboard() { return QApplication::focusWidget(); }
    static void key(int key)
    {
        ASSERT_TRUE(keyboard());
        QTest::keyClick(keyboard(), Qt::Key(key));
        settle();
    }
    // Tab, the title and Return, each sent where the keyboard is then, as a user types them.
    static void typeChildTitle(const QString& title)
    {
        key(Qt::Key_Tab);
        ASSERT_TRUE(keyboard());
        QTest::keyClicks(keyboard(), title);
        key(Qt::Key_Return);
    }
    std::optional<Node> titled(const std::string& title) const
    {
        for (const Node& node : document->project().graph.allNodes())
            if (node.title == title)
                return node;
        return std::nullopt;
    }
    // Picks a swatch of the well's popover, which then closes.
    static void pickSwatch(KVColorWell* well, std::size_t cell)
    {
        click(well, well->swatchArea().center().toPoint());
        ASSERT_TRUE(well->swatchPopOver() && well->swatchPopOver()->isShown());
        auto* grid = static_cast<KVColorWellSwatchViewController*>(well->swatchPopOver()->contentWidget());
        click(grid->swatchCells().at(cell));
    }
};

} // namespace

// Every pane of the inspector in turn, with the toolbar and the zoom box always there: no click on a widget of the
// window gives the keyboard to anything but a text field, the map or the image well; nor on a button made later in
// a shown pane, or moved into one, or whose policy changed since. Text fields, the map and the image well still
// take it.
TEST(ClickFocus, NoWidgetOfTheWindowButTextTheMapAndTheImageWellTakesTheKeyboardFromAClick)
{
    ClickWindow w;
    InspectorBarController& bar = w.bar();
    w.select({w.child});
    ASSERT_EQ(bar.currentInspector(), bar.nodeStyleInspector());
    EXPECT_EQ(keyboardTakers(w.window.get()), "") << "node style";
    bar.tabBar()->selectItemAtIndex(1);
    ASSERT_EQ(bar.currentInspector(), bar.nodeContentInspector());
    EXPECT_EQ(keyboardTakers(w.window.get()), "") << "node content";
    EXPECT_EQ(keyboardTakerOfClick(w.content().linkView()), w.content().linkView());
    EXPECT_EQ(keyboardTakerOfClick(w.content().titleView()->viewport()), w.content().titleView());
    EXPECT_EQ(keyboardTakerOfClick(w.content().imageWell()), w.content().imageWell());
    w.select({});
    ASSERT_EQ(bar.currentInspector(), bar.documentContentInspector());
    EXPECT_EQ(keyboardTakers(w.window.get()), "") << "document content";
    bar.tabBar()->selectItemAtIndex(0);
    ASSERT_EQ(bar.currentInspector(), bar.documentStyleInspector());
    EXPECT_EQ(keyboardTakers(w.window.get()), "") << "document style";
    for (InspectorController* pane : {bar.objectInfoInspector(), bar.cheatSheetInspector()}) {
        bar.showInspector(pane);
        w.settle();
        EXPECT_EQ(keyboardTakers(w.window.get()), "") << describe(pane).toStdString();
    }

    w.select({w.child});
    auto* later = new QPushButton(QStringLiteral("Made later"), w.style().containerView);
    later->show();
    auto* moved = new QPushButton(QStringLiteral("Moved in"));
    moved->setParent(w.style().containerView);
    moved->show();
    w.settle();
    EXPECT_EQ(keyboardTakerOfClick(later), nullptr);
    EXPECT_EQ(keyboardTakerOfClick(moved), nullptr);
    EXPECT_EQ(later->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(keyboardTakers(w.window.get()), "") << "controls made later";
    // Nor one whose policy changed while it was shown, when it is clicked.
    moved->setFocusPolicy(Qt::StrongFocus);
    w.canvas()->setFocus(Qt::OtherFocusReason);
    w.click(moved);
    EXPECT_EQ(w.keyboard(), w.canvas());

    EXPECT_EQ(keyboardTakerOfClick(w.canvas()), w.canvas());
    EXPECT_EQ(keyboardTakerOfClick(w.style().fontSizeTextField), w.style().fontSizeTextField);
}

// A node clicked on the map; clicks on Bold, the ellipse, a fill swatch, an alignment, a border style, the shape
// inheritance box and the thickness slider of the style pane each leave the keyboard with the map: Tab, "Style
// guide" and Return then make the child, one undo step; the clicks did their edits.
TEST(ClickFocus, AfterClicksOnTheStylePaneTabAndATitleMakeAChildInOneUndoStep)
{
    ClickWindow w;
    w.clickNode(w.child);
    ASSERT_EQ(w.keyboard(), w.canvas());
    NodeStyleInspector& style = w.style();
    ASSERT_EQ(w.bar().currentInspector(), &style);
    const std::vector<std::pair<const char*, std::function<void()>>> clicks{
        {"Bold", [&] { w.click(style.fontVariantSegment->segmentButton(0)); }},
        {"the ellipse", [&] { w.click(style.shapeSegment, "ellipse"); }},
        {"a fill swatch", [&] { w.pickSwatch(style.fillColorWell, 2); }},
        {"centred", [&] { w.click(style.fontAlignmentSegment->segmentButton(1)); }},
        {"a dashed border", [&] { w.click(style.borderStyleSegment, "dashed"); }},
        {"children inherit the shape", [&] { w.click(style.shapeInheritanceChecker); }},
        {"the border thickness", [&] { w.click(style.borderThicknessSlider, QPoint(4, 4)); }},
    };
    for (const auto& [name, clickIt] : clicks) {
        clickIt();
        EXPECT_EQ(w.keyboard(), w.canvas()) << "after a click on " << name;
    }
    const Node styled = w.node(w.child.uid);
    EXPECT_TRUE(FontManager::traits(styled.style.font) & FontTrait::bold);
    EXPECT_EQ(styled.shape, NodeShape::ellipse);
    EXPECT_EQ(styled.style.fillColor, style.fillColorWell->selectedColor());
    EXPECT_NE(styled.style.fillColor, Color::white());
    test::saveScreenshot(w.window.get(), QStringLiteral("click-focus-style-pane"));

    w.typeChildTitle(QStringLiteral("Style guide"));
    const std::optional<Node> made = w.titled("Style guide");
    ASSERT_TRUE(made) << "no child titled so";
    EXPECT_EQ(made->parentUID, w.child.uid);
    EXPECT_EQ(w.keyboard(), w.canvas());
    ASSERT_TRUE(w.undo().undo());
    w.settle();
    EXPECT_FALSE(w.titled("Style guide"));
    EXPECT_EQ(w.document->project().graph.allNodes().size(), 2u);
    EXPECT_EQ(w.node(w.child.uid).shape, NodeShape::ellipse);
    ASSERT_TRUE(w.undo().redo());
    EXPECT_TRUE(w.titled("Style guide"));
}

// The content tab, the pane's buttons (greyed ones too) and its empty space, toolbar buttons, the emoji palette
// (an emoji picked, and the palette closed with Escape) and the zoom box opened with a click, a zoom picked in it:
// the map keeps the keyboard through them all, and Tab and a title make the child.
TEST(ClickFocus, TheContentPaneTheToolbarTheEmojiPaletteAndTheZoomBoxLeaveTheKeyboardWithTheMap)
{
    ClickWindow w;
    w.clickNode(w.child);
    KVVerticalTabBar* tabs = w.bar().tabBar();
    w.click(tabs, tabs->tabRect(tabs->items().at(1)).center().toPoint());
    NodeContentInspector& content = w.content();
    ASSERT_EQ(w.bar().currentInspector(), &content);
    ASSERT_FALSE(content.imageClearButton()->isEnabled());
    w.click(content.imageClearButton());
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after a click on a greyed button";
    w.click(content.containerView(), QPoint(2, content.containerView()->height() - 2));
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after a click on the pane's empty space";

    QToolBar* toolBar = w.window->toolbarController()->toolBar();
    for (const Command command : {Command::centerSelectedNode, Command::sortSelectedNodeChildren}) {
        QAction* item = w.window->toolbarController()->item(QString::fromLatin1(commandSpec(command).toolbar.identifier));
        ASSERT_TRUE(item);
        w.click(toolBar->widgetForAction(item));
        EXPECT_EQ(w.keyboard(), w.canvas()) << "after a click on " << commandSpec(command).toolbar.identifier;
    }

    QWidget* emojiButton = toolBar->widgetForAction(
        w.window->toolbarController()->item(QString::fromLatin1(commandSpec(Command::pickEmoji).toolbar.identifier)));
    for (const bool pick : {true, false}) {
        w.click(emojiButton);
        QPointer<EmojiPalette> palette;
        for (EmojiPalette* shown : w.window->findChildren<EmojiPalette*>())
            if (shown->isVisible())
                palette = shown;
        ASSERT_TRUE(palette);
        if (pick)
            w.click(palette->findChildren<QToolButton*>().at(3));
        else
            QTest::keyClick(palette, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !palette || !palette->isVisible(); }, waitPatience));
        w.settle();
        EXPECT_EQ(w.keyboard(), w.canvas()) << (pick ? "after an emoji picked" : "after the palette closed");
    }

    QComboBox* zoom = w.window->zoomLevelSelectorButton();
    w.click(zoom);
    QAbstractItemView* list = zoom->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, waitPatience));
    list->setCurrentIndex(zoom->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    w.settle();
    EXPECT_EQ(zoom->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(w.scrollView()->magnification(), 0.5);
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after a zoom picked";

    w.typeChildTitle(QStringLiteral("Style guide"));
    const std::optional<Node> made = w.titled("Style guide");
    ASSERT_TRUE(made) << "no child titled so";
    EXPECT_EQ(made->parentUID, w.child.uid);
}

// With no node selected: the theme strip and its gallery, a box, a background swatch and the empty space of the
// document panes leave the keyboard with the map.
TEST(ClickFocus, ClicksOnTheDocumentPanesLeaveTheKeyboardWithTheMap)
{
    ClickWindow w;
    w.click(w.canvas(), w.canvas()->mapFrom(w.scrollView()->viewport(), QPoint(8, 8)));
    ASSERT_TRUE(w.document->project().selectedNodeUIDs.empty());
    ASSERT_EQ(w.keyboard(), w.canvas());
    DocumentStyleInspector& style = w.documentStyle();
    ASSERT_EQ(w.bar().currentInspector(), &style);
    w.click(style.themePreview, QPoint(style.themePreview->width() - 4, style.themePreview->height() / 2));
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after the next theme";
    // The gallery of themes: a theme picked in it, and the gallery closed with Escape.
    w.click(style.themePreview);
    Popover* gallery = style.themePreview->galleryPopover();
    ASSERT_TRUE(gallery && gallery->isShown());
    QWidget* cells = style.themePreview->galleryController()->collectionView()->viewport();
    w.click(cells, cells->rect().center());
    QTest::keyClick(gallery->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gallery->isShown(); }, waitPatience));
    w.settle();
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after the gallery of themes";
    w.click(style.applyShapesCheckbox);
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after a box";
    w.pickSwatch(style.backgroundColorWell, 2);
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after a background swatch";
    KVVerticalTabBar* tabs = w.bar().tabBar();
    w.click(tabs, tabs->tabRect(tabs->items().at(1)).center().toPoint());
    auto& content = *static_cast<DocumentContentInspector*>(w.bar().documentContentInspector());
    ASSERT_EQ(w.bar().currentInspector(), &content);
    w.click(content.containerView(), QPoint(2, 2));
    EXPECT_EQ(w.keyboard(), w.canvas()) << "after the content pane's empty space";
}

// Typing in a field of the inspector, a click on a control of it ends the typing first, as the keyboard leaving the
// field would, and leaves the keyboard in the field: the size typed, then Bold, are two undo steps; the link typed,
// then Clear, too, and the link is cleared. A title typed on the map ends at a click on the greyed pane, and the
// map takes the keyboard back.
TEST(ClickFocus, AClickOnAControlEndsTheTypingInAFieldAndLeavesTheKeyboardThere)
{
    ClickWindow w;
    w.clickNode(w.child);
    NodeStyleInspector& style = w.style();
    w.key(Qt::Key_R);
    ASSERT_NE(w.keyboard(), w.canvas()) << "no title editor";
    QTest::keyClicks(w.keyboard(), QStringLiteral("enamed"));
    ASSERT_FALSE(style.fontVariantSegment->isEnabled());
    w.click(style.fontVariantSegment->segmentButton(0));
    EXPECT_EQ(w.node(w.child.uid).title, "renamed");
    EXPECT_EQ(w.keyboard(), w.canvas());
    EXPECT_FALSE(FontManager::traits(w.node(w.child.uid).style.font) & FontTrait::bold);

    const double size = w.node(w.child.uid).style.font.pointSize();
    w.click(style.fontSizeTextField);
    ASSERT_EQ(w.keyboard(), style.fontSizeTextField);
    style.fontSizeTextField->selectAll();
    QTest::keyClicks(style.fontSizeTextField, QStringLiteral("31"));
    w.settle();
    ASSERT_TRUE(w.document->isInEditingSession());
    w.click(style.fontVariantSegment->segmentButton(0));
    EXPECT_EQ(w.keyboard(), style.fontSizeTextField);
    EXPECT_FALSE(w.document->isInEditingSession());
    EXPECT_TRUE(FontManager::traits(w.node(w.child.uid).style.font) & FontTrait::bold);
    ASSERT_TRUE(w.undo().undo());
    w.settle();
    EXPECT_FALSE(FontManager::traits(w.node(w.child.uid).style.font) & FontTrait::bold);
    EXPECT_EQ(w.node(w.child.uid).style.font.pointSize(), 31);
    ASSERT_TRUE(w.undo().undo());
    EXPECT_EQ(w.node(w.child.uid).style.font.pointSize(), size);

    KVVerticalTabBar* tabs = w.bar().tabBar();
    w.click(tabs, tabs->tabRect(tabs->items().at(1)).center().toPoint());
    NodeContentInspector& content = w.content();
    w.click(content.linkView());
    QTest::keyClicks(content.linkView(), QStringLiteral("https://example.org"));
    w.settle();
    ASSERT_TRUE(content.clearLinkButton()->isEnabled());
    w.click(content.clearLinkButton());
    EXPECT_EQ(w.keyboard(), content.linkView());
    EXPECT_TRUE(w.node(w.child.uid).url.empty());
    EXPECT_EQ(content.linkView()->text(), QString());
    ASSERT_TRUE(w.undo().undo());
    EXPECT_EQ(w.node(w.child.uid).url, "https://example.org");
    // Typed on, the field takes the keys.
    QTest::keyClicks(w.keyboard(), QStringLiteral("x"));
    EXPECT_TRUE(content.linkView()->text().endsWith(u'x'));
}

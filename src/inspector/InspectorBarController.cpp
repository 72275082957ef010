/*
 * Builds the inspector sidebar: a scroll area that shows one inspector pane at a time, with a
 * 32-pixel vertical tab bar beside it. When a document is given, six panes are created once, kept
 * as hidden children of the bar, and swapped into the scroll area by showInspector. Tab choices go
 * through selectInspectorTab, which stores the chosen tab under tabKey. Selection, replace-project
 * and cancel-session events from the document relay re-pick the node or document variant of the
 * style and content panes.
 */
#include "inspector/InspectorBarController.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "document/DocumentListenerRelay.h"
#include "document/VQDocument.h"
#include "inspector/CheatSheetInspector.h"
#include "inspector/DocumentContentInspector.h"
#include "inspector/DocumentStyleInspector.h"
#include "inspector/NodeContentInspector.h"
#include "inspector/ObjectInfoInspector.h"
#include "inspector/NodeStyleInspector.h"
#include "kit/ClickFocus.h"
#include "kit/SymbolImages.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace velquine {

namespace {

// Settings key holding the last chosen tab as 0 to 3, in the order of the rows in
// selectInspectorTab.
const char* const tabKey = "lastSelectedInspectorTab";

} // namespace

// Without a document no panes exist; minimumSizeHint skips the null panes and the tab bar stays
// empty.
InspectorBarController::InspectorBarController(const std::shared_ptr<VQDocument>& document, QWidget* parent)
    : InspectorSidebar(parent), document_(document), tabBar_(new KVVerticalTabBar(this)),
      scrollView_(new QScrollArea(this)), relay_(std::make_shared<DocumentListenerRelay>(this))
{
    setObjectName(QStringLiteral("InspectorBarController"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scrollView_->setObjectName(QStringLiteral("inspectorScrollView"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setWidgetResizable(true);
    scrollView_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(scrollView_, 1);
    layout->addWidget(tabBar_);
    // setUp derives the tab symbols' size from this width, so the width must be fixed before setUp
    // runs.
    tabBar_->setFixedWidth(32);
    resize(barWidth, 400);
    // A control of a pane clicked acts on what a field of the window holds, typed to the last key.
    ClickFocus::endTypingOnPress(scrollView_);
    if (document)
        setUp();
}

InspectorBarController::~InspectorBarController()
{
    // The shown pane belongs to the bar, not to the scroll view: it goes while the bar is still whole, the
    // other panes with the bar's children.
    delete scrollView_->takeWidget();
}

// Loading the view here means every pane's controls exist before it is first shown; returning the
// pane lets setUp assign it in one line.
InspectorController* InspectorBarController::adopt(InspectorController* pane)
{
    pane->setParent(this);
    pane->hide();
    pane->setDocument(document_.lock());
    pane->loadViewIfNeeded();
    return pane;
}

void InspectorBarController::setUp()
{
    documentStyleInspector_ = adopt(new DocumentStyleInspector);
    nodeStyleInspector_ = adopt(new NodeStyleInspector);
    documentContentInspector_ = adopt(new DocumentContentInspector);
    nodeContentInspector_ = adopt(new NodeContentInspector);
    objectInfoInspector_ = adopt(new ObjectInfoInspector);
    cheatSheetInspector_ = adopt(new CheatSheetInspector);

    tabBar_->setDelegate(this);
    // Square symbols 4 pixels narrower than the bar: 32 - 4 gives 28 × 28.
    const QSizeF symbolSize(tabBar_->width() - 4, tabBar_->width() - 4);
    auto symbol = [&](const char* name) {
        return SymbolImages::render(QString::fromLatin1(name), symbolSize, devicePixelRatioF(), Qt::black);
    };
    tabBar_->addItem(QStringLiteral("style"), tr("Style"), symbol("paintbrush"));
    tabBar_->addItem(QStringLiteral("content"), tr("Content"), symbol("doc.richtext"));
    relay_->onSelection = [this] { documentDidChangeSelection(); };
    // Undo, redo, reverting and a cancelled session put back a whole project, with the selection it had.
    relay_->onReplaceProject = [this] { documentDidChangeSelection(); };
    relay_->onCancelSession = [this] { documentDidChangeSelection(); };
    // Registered only after every callback is set, so the first event already finds its handler.
    document_.lock()->registerEventListener(relay_);

    // A stored tab this bar does not have (information, help) is refused with a log line by the tab bar;
    // the sidebar then stays empty until the selection changes.
    tabBar_->selectItemAtIndex(UserDefaults::standard().integerForKey(tabKey));
}

// Wide enough for the widest pane plus a vertical scroll bar, the frames and the tab bar, because
// horizontal scrolling is off. With a 240-pixel pane, a 15-pixel scroll bar, no frame and the
// 32-pixel bar, the hint is 287.
QSize InspectorBarController::minimumSizeHint() const
{
    int widest = 0;
    for (const InspectorController* pane : {documentStyleInspector_, nodeStyleInspector_, documentContentInspector_,
                                            nodeContentInspector_, objectInfoInspector_, cheatSheetInspector_})
        if (pane)
            widest = std::max(widest, pane->minimumSizeHint().width());
    const int scrollBar = scrollView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollView_);
    const QSize hint = QWidget::minimumSizeHint();
    return {std::max(hint.width(), widest + scrollBar + 2 * scrollView_->frameWidth() + tabBar_->width()),
            hint.height()};
}

// True only when a selected UID still names a node in the graph; UIDs with no node leave the
// document panes in place.
bool InspectorBarController::hasSelectedNodes() const
{
    auto document = document_.lock();
    return document && !document->project().graph.findNodes(document->project().selectedNodeUIDs, 1).empty();
}

// When the same pane is asked for again, it is only told that it shows again. Otherwise the old
// pane is taken back before the new one is set.
void InspectorBarController::showInspector(InspectorController* inspector)
{
    if (currentInspector_ == inspector) {
        inspector->inspectorDidShow();
        return;
    }
    if (InspectorController* old = currentInspector_) {
        // Taking the widget out first keeps setWidget from deleting the old pane; the bar owns it
        // again from here.
        scrollView_->takeWidget();
        old->setParent(this);
        old->hide();
        old->inspectorDidHide();
        currentInspector_ = nullptr;
    }
    currentInspector_ = inspector;
    // Every pane takes the sidebar's width; a filling pane its height too.
    inspector->setMaximumHeight(inspector->fillsScrollView() ? QWIDGETSIZE_MAX : inspector->sizeHint().height());
    scrollView_->setWidget(inspector);
    inspector->show();
    QPointer<QScrollArea> scroll = scrollView_;
    // The scroll to the top waits one turn of the run loop so that it runs after the new pane's
    // layout. The QPointer check skips it if the bar has gone by then.
    RunLoop::post([scroll] {
        if (scroll && scroll->widget())
            scroll->verticalScrollBar()->setValue(0);
    });
    inspector->inspectorDidShow();
}

// Each row maps a tab identifier to its pane and its stored index; an unknown identifier changes
// nothing.
void InspectorBarController::selectInspectorTab(const QString& identifier)
{
    if (document_.expired())
        return;
    const bool nodes = hasSelectedNodes();
    struct Row {
        const char* identifier;
        InspectorController* pane;
        int stored;
    };
    const Row rows[] = {
        {"style", nodes ? nodeStyleInspector_ : documentStyleInspector_, 0},
        {"content", nodes ? nodeContentInspector_ : documentContentInspector_, 1},
        {"info", objectInfoInspector_, 2},
        {"help", cheatSheetInspector_, 3},
    };
    for (const Row& row : rows) {
        if (identifier == QLatin1String(row.identifier)) {
            showInspector(row.pane);
            // Restoring the stored tab writes nothing: a write of the settings waits for the disk.
            if (UserDefaults::standard().integerForKey(tabKey) != row.stored)
                UserDefaults::standard().set(tabKey, row.stored);
            return;
        }
    }
}

// The menu item's tag is used as the tab index.
void InspectorBarController::switchSidebarInspector(const ActionItem* sender)
{
    if (sender && sender->kind == ActionItemKind::menuItem)
        tabBar_->selectItemAtIndex(sender->tag);
}

// Only the style and content tabs depend on the selection; info, help and no tab leave the shown
// pane as it is.
void InspectorBarController::documentDidChangeSelection()
{
    if (document_.expired())
        return;
    const auto& items = tabBar_->items();
    const std::int64_t index = tabBar_->selectedItemIndex();
    // The selected index can be -1 or out of range; "NoItem" then matches neither branch.
    const QString identifier = index >= 0 && index < std::int64_t(items.size()) ? items[index].identifier
                                                                                 : QStringLiteral("NoItem");
    const bool nodes = hasSelectedNodes();
    if (identifier == QLatin1String("style"))
        showInspector(nodes ? nodeStyleInspector_ : documentStyleInspector_);
    else if (identifier == QLatin1String("content"))
        showInspector(nodes ? nodeContentInspector_ : documentContentInspector_);
}

} // namespace velquine

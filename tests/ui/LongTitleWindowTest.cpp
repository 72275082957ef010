// A map whose title is far longer than the window shows, as a stranger's file may hold, opened in its window: the
// window lays out, measures and shows the title as shown (ShownText), never whole, and keeps it whole. (Forty times
// what is shown: enough that laying it out whole fails these checks without taking minutes.) Every view shows as
// much as the code's limits say, and moves with them.

#include "OpenedMapWindow.h"
#include "UiTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "canvas/NodeTitleEditor.h"
#include "canvas/layers/NodeLayer.h"
#include "editor/NoteViewController.h"
#include "inspector/NodeContentInspector.h"
#include "inspector/ObjectInfoInspector.h"
#include "kit/EditingTextView.h"
#include "platform/ShownText.h"

using namespace velquine;

namespace {

constexpr qsizetype titleLimit = qsizetype(ShownText::limit(ShownText::Kind::title));
constexpr qsizetype noteLimit = qsizetype(ShownText::limit(ShownText::Kind::note));

// Words over and over, at least the given length.
std::string wordsOf(qsizetype length)
{
    std::string text;
    while (qsizetype(text.size()) < length)
        text += "plan budget review idea team launch ";
    return text;
}

std::string hugeTitle()
{
    return wordsOf(40 * titleLimit) + "THE END";
}

// A root with the title (and the note) and a child, the root selected.
VQProject mapWithTitle(const std::string& title, std::int64_t* rootUID, const std::string& note = {})
{
    VQDocument document;
    document.beginEditingSession("Build");
    const Node root = document.createRootNode("Root", {0, 0}, false);
    document.createChildNode(root.uid, "Child");
    document.commitEditingSession();
    VQProject project = document.project();
    Node titled = *project.graph.node(root.uid);
    titled.title = title;
    titled.note = note;
    project.graph.setNode(titled, titled.uid);
    project.setSelectedNodes({titled});
    *rootUID = root.uid;
    return project;
}

QMessageBox* reportNamed(const QWidget* window, const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->objectName() == name && box->isVisible())
            return box;
    return window->findChild<QMessageBox*>(name);
}

} // namespace

TEST(LongTitleWindow, TheWindowShowsAHugeTitleCutAndKeepsItWhole)
{
    const std::string title = hugeTitle();
    std::int64_t uid = 0;
    test::OpenedMapWindow opened(mapWithTitle(title, &uid));
    const qsizetype most = titleLimit;

    // The canvas draws, and the node's label measures, the title as shown.
    NodeLayer* layer = opened.canvas()->nodeLayer(uid);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->labelLayer()->string().qstring().size(), most);
    EXPECT_TRUE(layer->labelLayer()->string().qstring().startsWith(QStringLiteral("plan budget review")));

    // The information pane, made with the window though hidden, lays out short lines.
    auto* info = opened.window->findChild<ObjectInfoInspector*>();
    ASSERT_NE(info, nullptr);
    info->sync();
    const QString infoText = info->infoTextView()->toPlainText();
    EXPECT_TRUE(infoText.startsWith(QStringLiteral("Node: plan budget review")));
    // The title as shown, and ten lines of a few words each.
    EXPECT_GT(infoText.size(), most);
    EXPECT_LE(infoText.size(), most + 1000);

    // The content pane's title field shows the title as shown, and takes no typing.
    auto* content = opened.window->findChild<NodeContentInspector*>();
    ASSERT_NE(content, nullptr);
    content->sync();
    EXPECT_EQ(content->titleView()->toPlainText().size(), most);
    EXPECT_TRUE(content->titleView()->isReadOnly());
    EXPECT_TRUE(content->titleView()->toolTip().contains(QLocale().toString(most - 1)));

    // Edit Title opens no editor over it: the user is told why.
    opened.triggerMenuItem(QStringLiteral("&Edit Title"));
    opened.settle();
    EXPECT_FALSE(opened.canvas()->isEditingTitle());
    QMessageBox* report = reportNamed(opened.window.get(), QStringLiteral("titleTooLongMessage"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->text().contains(QStringLiteral("too long")));
    report->close();
    if (NodeTitleEditor* editor = opened.canvas()->titleEditor()) {
        EXPECT_LE(editor->toPlainText().size(), most);
    }

    // A save keeps the title whole, byte for byte.
    EXPECT_EQ(opened.document->project().graph.node(uid)->title, title);
    const std::string path = opened.folder.path().toStdString() + "/saved.velquine";
    std::optional<std::string> error;
    ASSERT_TRUE(opened.document->saveToURL(path, std::string(VQDocument::documentType), SaveOperation::saveAs, &error))
        << error.value_or("");
    VQDocument read;
    ASSERT_TRUE(read.readFromURL(path, std::string(VQDocument::documentType), &error)) << error.value_or("");
    EXPECT_TRUE(read.project().graph.node(uid)->title == title);
}

// A link far longer than the window shows (a line field would keep no more than 32,767 characters of it) is
// shown cut and for reading only, and typing there keeps it whole.
TEST(LongTitleWindow, AHugeLinkIsShownCutForReadingOnlyAndKeptWhole)
{
    std::int64_t uid = 0;
    VQProject project = mapWithTitle("Root", &uid);
    Node linked = *project.graph.node(uid);
    const std::string link = "https://example.org/" + std::string(40 * titleLimit, 'a');
    linked.url = link;
    project.graph.setNode(linked, uid);
    test::OpenedMapWindow opened(std::move(project));
    auto* content = opened.window->findChild<NodeContentInspector*>();
    ASSERT_NE(content, nullptr);
    content->sync();
    QLineEdit* field = content->linkView();
    EXPECT_EQ(field->text().size(), titleLimit);
    EXPECT_TRUE(field->text().endsWith(u'\u2026'));
    EXPECT_TRUE(field->isReadOnly());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("typed"));
    QTest::keyClick(field, Qt::Key_Return);
    field->clearFocus();
    opened.settle();
    EXPECT_EQ(opened.document->project().graph.node(uid)->url, link);
}

TEST(LongTitleWindow, TypingAHugeTitleInTheTitleFieldKeepsAllOfIt)
{
    std::int64_t uid = 0;
    test::OpenedMapWindow opened(mapWithTitle("Short", &uid));
    auto* content = opened.window->findChild<NodeContentInspector*>();
    ASSERT_NE(content, nullptr);
    content->sync();
    EditingTextView* field = content->titleView();
    ASSERT_FALSE(field->isReadOnly());
    // Pasted into the field: the title becomes all of it, and the field then shows it cut, for reading only.
    const std::string pasted = std::string(3 * titleLimit, 'p') + "tail";
    QApplication::clipboard()->setText(QString::fromStdString(pasted));
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    opened.settle();
    EXPECT_EQ(opened.document->project().graph.node(uid)->title, pasted);
    content->sync();
    EXPECT_EQ(field->toPlainText().size(), titleLimit);
    EXPECT_TRUE(field->isReadOnly());
    // The typing ends: what the field shows does not become the title.
    field->clearFocus();
    opened.settle();
    EXPECT_EQ(opened.document->project().graph.node(uid)->title, pasted);
}

TEST(LongTitleWindow, AHugeNoteIsShownCutForReadingOnlyAndKeptWhole)
{
    const std::string note = wordsOf(3 * noteLimit);
    std::int64_t uid = 0;
    test::OpenedMapWindow opened(mapWithTitle("Root", &uid, note));
    auto* pane = opened.window->findChild<NoteViewController*>();
    auto* content = opened.window->findChild<NodeContentInspector*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(content, nullptr);
    content->sync();

    // The note pane and the content pane lay out its beginning only, and take no typing.
    for (EditingTextView* view : {pane->noteView(), content->noteView()}) {
        EXPECT_EQ(view->toPlainText().size(), noteLimit);
        EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("plan budget review")));
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_TRUE(view->toolTip().contains(QStringLiteral("too long")));
        EXPECT_TRUE(view->toolTip().contains(QLocale().toString(noteLimit - 1)));
        view->setFocus();
        QTest::keyClicks(view, QStringLiteral("typed"));
        view->clearFocus();
        opened.settle();
    }
    EXPECT_EQ(opened.document->project().graph.node(uid)->note, note);

    // Another node's ordinary note is shown whole and edited again.
    const Graph& graph = opened.document->project().graph;
    opened.document->projectForLoading().setSelectedNodes({*graph.node(graph.node(uid)->childrenUIDs.front())});
    opened.document->notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
    opened.settle();
    EXPECT_FALSE(pane->noteView()->isReadOnly());
    EXPECT_TRUE(pane->noteView()->toolTip().isEmpty());
}

TEST(LongTitleWindow, ALongNoteIsLaidOutWhenItChangesNotAtEveryEditOfTheMap)
{
    // One run too long to wrap at word boundaries, and line breaks and spaces that the pane's own text holds otherwise.
    const std::string note = std::string(3 * noteLimit / 2, 'x') + "\r\nend\u00a0of it";
    std::int64_t uid = 0;
    test::OpenedMapWindow opened(mapWithTitle("Root", &uid, note));
    auto* pane = opened.window->findChild<NoteViewController*>();
    ASSERT_NE(pane, nullptr);
    int layouts = 0;
    QObject::connect(pane->noteView()->document()->documentLayout(), &QAbstractTextDocumentLayout::update, pane,
                     [&layouts] { ++layouts; });
    const auto selectedNote = [&] {
        const VQProject& project = opened.document->project();
        EXPECT_EQ(project.selectedNodeUIDs.size(), 1u);
        return project.graph.node(project.selectedNodeUIDs.front())->note.str();
    };

    // The root and its child pasted, undone, done again and the copy duplicated: the note shown stays as it is.
    for (const QString& command : {QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("&Undo"),
                                   QStringLiteral("&Redo"), QStringLiteral("D&uplicate")}) {
        opened.triggerMenuItem(command);
        opened.settle();
        EXPECT_EQ(selectedNote(), note) << command.toStdString();
        EXPECT_EQ(layouts, 0) << command.toStdString();
    }
    EXPECT_EQ(opened.document->project().graph.count(), 6u);
    EXPECT_TRUE(pane->noteView()->isReadOnly());

    // Another note is laid out.
    const Graph& graph = opened.document->project().graph;
    opened.document->projectForLoading().setSelectedNodes({*graph.node(graph.node(uid)->childrenUIDs.front())});
    opened.document->notifyEventListeners([](VQDocumentEventListener& l) { l.documentDidChangeSelection(); });
    opened.settle();
    EXPECT_GT(layouts, 0);
    EXPECT_TRUE(pane->noteView()->toPlainText().isEmpty());
}

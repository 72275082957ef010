#pragma once

// The node content inspector under test: its window, the open panel's answer, a picture reader standing in for
// the real one, and the pictures a saved map holds.

#include "inspector/NodeContentInspector.h"

#include <QDir>
#include <QImage>
#include <QAbstractButton>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QLocale>
#include <QMessageBox>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include "kit/EditingTextView.h"
#include "kit/ImageWell.h"
#include "kit/OpenPanel.h"
#include "kit/ProgressWindow.h"
#include "kit/WindowAppearance.h"
#include "platform/Log.h"
#include "platform/LongWork.h"
#include "platform/PictureFile.h"
#include "platform/PictureReading.h"
#include "support/PicturesRead.h"
#include "InspectorTestSupport.h"
#include "PictureFiles.h"
#include "UiTestSupport.h"

namespace velquine::test {

class NodeContentInspectorTest : public test::InspectorWindowTest {
protected:
    void SetUp() override
    {
        InspectorWindowTest::SetUp();
        host(pane);
        select({root});
    }
    void typeInto(QWidget* view, const QString& text)
    {
        view->setFocus(Qt::MouseFocusReason);
        if (auto* textView = qobject_cast<EditingTextView*>(view))
            textView->moveCursor(QTextCursor::End);
        QTest::keyClicks(view, text);
        settle();
    }
    void leave()
    {
        canvas->setFocus(Qt::MouseFocusReason);
        settle();
    }

    NodeContentInspector* pane = new NodeContentInspector(&window); // owned by the window, hosted or not
};

struct OpenPanelAnswer {
    explicit OpenPanelAnswer(std::optional<QString> path)
        : previous(OpenPanel::setHandler([path](QWidget*, const QString&, const QString&, const QString&) { return path; }))
    {
    }
    ~OpenPanelAnswer() { OpenPanel::setHandler(previous); }
    OpenPanel::Handler previous;
};

// Pictures are read by the stand-in reader while it lives.
struct ReaderStandIn {
    explicit ReaderStandIn(const QString& path) { PictureReading::setReaderPath(path.toStdString()); }
    ~ReaderStandIn() { PictureReading::setReaderPath({}); }
};

// The bytes the map, saved now, keeps of the picture of the node titled so; nothing when it has no picture.
inline std::optional<QByteArray> savedPicture(VQDocument& document, const QString& path, const std::string& title)
{
    const std::string type(VQDocument::documentType);
    std::optional<std::string> error;
    EXPECT_TRUE(document.writeToURL(path.toStdString(), type, &error)) << error.value_or("");
    VQDocument saved;
    EXPECT_TRUE(saved.readFromURL(path.toStdString(), type, &error)) << error.value_or("");
    EXPECT_TRUE(velquine::testing::picturesRead(saved));
    for (const Node& node : saved.project().graph.storedNodes()) {
        if (node.title != title)
            continue;
        EXPECT_FALSE(node.image()) << "a picture the reader cannot read is not shown";
        if (const Bytes* bytes = node.keptPictureBytes())
            return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
        return std::nullopt;
    }
    ADD_FAILURE() << "no node " << title << " in the saved map";
    return std::nullopt;
}

} // namespace velquine::test

// The node content inspector's picture: set from a file, a paste or a drop, read apart from the editor, told
// in the well when it is not shown, and removed.

#include "NodeContentInspectorFixture.h"

#include "platform/FileKind.h"

using namespace velquine;
using namespace velquine::test;

TEST_F(NodeContentInspectorTest, AnImageIsSetFromAFileAndAnUnreadableFileChangesNothing)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    QImage bitmap(300, 200, QImage::Format_ARGB32);
    bitmap.fill(QColor(30, 140, 200));
    ASSERT_TRUE(bitmap.save(picture));
    const Size before = stored(root).size;
    EXPECT_FALSE(pane->imageClearButton()->isEnabled()); // no image to remove
    {
        OpenPanelAnswer answer(picture);
        QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
    }
    settle();
    ASSERT_TRUE(stored(root).image());
    const Size imageSize = stored(root).image()->size();
    EXPECT_DOUBLE_EQ(imageSize.width / imageSize.height, 1.5);
    EXPECT_EQ(pane->imageWell()->image(), stored(root).image());
    EXPECT_TRUE(pane->imageClearButton()->isEnabled());
    EXPECT_EQ(undoName(), "Set Image");
    EXPECT_GT(stored(root).size.height, before.height);
    test::saveScreenshot(&window, QStringLiteral("node-content-inspector-image"));

    const QString junk = folder.filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    doc->undoManager()->removeAllActions();
    {
        OpenPanelAnswer answer(junk);
        QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
    }
    settle();
    EXPECT_EQ(stored(root).image(), pane->imageWell()->image());
    EXPECT_EQ(stored(root).image()->size(), imageSize);
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(window.findChild<QMessageBox*>(QStringLiteral("imageTooLargeMessage")));
    // Its refusal is told, with the reason.
    auto* refused = window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), QStringLiteral("The image “junk.png” cannot be used."));
    EXPECT_EQ(refused->informativeText(), QStringLiteral("It is not a picture Velquine can read."));
    refused->close();

    // A picture of 50,000 × 50,000 pixels is beyond what the reader takes: the user hears so, and how large.
    const QString huge = folder.filePath(QStringLiteral("huge.png"));
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(test::pngOfSize(50000, 50000));
    hugeFile.close();
    {
        OpenPanelAnswer answer(huge);
        QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
    }
    settle();
    auto* tooLarge = window.findChild<QMessageBox*>(QStringLiteral("imageTooLargeMessage"));
    ASSERT_TRUE(tooLarge);
    EXPECT_TRUE(tooLarge->isVisible());
    EXPECT_EQ(tooLarge->text(), QStringLiteral("The image “huge.png” is too large to be used."));
    EXPECT_TRUE(tooLarge->informativeText().startsWith(
        QStringLiteral("It has %1 × %1 pixels;").arg(QLocale().toString(50000))))
        << tooLarge->informativeText().toStdString();
    test::saveScreenshot(tooLarge, QStringLiteral("node-content-inspector-image-too-large"));
    tooLarge->close();
    EXPECT_EQ(stored(root).image()->size(), imageSize);

    const Size withImage = stored(root).size;
    QTest::mouseClick(pane->imageClearButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(stored(root).image());
    EXPECT_EQ(stored(root).size, withImage);
    EXPECT_EQ(undoName(), "Clear Image");
    EXPECT_FALSE(pane->imageWell()->image());
    EXPECT_FALSE(pane->imageClearButton()->isEnabled());
}

// A chosen picture is decoded while the window's loop goes on (its timers run during the choice), and one
// whose SVG entities would expand to 60 million characters is refused with the reason.
TEST_F(NodeContentInspectorTest, AChosenPictureIsDecodedOffTheWindowsThreadAndACostlyOneIsRefused)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.png"));
    QImage bitmap(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, qRgb(x * 7, y * 13, (x ^ y) & 0xff));
    ASSERT_TRUE(bitmap.save(photo));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    int ticksWhileChoosing = 0;
    {
        OpenPanelAnswer answer(photo);
        const int before = ticks;
        QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
        ticksWhileChoosing = ticks - before;
    }
    timer.stop();
    settle();
    EXPECT_GT(ticksWhileChoosing, 0);
    ASSERT_TRUE(stored(root).image());
    EXPECT_EQ(undoName(), "Set Image");

    const QString bomb = folder.filePath(QStringLiteral("bomb.svg"));
    QByteArray svg = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY e \"" + QByteArray(4000, 'a')
        + "\">]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\"><text>";
    for (int i = 0; i < 15000; ++i)
        svg += "&e;";
    QFile file(bomb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg + "</text></svg>");
    file.close();
    const Size imageSize = stored(root).image()->size();
    {
        OpenPanelAnswer answer(bomb);
        QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
    }
    settle();
    auto* refused = window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), QStringLiteral("The image “bomb.svg” cannot be used."));
    EXPECT_TRUE(refused->informativeText().contains(QStringLiteral("with its entities expanded, runs to 60,0")))
        << refused->informativeText().toStdString();
    test::saveScreenshot(refused, QStringLiteral("node-content-inspector-image-refused"));
    refused->close();
    EXPECT_EQ(stored(root).image()->size(), imageSize);
}

TEST_F(NodeContentInspectorTest, ImageWellFitsSmallImagesUntilAFileIsChosenThenFillsWithThem)
{
    QTemporaryDir folder;
    // The extent of the image's colour in the well, in pixels of the well's grab.
    auto shownSize = [this](QColor colour) {
        const QImage shot = pane->imageWell()->grab().toImage();
        QRect extent;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == colour)
                    extent |= QRect(x, y, 1, 1);
        return extent.size() / shot.devicePixelRatio();
    };
    const QColor small(200, 40, 90);
    const QString path = folder.filePath(QStringLiteral("small.png"));
    QImage bitmap(40, 30, QImage::Format_RGB32);
    bitmap.fill(small);
    ASSERT_TRUE(bitmap.save(path));
    // Set by code, a small image is shown at its own size (the file says 96 dots per inch: 30 by 22.5 points).
    const auto fromFile = ImageWell::imageFromFile(path);
    ASSERT_TRUE(fromFile);
    pane->imageWell()->setImage(fromFile);
    EXPECT_NEAR(shownSize(small).width(), 30, 1);
    {
        OpenPanelAnswer answer(path);
        QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
    }
    settle();
    ASSERT_TRUE(stored(root).image());
    EXPECT_DOUBLE_EQ(stored(root).image()->size().width, 30);
    // Chosen from a file, it fills the well keeping its proportions.
    const QSize shown = shownSize(small);
    EXPECT_GT(shown.width(), 60);
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.05);
    test::saveScreenshot(&window, QStringLiteral("node-content-inspector-small-image"));

    const QColor large(20, 160, 90);
    QImage wide(900, 300, QImage::Format_RGB32);
    wide.fill(large);
    pane->imageWell()->setImage(Image(wide));
    const QSize fitted = shownSize(large);
    EXPECT_LT(fitted.width(), pane->imageWell()->width());
    EXPECT_NEAR(double(fitted.width()) / fitted.height(), 3.0, 0.1);
}

// Ctrl+V in the image well reads the pasted picture through the wait of every other way in: the window's loop
// goes on, the wait's window offers Cancel, and a cancel ends it at once, however slow the reader (here one that
// never answers), leaving the well as it was.
TEST_F(NodeContentInspectorTest, APasteInTheImageWellIsReadThroughTheWaitAndCancelEndsIt)
{
    QTemporaryDir folder;
    const QString reader = folder.filePath(QStringLiteral("reader"));
    test::writeReader(reader, QStringLiteral("exec sleep 60"));
    PictureReading::setReaderPath(reader.toStdString());
    ProgressWindow::install();
    auto* offered = new QMimeData;
    offered->setData(QStringLiteral("image/png"), test::pngOfSize(40, 30));
    QApplication::clipboard()->setMimeData(offered);

    bool cancelOffered = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (QWidget* progress = ProgressWindow::shownWindow())
            if (auto* button = progress->findChild<QAbstractButton*>(QStringLiteral("ProgressCancel"))) {
                cancelOffered = true;
                button->click();
            }
    });
    cancel.start(50);
    pane->imageWell()->setFocus(Qt::MouseFocusReason);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(pane->imageWell(), Qt::Key_V, Qt::ControlModifier);
    PictureReading::setReaderPath({});
    EXPECT_TRUE(cancelOffered);
    EXPECT_LT(clock.elapsed(), 10000) << "ended by the cancel, not by the reader's time";
    EXPECT_FALSE(pane->imageWell()->image());
    EXPECT_FALSE(stored(root).image());
    EXPECT_FALSE(window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage"))) << "a cancel tells nothing";
}

// A map whose picture the reader cannot read (bytes that are no picture), as its file has it: the node keeps the
// picture and the well says it is not shown. Remove takes it away as one step, out of the saved map too; Undo
// brings it back, kept and still not shown, and saved again. Delete in the well removes it as well.
TEST_F(NodeContentInspectorTest, APictureNotShownIsToldInTheWellAndRemoveTakesItAwayAsOneUndoableStep)
{
    QTemporaryDir folder;
    const QString map = folder.filePath(QStringLiteral("Unreadable.radovudo"));
    const QString saved = folder.filePath(QStringLiteral("Saved.radovudo"));
    const QByteArray junk("These bytes are no picture at all.");
    test::writeMapOfPictures(map, {junk});
    std::optional<std::string> error;
    ASSERT_TRUE(doc->revertToContentsOfURL(map.toStdString(), std::string(VQDocument::documentType), &error))
        << error.value_or("");
    ASSERT_TRUE(velquine::testing::picturesRead(*doc));
    const std::vector<Node> nodes = doc->project().graph.allNodes();
    const auto holder = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.title == "Picture 1"; });
    ASSERT_NE(holder, nodes.end());
    ASSERT_TRUE(holder->picture());
    ASSERT_EQ(holder->picture()->state(), NodePicture::State::notShown);
    ASSERT_EQ(savedPicture(*doc, saved, "Picture 1"), junk);
    doc->undoManager()->removeAllActions();
    select({*holder});
    ImageWell* well = pane->imageWell();
    const auto unshownTold = [&] {
        EXPECT_FALSE(well->image());
        EXPECT_EQ(well->notShownText(), QStringLiteral("The picture is not shown.\nIt is kept in the map."));
        EXPECT_TRUE(pane->imageClearButton()->isEnabled());
        EXPECT_EQ(stored(*holder).picture()->state(), NodePicture::State::notShown);
        EXPECT_EQ(savedPicture(*doc, saved, "Picture 1"), junk);
    };
    unshownTold();
    const QImage told = well->grab().toImage();
    test::saveScreenshot(&window, QStringLiteral("node-content-inspector-picture-not-shown"));

    QTest::mouseClick(pane->imageClearButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(stored(*holder).picture());
    EXPECT_EQ(undoName(), "Clear Image");
    EXPECT_TRUE(well->notShownText().isEmpty());
    EXPECT_FALSE(pane->imageClearButton()->isEnabled());
    const QImage empty = well->grab().toImage();
    EXPECT_NE(empty, told) << "the well drew its text";
    EXPECT_EQ(savedPicture(*doc, saved, "Picture 1"), std::nullopt);

    doc->undoManager()->undo();
    settle();
    EXPECT_FALSE(doc->undoManager()->canUndo()) << "one step";
    unshownTold();
    EXPECT_EQ(well->grab().toImage(), told);

    well->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(well, Qt::Key_Delete);
    settle();
    EXPECT_FALSE(stored(*holder).picture());
    EXPECT_TRUE(well->notShownText().isEmpty());
    doc->undoManager()->undo();
    settle();
    unshownTold();

    setWindowAppearance(&window, UserInterfaceStyle::dark);
    settle();
    test::saveScreenshot(&window, QStringLiteral("node-content-inspector-picture-not-shown-dark"));
}

// A picture still being read says so in the well, and Remove takes it away at once: its answer, come later, does
// not bring it back; Undo does, and it is then what its reading came to (here a reader that crashes: not shown).
TEST_F(NodeContentInspectorTest, APictureBeingReadIsToldInTheWellAndRemovedForGoodByRemove)
{
    QTemporaryDir folder;
    const QString map = folder.filePath(QStringLiteral("Waiting.radovudo"));
    test::writeMapOfPictures(map, {test::pngOfSize(8, 8)});
    const QString reader = folder.filePath(QStringLiteral("reader")), go = folder.filePath(QStringLiteral("go"));
    test::writeReader(reader, QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; head -c 100 >/dev/null; "
                                             "kill -SEGV $$").arg(go));
    const ReaderStandIn standIn(reader);
    std::optional<std::string> error;
    ASSERT_TRUE(doc->revertToContentsOfURL(map.toStdString(), std::string(VQDocument::documentType), &error))
        << error.value_or("");
    const std::vector<Node> nodes = doc->project().graph.allNodes();
    const auto holder = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.title == "Picture 1"; });
    ASSERT_NE(holder, nodes.end());
    doc->undoManager()->removeAllActions();
    select({*holder});
    EXPECT_TRUE(doc->pictures().isReadingPictures());
    EXPECT_EQ(pane->imageWell()->notShownText(), QStringLiteral("Reading the picture…"));
    ASSERT_TRUE(pane->imageClearButton()->isEnabled());
    QTest::mouseClick(pane->imageClearButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(stored(*holder).picture());
    EXPECT_TRUE(pane->imageWell()->notShownText().isEmpty());

    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(velquine::testing::picturesRead(*doc));
    EXPECT_FALSE(stored(*holder).picture()) << "the answer came to a node without the picture";
    EXPECT_FALSE(pane->imageClearButton()->isEnabled());
    doc->undoManager()->undo();
    settle();
    ASSERT_TRUE(stored(*holder).picture());
    EXPECT_EQ(stored(*holder).picture()->state(), NodePicture::State::notShown);
    EXPECT_TRUE(pane->imageWell()->notShownText().startsWith(QStringLiteral("The picture is not shown.")));
    EXPECT_TRUE(pane->imageClearButton()->isEnabled());
}

// A pipe named like a picture, a device and a file of 20 GB, dropped on the image well or chosen through Choose…:
// each is refused with the reason at once, nothing of them read.
TEST_F(NodeContentInspectorTest, AFileThatIsNoRegularFileOrTooLargeIsRefusedAtOnceDroppedOrChosen)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("fifo.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = folder.filePath(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(20) << 30)); // holes: nothing written
    }
    const auto refusedWith = [&](const QString& name, const std::string& reason) {
        auto* refused = window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage"));
        ASSERT_TRUE(refused) << name.toStdString();
        EXPECT_EQ(refused->text(), QStringLiteral("The image “%1” cannot be used.").arg(name));
        EXPECT_EQ(refused->informativeText(), QString::fromStdString(reason));
        delete refused;
    };
    const std::string tooLarge = PictureFile::tooLarge(PictureFile::largest);
    for (const auto& [path, reason] : {std::pair(fifo, notAFileReason(FileKind::pipe)),
                                       std::pair(QStringLiteral("/dev/zero"), notAFileReason(FileKind::device)),
                                       std::pair(huge, tooLarge)}) {
        QMimeData dropped;
        dropped.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(path).toEncoded() + "\r\n");
        QElapsedTimer took;
        took.start();
        QDragEnterEvent entered(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, {});
        QApplication::sendEvent(pane->imageWell(), &entered);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, {});
        QApplication::sendEvent(pane->imageWell(), &drop);
        EXPECT_LT(took.elapsed(), 2000) << path.toStdString();
        if (path == fifo)
            test::saveScreenshot(window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage")),
                                 QStringLiteral("image-well-pipe-refused"));
        refusedWith(QFileInfo(path).fileName(), reason);

        took.restart();
        {
            OpenPanelAnswer answer(path);
            QTest::mouseClick(pane->imageBrowseButton(), Qt::LeftButton);
        }
        EXPECT_LT(took.elapsed(), 2000) << path.toStdString();
        settle();
        refusedWith(QFileInfo(path).fileName(), reason);
    }
    EXPECT_FALSE(stored(root).image());
    EXPECT_FALSE(pane->imageWell()->image());
}

// Quit and Close typed in the window while a pasted picture is read, before the progress window shows and once
// it has, are not lost: the reading stops, and the program's Quit runs, or the window's Close, once the wait is
// over.
TEST_F(NodeContentInspectorTest, QuitOrCloseTypedWhileAPastedPictureIsReadStopsTheReadingAndActs)
{
    QTemporaryDir folder;
    const QString reader = folder.filePath(QStringLiteral("reader"));
    test::writeReader(reader, QStringLiteral("exec sleep 60"));
    PictureReading::setReaderPath(reader.toStdString());
    ProgressWindow::install();
    int quits = 0;
    const std::function<void()> previousQuit = LongWork::quitCommand();
    LongWork::setQuitCommand([&quits] { ++quits; });
    int closes = 0;
    auto* close = new QAction(&window);
    close->setShortcut(QKeySequence::Close);
    QObject::connect(close, &QAction::triggered, [&closes] { ++closes; });
    window.addAction(close);

    for (const bool shown : {false, true}) {
        for (const QKeySequence::StandardKey key : {QKeySequence::Quit, QKeySequence::Close}) {
            auto* offered = new QMimeData;
            offered->setData(QStringLiteral("image/png"), test::pngOfSize(40, 30));
            QApplication::clipboard()->setMimeData(offered);
            pane->imageWell()->setFocus(Qt::MouseFocusReason);
            const QKeyCombination typed = QKeySequence(key)[0];
            QTimer typing;
            QObject::connect(&typing, &QTimer::timeout, pane->imageWell(), [&] {
                if (shown && !ProgressWindow::shownWindow())
                    return;
                typing.stop();
                QTest::keyClick(pane->imageWell(), typed.key(), typed.keyboardModifiers());
            });
            typing.start(100);
            QElapsedTimer took;
            took.start();
            QTest::keyClick(pane->imageWell(), Qt::Key_V, Qt::ControlModifier);
            EXPECT_LT(took.elapsed(), 10000) << "ended by the key, not by the reader's time";
            settle();
            EXPECT_FALSE(pane->imageWell()->image());
        }
    }
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(closes, 2);
    LongWork::setQuitCommand(previousQuit);
    PictureReading::setReaderPath({});
    delete close;
    EXPECT_FALSE(stored(root).image());
    EXPECT_FALSE(window.findChild<QMessageBox*>(QStringLiteral("imageRefusedMessage")));
}

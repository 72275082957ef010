#pragma once

// Text from outside that holds markup, and checks that a window shows it as it is: every label showing it plain,
// no picture in any text document under the window, and the picture file it names never opened.

#include "support/Patience.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTextDocument>
#include <QTest>
#include <QTextFormat>
#include <QTimer>
#include <QToolTip>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace velquine::test {

// A picture written at the path (a real PNG) and texts naming it: carried in a data: URL, named by its path,
// bold, and a link to it.
inline QStringList markupNaming(const QString& picture)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") && image.save(picture, "PNG"));
    return {QStringLiteral("<img src=\"data:;base64,%1\"> B").arg(QString::fromLatin1(png.toBase64())),
            QStringLiteral("<img src=\"%1\"><b>B</b>").arg(picture),
            QStringLiteral("<a href=\"file://%1\">link</a> <b>bold</b>").arg(picture)};
}

// Counts the times a file is opened from its making on.
class FileOpens {
public:
    explicit FileOpens(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(fd_, path.toLocal8Bit().constData(), IN_OPEN), 0) << path.toStdString();
    }
    ~FileOpens() { ::close(fd_); }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;
    int count()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(fd_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got; ++opens_)
                at += ssize_t(sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(events + at)->len);
        return opens_;
    }

private:
    int fd_;
    int opens_ = 0;
};

// A named pipe that nobody writes to, made at the path while alive: it stands for a device whose reading never
// ends (/dev/zero), and whoever opens it to read waits. A watcher counts each such opening and lets the reader go
// on at once (it reads nothing), so a test of a reader that should never come fails rather than waits.
class PipeOpens {
public:
    explicit PipeOpens(const QString& path) : path_(path.toStdString())
    {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
        watcher_ = std::thread([this] {
            while (!stop_) {
                // Opening to write without waiting works only while a reader has it open.
                if (const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                    ++opens_;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the watcher's pace, not a wait
            }
        });
    }
    ~PipeOpens()
    {
        stop_ = true;
        watcher_.join();
        ::unlink(path_.c_str());
    }
    PipeOpens(const PipeOpens&) = delete;
    PipeOpens& operator=(const PipeOpens&) = delete;
    int count() const { return opens_; }

private:
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<int> opens_{0};
    std::thread watcher_;
};

// A name that, read as markup, shows the picture at the path: its slashes written %2F, which the file system
// takes as characters and a picture's address as slashes.
inline QString namingPicture(const QString& path, const QString& rest)
{
    return QStringLiteral("<img src=%1 width=50> %2").arg(QString(path).replace(u'/', QStringLiteral("%2F")), rest);
}

// Answers the next message box to come up with the button, once it is on the screen and the check has seen it.
// The box is answered whatever the check finds, so a failure ends the test rather than leaving it waiting.
class NextBox {
public:
    NextBox(QMessageBox::StandardButton answer, std::function<void(QMessageBox*)> check)
    {
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, [this, answer, check] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll_.stop();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box, waitPatience));
            check(box);
            seen_ = true;
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->done(0);
        });
        poll_.start();
    }
    bool seen() const { return seen_; }

private:
    QTimer poll_;
    bool seen_ = false;
};

// Whether the window shows the text as it is in at least one label, every such label plain text, and no text
// document under it holds a picture.
inline ::testing::AssertionResult showsAsItIs(const QWidget* window, const QString& text)
{
    int shown = 0;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->text().contains(text)) {
            if (label->textFormat() != Qt::PlainText)
                return ::testing::AssertionFailure() << label->objectName().toStdString() << " reads markup";
            ++shown;
        }
    for (const QTextDocument* document : window->findChildren<QTextDocument*>())
        for (const QTextFormat& format : document->allFormats())
            if (format.isImageFormat())
                return ::testing::AssertionFailure() << "a picture in " << document->toPlainText().toStdString();
    if (!shown)
        return ::testing::AssertionFailure() << "no label shows " << text.toStdString();
    return ::testing::AssertionSuccess();
}

// Whether every label of the window shows its text as it is, and no text document under it holds a picture.
inline ::testing::AssertionResult everyLabelPlain(const QWidget* window)
{
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    if (labels.isEmpty())
        return ::testing::AssertionFailure() << "no label";
    for (const QLabel* label : labels)
        if (label->textFormat() != Qt::PlainText)
            return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" may be read as markup";
    for (const QTextDocument* document : window->findChildren<QTextDocument*>())
        for (const QTextFormat& format : document->allFormats())
            if (format.isImageFormat())
                return ::testing::AssertionFailure() << "a picture in " << document->toPlainText().toStdString();
    return ::testing::AssertionSuccess();
}

// The text a tool tip shows on the screen: the tip shown, its label read as it reads its text.
inline QString toolTipShown(const QString& toolTip)
{
    QToolTip::showText(QPoint(40, 40), toolTip);
    QString shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->objectName() == QLatin1String("qtooltip_label")) {
            const bool markup = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            QTextDocument document;
            document.setHtml(label->text());
            shown = markup ? document.toPlainText() : label->text();
        }
    QToolTip::hideText();
    return shown;
}

} // namespace velquine::test

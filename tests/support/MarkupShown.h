#pragma once

// Text from outside that holds markup, and checks that a window shows it as it is: every label showing it plain,
// no picture in any text document under the window, and the picture file it names never opened.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QTextFormat>

#include <sys/inotify.h>
#include <unistd.h>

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

// The text a tool tip shows, read as Qt reads it.
inline QString toolTipShown(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace velquine::test

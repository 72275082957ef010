/*
 * A framed widget that holds one optional Image and paints it centred, scaled down to fit, or also
 * up once scalesUp_ is set. Drops, Paste and Delete or Backspace change it through takePicture and
 * userSetImage, which emit imageWellAction; setImage from code emits nothing. The static decoders
 * try the program's own pixels first, then picture bytes the data offers, then its local file
 * URLs, and read these under one wait that can be cancelled. notShownText_ is painted only while
 * no image is held, and each setImage clears it.
 */
#include "kit/ImageWell.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include "kit/Alert.h"
#include "kit/ClickFocus.h"
#include "platform/LocalFileURL.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/PictureReading.h"

namespace velquine {

ImageWell::ImageWell(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAcceptDrops(true);
    // Strong focus lets Tab reach the well as well as clicks, so Delete and Paste come to
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // A click readies it for a pasted picture or Delete, as a click into a text field readies that for typing.
    ClickFocus::takeKeyboardOnClick(this);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumHeight(96);
}

void ImageWell::setImage(const std::optional<Image>& image)
{
    // A null image is stored as nothing, so image_ when set always holds a picture with pixels;
    // holdsPicture and paintEvent rely on this.
    image_ = image && !image->isNull() ? image : std::nullopt;
    notShownText_.clear();
    update();
}

void ImageWell::setNotShownText(const QString& text)
{
    // Ignored while an image is shown, since paintEvent draws the text only without one; the same
    // text again skips the repaint.
    if (image_ || notShownText_ == text)
        return;
    notShownText_ = text;
    update();
}

Image::Decoding ImageWell::decodeFile(const QString& path)
{
    return decodeFiles({path.toStdString()},
                       QObject::tr("Reading “%1”").arg(QFileInfo(path).fileName()).toStdString());
}

Image::Decoding ImageWell::decodeFiles(const std::vector<std::string>& files, const std::string& what)
{
    // The first picture read, else the first file's answer; one wait for them all.
    PictureRead first;
    std::optional<PictureRead> picture;
    // The callback returns false once a read gives an image, keeping it, and true to go on; a read
    // without an image is kept only if none was answered before.
    const bool whole = PictureReading::readFilesWaiting(files, what, [&](std::size_t, PictureRead read, const Bytes&) {
        if (read.image) {
            picture = std::move(read);
            return false;
        }
        if (!first.answered)
            first = std::move(read);
        return true;
    });
    // A cancelled wait gives a default Decoding, not answered, so callers show no refusal.
    if (!whole)
        return {}; // cancelled
    return Image::decodingOf(picture ? std::move(*picture) : std::move(first));
}

std::optional<Image> ImageWell::imageFromFile(const QString& path)
{
    return decodeFile(path).image;
}

qint64 ImageWell::readablePixels()
{
    return qint64(Image::readablePixels());
}

Image::Decoding ImageWell::decodeMimeData(const QMimeData* data, const std::string& what)
{
    if (!data)
        return {};
    // The program's own pixels need no reading, so they are answered at once without a wait.
    if (const QImage pixels = Pasteboard::ownPixels(*data); !pixels.isNull()) {
        Image::Decoding own;
        own.image = Image(pixels);
        own.answered = true;
        return own;
    }
    // Taken from the data before the wait, in which a clipboard's data may be replaced.
    std::string tooLarge;
    if (std::optional<Bytes> picture = Pasteboard::offeredPicture(*data, &tooLarge))
        return Image::decodingOf(
            PictureReading::readWaiting({std::make_shared<const Bytes>(std::move(*picture))}, what).front());
    // Set when a picture was offered but was too large to take: the refusal is answered without
    // reading anything.
    if (!tooLarge.empty()) {
        PictureRead refused;
        refused.answered = true;
        refused.refusal = tooLarge;
        return Image::decodingOf(std::move(refused));
    }
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(localFilePath(url));
    // Only local file URLs are read; with none the Decoding is left unanswered.
    return paths.empty() ? Image::Decoding() : decodeFiles(paths, what);
}

void ImageWell::showRefused(QWidget* window, const QString& name, const QString& reason)
{
    VQ_LOG("showRefused", (name.isEmpty() ? std::string("a picture") : "the picture " + name.toStdString())
                              + " cannot be used: " + reason.toStdString());
    Report{.objectName = QStringLiteral("imageRefusedMessage"),
           .messageText = name.isEmpty() ? tr("The picture cannot be used.")
                                         : tr("The image “%1” cannot be used.").arg(name),
           .informativeText = reason}
        .showOver(window);
}

bool ImageWell::takePicture(const QMimeData* data, const std::string& what)
{
    // The well may go while the user waits.
    const QPointer<ImageWell> self(this);
    // The URLs are copied before the wait, in which a clipboard's data may be replaced; the
    // refusal's file name comes from this copy.
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    Image::Decoding decoded = decodeMimeData(data, what);
    // If the well was deleted during the wait, only the result is returned, with no member
    // touched.
    if (!self)
        return decoded.image.has_value();
    if (decoded.image) {
        userSetImage(std::move(decoded.image));
        return true;
    }
    // An empty reason (nothing carried, or cancelled) shows no report.
    if (const std::string reason = decoded.reasonNotShown(); !reason.empty()) {
        const QString name = urls.isEmpty() || !urls.front().isLocalFile() ? QString() : urls.front().fileName();
        showRefused(window(), name, QString::fromStdString(reason));
    }
    return false;
}

void ImageWell::userSetImage(std::optional<Image> image)
{
    setImage(image);
    emit imageWellAction();
}

void ImageWell::setScalesUp(bool scalesUp)
{
    if (scalesUp_ == scalesUp)
        return;
    scalesUp_ = scalesUp;
    update();
}

void ImageWell::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!image_) {
        paintNotShownText();
        return;
    }
    // Example: a contents rect of 208×128 gives a box of 200×120; a 100×50 image is drawn at
    // 100×50, centred, unless scalesUp_, when it becomes 200×100 to keep its proportions.
    const QRectF box = contentsRect().adjusted(4, 4, -4, -4);
    QSizeF size(image_->size().width, image_->size().height);
    if (scalesUp_ || size.width() > box.width() || size.height() > box.height())
        size.scale(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(box.center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawImage(target, image_->bitmap());
}

void ImageWell::paintNotShownText()
{
    if (notShownText_.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText));
    painter.drawText(contentsRect().adjusted(10, 8, -10, -8), Qt::AlignCenter | Qt::TextWordWrap, notShownText_);
}

void ImageWell::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URLs are accepted here; whether they are pictures is known only once the drop is read.
    if (Pasteboard::offersPicture(*event->mimeData()) || event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ImageWell::dropEvent(QDropEvent* event)
{
    // The drop is accepted only when a picture was taken, so a refused one is not reported as
    // done.
    if (takePicture(event->mimeData(), "Reading the dropped picture\u2026"))
        event->acceptProposedAction();
}

void ImageWell::keyPressEvent(QKeyEvent* event)
{
    // Without a picture, Delete and Backspace go on to QFrame like any other key.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && holdsPicture()) {
        userSetImage(std::nullopt);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        takePicture(QApplication::clipboard()->mimeData(), "Reading the pasted picture\u2026");
        return;
    }
    QFrame::keyPressEvent(event);
}

void ImageWell::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void ImageWell::changeEvent(QEvent* event)
{
    // A disabled well refuses drops as well as clicks and keys.
    if (event->type() == QEvent::EnabledChange)
        setAcceptDrops(isEnabled());
    QFrame::changeEvent(event);
}

} // namespace velquine

#pragma once

// An image well: shows one image scaled down to fit (or, once setScalesUp(true), scaled up or down to fill
// the well keeping its proportions), and lets the user change it by dropping an
// image or an image file on it, pasting one, or pressing Delete or Backspace to remove it. Each change the
// user makes is reported by imageWellAction(); images set by code are not. What cannot be read as an image
// leaves the well as it was, and the user is told why. A well may hold a picture it cannot show: it then says
// so in a short text instead of being empty, and Delete or Backspace remove that picture too.

#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QStringList>

#include "platform/Image.h"

class QMimeData;

namespace velquine {

class ImageWell : public QFrame {
    Q_OBJECT
public:
    explicit ImageWell(QWidget* parent = nullptr);

    const std::optional<Image>& image() const { return image_; }
    // Also ends any text of a picture not shown.
    void setImage(const std::optional<Image>& image);
    // The text the well shows while it holds a picture it cannot show (set after setImage, with no image);
    // empty for none.
    const QString& notShownText() const { return notShownText_; }
    void setNotShownText(const QString& text);

    // The picture the data carries (the best picture format offered, Pasteboard::offeredPicture, else the first
    // local file that reads as one), read by the picture reader while the user waits (LongWork, with a way to
    // cancel and to quit). Not answered when the data carries none, or the wait was cancelled.
    static Image::Decoding decodeMimeData(const QMimeData* data, const std::string& what);
    // The image in the file, or nothing when it cannot be read as one (Image::decode: a picture that would cost
    // more than the bounds allow comes with the reason). The file is read and decoded on a worker while the
    // windows repaint and the user waits, as above.
    static Image::Decoding decodeFile(const QString& path);
    // The first picture among the files (else why the first gives none), the files read in one wait titled what
    // that one cancel ends (PictureReading::readFilesWaiting). Not answered when cancelled.
    static Image::Decoding decodeFiles(const std::vector<std::string>& paths, const std::string& what);
    // decodeFile's image.
    static std::optional<Image> imageFromFile(const QString& path);
    // Tells over the window that the picture (named: a file's name; else a pasted or dropped one) cannot be used,
    // and why.
    static void showRefused(QWidget* window, const QString& name, const QString& reason);
    // The most pixels an image read from a file may have.
    static qint64 readablePixels();

    // Whether an image smaller than the well is enlarged to fill it (false at first).
    bool scalesUp() const { return scalesUp_; }
    void setScalesUp(bool scalesUp);

    QSize sizeHint() const override { return {200, 128}; }

signals:
    void imageWellAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void userSetImage(std::optional<Image> image);
    // Takes the picture the data carries, or tells why it cannot; true when it carried one.
    bool takePicture(const QMimeData* data, const std::string& what);

    // Whether the well holds a picture: one shown, or one it tells is not shown.
    bool holdsPicture() const { return image_ || !notShownText_.isEmpty(); }
    void paintNotShownText();

    std::optional<Image> image_;
    QString notShownText_;
    bool scalesUp_ = false;
};

} // namespace velquine

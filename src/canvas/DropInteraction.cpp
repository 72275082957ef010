// Dropping onto the canvas: images, image files and text. An item dropped on a node becomes that node's image;
// items dropped on empty canvas become new image nodes at the drop point. Files are read only from local file
// URLs, as every picture file is (PictureFile: regular files within a bound), all those of one drop in one wait
// that one cancel ends; a file that is neither a readable image nor text is passed over with a log line. A
// picture is never decoded here: the picture reader reads its bytes, and the user is told why a file or picture
// refused cannot be used.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/GraphView.h"
#include "canvas/CanvasSync.h"
#include "canvas/DropInteraction.h"
#include "canvas/layers/NodeLayer.h"
#include "layout/TextUtilities.h"
#include "kit/ImageWell.h"
#include "platform/LocalFileURL.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/PictureReading.h"
#include "platform/RunLoop.h"

namespace velquine {

namespace {

// What a dropped item turned into: an image, a text (drawn into an image), or nothing usable.
using DroppedObject = std::variant<std::monostate, Image, std::string>;

constexpr double droppedTextFontSize = 64;
constexpr double nodeImageBox = 1024;
constexpr qint64 maxDroppedTextFileSize = 1024 * 1024;

// What was dropped that cannot be used, and why, for the user: a file's name (empty for a picture dropped as
// data) and the reason.
using Refusals = std::vector<std::pair<QString, std::string>>;

// The picture in the bytes, read by the picture reader while the user waits; why there is none is noted.
std::optional<Image> readPicture(Bytes bytes, const QString& name, Refusals& refusals)
{
    const PictureRead read = PictureReading::readWaiting({std::make_shared<const Bytes>(std::move(bytes))},
                                                         "Reading the dropped picture\u2026").front();
    if (const std::string reason = PictureReading::reasonNotShown(read); !reason.empty())
        refusals.emplace_back(name, reason);
    return read.image;
}

void logSkipped(const QUrl& url, const char* why)
{
    debugLog(__FILE__, "performDragOperation(_:)", __LINE__,
             "skipped dropped item " + url.toDisplayString().toStdString() + ": " + why);
}

// The bytes as text, when they are a short UTF-8 text.
std::optional<std::string> textOf(const Bytes& bytes)
{
    if (bytes.empty() || bytes.size() > std::size_t(maxDroppedTextFileSize)
        || std::find(bytes.begin(), bytes.end(), std::uint8_t(0)) != bytes.end())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError() || text.trimmed().isEmpty())
        return std::nullopt;
    return text.toStdString();
}

// The dropped files, each read as an image, else as UTF-8 text; nothing (logged, and told when the file or the
// picture was refused) for anything else. They are read in one wait that one cancel ends, and then the drop
// brings nothing.
std::vector<DroppedObject> objectsFromURLs(const QList<QUrl>& urls, Refusals& refusals)
{
    std::vector<DroppedObject> objects(std::size_t(urls.size()));
    std::vector<std::string> paths;
    std::vector<std::size_t> places;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!urls[i].isLocalFile()) {
            logSkipped(urls[i], "not a local file");
            continue;
        }
        paths.push_back(localFilePath(urls[i]));
        places.push_back(std::size_t(i));
    }
    // On the wait's worker, each file in its turn.
    std::vector<std::string> reasons(paths.size());
    const bool whole = PictureReading::readFilesWaiting(
        paths, paths.size() > 1 ? "Reading the dropped files\u2026" : "Reading the dropped picture\u2026",
        [&](std::size_t index, PictureRead read, const Bytes& bytes) {
            DroppedObject& object = objects[places[index]];
            if (read.image)
                object = std::move(*read.image);
            else if (std::optional<std::string> text = textOf(bytes))
                object = std::move(*text);
            else
                reasons[index] = PictureReading::reasonNotShown(read);
            return true;
        });
    if (!whole)
        return {};
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const QUrl& url = urls[qsizetype(places[index])];
        if (!std::holds_alternative<std::monostate>(objects[places[index]]))
            continue;
        logSkipped(url, "neither an image nor text");
        if (!reasons[index].empty())
            refusals.emplace_back(url.fileName(), reasons[index]);
    }
    return objects;
}

// The dropped items in the order read; per item the first kind that reads it wins: image, colour (never
// used), text, URL. A picture is read in the one best format the data offers.
std::vector<DroppedObject> readDroppedObjects(const QMimeData& data, Refusals& refusals)
{
    if (const QImage pixels = Pasteboard::ownPixels(data); !pixels.isNull())
        return {Image(pixels)};
    std::string tooLarge;
    if (std::optional<Bytes> picture = Pasteboard::offeredPicture(data, &tooLarge)) {
        if (auto image = readPicture(std::move(*picture), QString(), refusals))
            return {*image};
    } else if (!tooLarge.empty()) {
        refusals.emplace_back(QString(), tooLarge);
    }
    if (data.hasColor())
        return {DroppedObject{}};
    // A file drag usually carries the paths as text as well: the files themselves are what was dropped.
    if (data.hasUrls())
        return objectsFromURLs(data.urls(), refusals);
    if (data.hasText())
        return {data.text().toStdString()};
    return {};
}

// Tells the user, once the drop is over, what it brought that cannot be used.
void tellRefusals(QWidget* window, const Refusals& refusals)
{
    if (refusals.empty())
        return;
    QString name = refusals.front().first;
    QString reason = QString::fromStdString(refusals.front().second);
    if (refusals.size() > 1) {
        name.clear();
        reason.clear();
        for (const auto& [file, why] : refusals)
            reason += (reason.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("\u2022 ")
                + (file.isEmpty() ? QString() : file + QStringLiteral(": ")) + QString::fromStdString(why);
    }
    RunLoop::post([window = QPointer<QWidget>(window), name, reason] {
        if (window)
            ImageWell::showRefused(window, name, reason);
    });
}

std::optional<Image> imageOf(const DroppedObject& object)
{
    std::optional<Image> image;
    if (const Image* dropped = std::get_if<Image>(&object))
        image = *dropped;
    else if (const std::string* text = std::get_if<std::string>(&object))
        // Drawn no larger than a node keeps its image: a long text never takes a bitmap of its full size.
        image = textImage(*text, droppedTextFontSize, nodeImageBox, nodeImageBox);
    if (!image || image->isNull() || (image->size().width == 0 && image->size().height == 0))
        return std::nullopt;
    return image;
}

} // namespace

DropInteraction::DropInteraction(GraphView& view, CanvasSync& sync) : view_(view), sync_(sync) {}

DropInteraction::~DropInteraction() = default;

bool DropInteraction::dropCarriesContent(const QMimeData* data, bool logTypes) const
{
    if (!data)
        return false;
    if (logTypes)
        for (const QString& format : data->formats())
            debugLog(__FILE__, "draggingEntered(_:)", 23, format.toStdString());
    return Pasteboard::offersPicture(*data) || data->hasText() || data->hasUrls();
}

// Entering and every move answer alike: a copy when the drag carries an image, text or URLs.
void DropInteraction::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void DropInteraction::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->type() == QEvent::DragMove)
        highlightDropTargets(view_.layerPointFromWidget(event->position()));
    if (dropCarriesContent(event->mimeData(), true)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropInteraction::dragLeaveEvent(QDragLeaveEvent* event)
{
    clearDropHighlight();
    event->accept();
}

void DropInteraction::highlightDropTargets(Point point)
{
    sync_.settleLayers(Rect(point.x, point.y, 0, 0));
    for (const auto& layer : sync_.nodeLayersAsIs()) {
        const bool hit = layer->frame().contains(point);
        if (!hit && !layer->isFocused() && !layer->isFocusRingShown())
            continue;
        layer->setFocused(hit);
        layer->focusRingLayer().setHidden(!hit);
    }
}

// The rings go back to showing the selection.
void DropInteraction::clearDropHighlight()
{
    for (const auto& layer : sync_.nodeLayersAsIs()) {
        if (!layer->isFocused())
            continue;
        layer->setFocused(false);
        layer->setSelected(layer->isSelected());
    }
}

void DropInteraction::dropEvent(QDropEvent* event)
{
    clearDropHighlight();
    Refusals refusals;
    const std::vector<DroppedObject> objects =
        event->mimeData() ? readDroppedObjects(*event->mimeData(), refusals) : std::vector<DroppedObject>{};
    tellRefusals(view_.window(), refusals);
    if (objects.empty()) {
        event->ignore();
        return;
    }
    const Point point = view_.layerPointFromWidget(event->position());
    const std::vector<NodeLayer*> hits = sync_.settledNodeLayersAt(point);
    // Every item starts from the node as it was when the drop began.
    const std::optional<Node> targetNode = hits.empty() ? std::nullopt : std::optional<Node>(hits.front()->node());
    for (const DroppedObject& object : objects) {
        const std::optional<Image> image = imageOf(object);
        if (!image)
            continue;
        const auto target = view_.delegate();
        if (!target)
            continue;
        if (targetNode) {
            const Size fit = image->aspectFitSize(nodeImageBox, nodeImageBox);
            Node node = *targetNode;
            node.setImage(image->resizedToFit(fit.width, fit.height));
            target->setNodeImage(node);
        } else {
            target->newImageNodes({*image}, point);
        }
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace velquine

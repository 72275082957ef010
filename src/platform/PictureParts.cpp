#include "platform/PictureParts.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include "platform/LongWork.h"
#include "platform/OutOfMemory.h"
#include "platform/RecordedText.h"

namespace velquine {

namespace {

// An empty picture: what it reports of its resolution is every picture's.
const QPicture& emptyPicture()
{
    static const QPicture picture;
    return picture;
}

} // namespace

// Hands every call on to a painter on the picture of the current part, in the order a picture's own engine
// records them, and remembers the state so that the next part starts with it. Qt calls it from its own frames,
// which must see no exception: when memory runs out recording, the part is dropped, nothing more is recorded,
// and ranOut() says so to the code that cuts.
class PictureParts::Engine : public QPaintEngine {
public:
    explicit Engine(std::function<void(QPicture)> finished)
        : QPaintEngine(QPaintEngine::AllFeatures), finished_(std::move(finished)),
          part_(std::make_unique<QPicture>()), recording_(std::make_unique<QPainter>())
    {
    }

    ~Engine() override
    {
        endRecording();
        // Ended twice in vain, the painter's own end would throw from its destructor: it is let go of without it.
        if (recording_->isActive()) {
            (void)recording_.release();
            (void)part_.release();
        }
    }

    bool begin(QPaintDevice*) override
    {
        drawn_ = false;
        state_ = State{};
        startPart();
        return true;
    }

    bool end() override
    {
        finishPart();
        return true;
    }

    void cut()
    {
        if (!isActive() || !drawn_ || state_.clipEnabled || ranOut_)
            return;
        finishPart();
        startPart();
        record([this] {
            recording_->setPen(state_.pen);
            recording_->setBrush(state_.brush);
            recording_->setBrushOrigin(state_.brushOrigin);
            recording_->setFont(state_.font);
            recording_->setBackgroundMode(state_.backgroundMode);
            recording_->setBackground(state_.background);
            recording_->setTransform(state_.transform);
            recording_->setRenderHints(state_.hints);
            recording_->setCompositionMode(state_.composition);
            recording_->setOpacity(state_.opacity);
        });
    }

    bool ranOut() const { return ranOut_; }
    // What is recorded from now on is dropped, the part under way too.
    void discard() { ranOut_ = true; }

    void updateState(const QPaintEngineState& state) override
    {
        record([&] { applyState(state); });
    }

    void drawPath(const QPainterPath& path) override { draw([&] { recording_->drawPath(path); }); }
    void drawRects(const QRect* rects, int count) override { draw([&] { recording_->drawRects(rects, count); }); }
    void drawRects(const QRectF* rects, int count) override { draw([&] { recording_->drawRects(rects, count); }); }
    void drawLines(const QLine* lines, int count) override { draw([&] { recording_->drawLines(lines, count); }); }
    void drawLines(const QLineF* lines, int count) override { draw([&] { recording_->drawLines(lines, count); }); }
    void drawEllipse(const QRectF& r) override { draw([&] { recording_->drawEllipse(r); }); }
    void drawEllipse(const QRect& r) override { draw([&] { recording_->drawEllipse(r); }); }
    void drawPoints(const QPointF* points, int count) override { draw([&] { recording_->drawPoints(points, count); }); }
    void drawPoints(const QPoint* points, int count) override { draw([&] { recording_->drawPoints(points, count); }); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override { polygon(points, count, mode); }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override { polygon(points, count, mode); }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        draw([&] { recording_->drawPixmap(r, pm, sr); });
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pixmap, const QPointF& s) override
    {
        draw([&] { recording_->drawTiledPixmap(r, pixmap, s); });
    }
    void drawImage(const QRectF& r, const QImage& pm, const QRectF& sr, Qt::ImageConversionFlags flags) override
    {
        draw([&] { recording_->drawImage(r, pm, sr, flags); });
    }
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override
    {
        // As text, but for what a picture would not play back where it was drawn.
        draw([&] { recordTextItem(*recording_, p, textItem); });
    }

    // What the renderer asks to decide how to draw: as into a picture.
    Type type() const override { return QPaintEngine::Picture; }

private:
    // Runs a call on the recording painter unless memory has run out; when it runs out now, stops recording.
    template <typename Call>
    void record(const Call& call) noexcept
    {
        if (ranOut_)
            return;
        try {
            call();
        } catch (...) {
            ranOut_ = true;
        }
    }

    template <typename Call>
    void draw(const Call& call) noexcept
    {
        record([&] {
            drawn_ = true;
            call();
        });
    }

    template <typename Point>
    void polygon(const Point* points, int count, PolygonDrawMode mode)
    {
        draw([&] {
            if (mode == PolylineMode)
                recording_->drawPolyline(points, count);
            else
                recording_->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        });
    }

    void applyState(const QPaintEngineState& state)
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            recording_->setPen(state_.pen = state.pen());
        if (flags & DirtyBrush)
            recording_->setBrush(state_.brush = state.brush());
        if (flags & DirtyBrushOrigin)
            recording_->setBrushOrigin(state_.brushOrigin = state.brushOrigin());
        if (flags & DirtyFont)
            recording_->setFont(state_.font = state.font());
        if (flags & DirtyBackground)
            recording_->setBackground(state_.background = state.backgroundBrush());
        if (flags & DirtyBackgroundMode)
            recording_->setBackgroundMode(state_.backgroundMode = state.backgroundMode());
        if (flags & DirtyTransform)
            recording_->setTransform(state_.transform = state.transform());
        if (flags & DirtyClipEnabled)
            recording_->setClipping(state_.clipEnabled = state.isClipEnabled());
        if (flags & DirtyClipRegion) {
            recording_->setClipRegion(state.clipRegion(), state.clipOperation());
            state_.clipEnabled = state.clipOperation() != Qt::NoClip;
        }
        if (flags & DirtyClipPath) {
            recording_->setClipPath(state.clipPath(), state.clipOperation());
            state_.clipEnabled = state.clipOperation() != Qt::NoClip;
        }
        if (flags & DirtyHints)
            recording_->setRenderHints(state_.hints = state.renderHints());
        if (flags & DirtyCompositionMode)
            recording_->setCompositionMode(state_.composition = state.compositionMode());
        if (flags & DirtyOpacity)
            recording_->setOpacity(state_.opacity = state.opacity());
    }

    void startPart() noexcept
    {
        record([this] {
            if (!recording_->begin(part_.get()))
                throw OutOfMemory();
        });
    }

    // Ends the recording painter: a picture's end writes its last bytes and a copy of them all, and may find no
    // memory for them, once; the second time, what the caller's unwinding let go of may make room.
    void endRecording() noexcept
    {
        for (int attempt = 0; attempt < 2 && recording_->isActive(); ++attempt) {
            try {
                recording_->end();
            } catch (...) {
                ranOut_ = true;
            }
        }
    }

    // Ends the part under way and hands it over; a part of a recording that ran out is dropped.
    void finishPart() noexcept
    {
        endRecording();
        if (recording_->isActive())
            return;
        if (drawn_ && !ranOut_)
            record([this] { finished_(*part_); });
        *part_ = QPicture();
        drawn_ = false;
    }

    std::function<void(QPicture)> finished_;
    std::unique_ptr<QPicture> part_;
    std::unique_ptr<QPainter> recording_;
    bool drawn_ = false;
    bool ranOut_ = false;
    // The painter's state as the calls so far left it.
    struct State {
        QPen pen;
        QBrush brush;
        QPointF brushOrigin;
        QFont font;
        QBrush background;
        Qt::BGMode backgroundMode = Qt::TransparentMode;
        QTransform transform;
        bool clipEnabled = false;
        QPainter::RenderHints hints;
        QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
        double opacity = 1;
    } state_;
};

PictureParts::PictureParts(QSize size, std::function<void(QPicture part)> finished)
    : engine_(std::make_unique<Engine>(std::move(finished))), size_(size)
{
}

PictureParts::~PictureParts() = default;

void PictureParts::cut() { engine_->cut(); }

bool PictureParts::ranOut() const { return engine_->ranOut(); }

void PictureParts::discard() { engine_->discard(); }

QPaintEngine* PictureParts::paintEngine() const { return engine_.get(); }

int PictureParts::metric(PaintDeviceMetric metric) const
{
    // A picture's resolution, so that what is measured for the device holds where the parts are played.
    const QPicture& picture = emptyPicture();
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmWidthMM:
        return int(size_.width() * 25.4 / picture.logicalDpiX());
    case PdmHeightMM:
        return int(size_.height() * 25.4 / picture.logicalDpiY());
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return picture.logicalDpiX();
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return picture.logicalDpiY();
    case PdmNumColors:
        return 16777216;
    case PdmDepth:
        return 24;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

void PictureQueue::push(QPicture part)
{
    {
        const std::lock_guard lock(mutex_);
        if (failed_)
            return;
        parts_.push_back(std::move(part));
    }
    arrived_.notify_all();
}

void PictureQueue::close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    arrived_.notify_all();
}

std::optional<QPicture> PictureQueue::pop()
{
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return closed_ || failed_ || !parts_.empty(); });
    if (failed_ || parts_.empty())
        return std::nullopt;
    QPicture part = parts_.front();
    parts_.pop_front();
    return part;
}

void PictureQueue::fail()
{
    std::deque<QPicture> dropped;
    {
        const std::lock_guard lock(mutex_);
        failed_ = true;
        dropped.swap(parts_);
    }
    arrived_.notify_all();
}

bool PictureQueue::failed() const
{
    const std::lock_guard lock(mutex_);
    return failed_;
}

void PictureQueue::waitUntilClosed()
{
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return closed_; });
}

namespace {

// Thrown by a cut once the player has stopped taking parts: the drawing ends, and what the player said counts.
struct PlayerStopped {};

} // namespace

void recordWhilePlaying(QSize size, const std::function<void(QPainter&, const std::function<void()>& cut)>& record,
                        const std::function<void(PictureQueue&)>& play)
{
    PictureQueue parts;
    std::exception_ptr thrown;
    const auto playing = [&parts, &play] { play(parts); };
    const auto played = [&thrown](std::exception_ptr error) { thrown = std::move(error); };
    std::shared_ptr<LongWork::Job> job = QCoreApplication::instance() ? LongWork::start(playing, played) : nullptr;
    try {
        PictureParts recording(size, [&parts](QPicture part) { parts.push(std::move(part)); });
        QPainter painter(&recording);
        // A recording that ran out of memory, or a player that stopped, ends the drawing at its next cut, and so
        // does memory too short for the next part.
        const auto cut = [&recording, &parts] {
            recording.cut();
            OutOfMemory::unless(!recording.ranOut());
            if (parts.failed())
                throw PlayerStopped();
            OutOfMemory::requireRoom();
        };
        try {
            record(painter, cut);
        } catch (...) {
            recording.discard();
            throw;
        }
        OutOfMemory::unless(!recording.ranOut());
    } catch (const PlayerStopped&) {
        parts.close();
        LongWork::join(job);
        if (thrown)
            std::rethrow_exception(thrown);
        return;
    } catch (...) {
        // The player uses what lives here.
        parts.close();
        LongWork::join(job);
        throw;
    }
    parts.close();
    if (!job)
        job = LongWork::start(playing, played);
    LongWork::waitFor(job);
    if (thrown)
        std::rethrow_exception(thrown);
}

namespace {

// Ends the painter: a device's end writes what it keeps (a PDF page compressed) and may find no memory for it,
// once; the second time, with the recorder's memory let go of, it may find room. Ended in vain twice, it is let go
// of without its end, which its destructor would throw from. Whether it ended.
bool endPainter(std::unique_ptr<QPainter>& painter) noexcept
{
    for (int attempt = 0; attempt < 2 && painter->isActive(); ++attempt) {
        try {
            painter->end();
        } catch (...) {
        }
    }
    if (!painter->isActive())
        return true;
    (void)painter.release();
    return false;
}

} // namespace

bool playInto(QPaintDevice& device, PictureQueue& parts, const std::function<void(QPainter&)>& setUp)
{
    auto painter = std::make_unique<QPainter>();
    bool begun = false;
    try {
        begun = painter->begin(&device);
    } catch (...) {
    }
    if (!begun) {
        parts.fail();
        return false;
    }
    std::exception_ptr thrown;
    try {
        setUp(*painter);
        const QPicture& blank = emptyPicture();
        painter->scale(double(blank.logicalDpiX()) / device.logicalDpiX(),
                       double(blank.logicalDpiY()) / device.logicalDpiY());
        while (const std::optional<QPicture> part = parts.pop()) {
            OutOfMemory::requireRoom();
            painter->drawPicture(0, 0, *part);
        }
    } catch (...) {
        // Through the device's own frames, which cleaned up nothing on the way: the parts to come are dropped, and
        // the device is ended once the recorder has stopped and let go of its memory.
        thrown = std::current_exception();
        parts.fail();
        parts.waitUntilClosed();
    }
    if (!endPainter(painter) && !thrown)
        thrown = std::make_exception_ptr(OutOfMemory());
    if (thrown)
        std::rethrow_exception(thrown);
    return true;
}

} // namespace velquine

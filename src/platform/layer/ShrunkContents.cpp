#include "platform/layer/ShrunkContents.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace velquine {

namespace {

// The halvings of one image: levels[i] is 2^(i + 1) times smaller than it in each direction (at least a pixel).
struct Halvings {
    std::vector<QImage> levels;
    std::size_t bytes = 0;
    std::list<qint64>::iterator used;  // place in the order of use
};

std::mutex mutex;
std::unordered_map<qint64, Halvings> kept;  // by the image's cache key
std::list<qint64> lastUsed;                 // most lately used first
std::size_t keptBytes = 0;
std::size_t budget = std::size_t(64) << 20;

QImage halved(const QImage& image)
{
    return image.scaled(std::max(1, image.width() / 2), std::max(1, image.height() / 2), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

// Past the budget, the halvings least lately used are let go (keeping the ones just used). Under the lock.
void letGoPastBudget(qint64 justUsed)
{
    while (keptBytes > budget && !lastUsed.empty() && lastUsed.back() != justUsed) {
        const auto it = kept.find(lastUsed.back());
        keptBytes -= it->second.bytes;
        kept.erase(it);
        lastUsed.pop_back();
    }
}

// The smallest halving of the image still at least as large as the size in both directions (the image itself
// when its first halving is already smaller), made as far as needed and kept.
QImage levelFor(const QImage& image, QSize size)
{
    const qint64 key = image.cacheKey();
    QImage from = image;
    std::size_t made = 0;
    {
        const std::lock_guard lock(mutex);
        const auto it = kept.find(key);
        if (it != kept.end()) {
            lastUsed.splice(lastUsed.begin(), lastUsed, it->second.used);
            for (const QImage& level : it->second.levels) {
                if (level.width() < size.width() || level.height() < size.height())
                    return from;
                from = level;
            }
            made = it->second.levels.size();
        }
    }
    // Made outside the lock: other threads draw other images meanwhile.
    std::vector<QImage> added;
    for (;;) {
        if (from.width() < 2 * size.width() || from.height() < 2 * size.height() || from.width() < 2
            || from.height() < 2)
            break;
        added.push_back(halved(from));
        from = added.back();
    }
    if (added.empty())
        return from;
    const std::lock_guard lock(mutex);
    auto [it, inserted] = kept.try_emplace(key);
    Halvings& halvings = it->second;
    if (inserted) {
        lastUsed.push_front(key);
        halvings.used = lastUsed.begin();
    }
    // Another thread may have made some of them meanwhile (the same ones), or the budget let them go.
    for (std::size_t i = 0; i < added.size(); ++i) {
        const std::size_t index = made + i;
        if (index > halvings.levels.size())
            break;
        if (index < halvings.levels.size())
            continue;
        halvings.levels.push_back(added[i]);
        halvings.bytes += std::size_t(added[i].sizeInBytes());
        keptBytes += std::size_t(added[i].sizeInBytes());
    }
    letGoPastBudget(key);
    return from;
}

} // namespace

QImage shrunkContents(const QImage& image, QSize deviceSize)
{
    if (image.isNull() || deviceSize.isEmpty()
        || (deviceSize.width() >= image.width() && deviceSize.height() >= image.height()))
        return image;
    const QSize size = deviceSize.boundedTo(image.size());
    const QImage level = levelFor(image, size);
    if (level.size() == size)
        return level;
    return level.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage contentsToDraw(const QPainter& painter, const QImage& image, const QRectF& target)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform& toDevice = painter.deviceTransform();
    if (!engine || engine->type() != QPaintEngine::Raster || toDevice.type() > QTransform::TxScale)
        return image;
    const QSizeF covered = toDevice.mapRect(target).size();
    const auto pixels = [](double length) { return int(std::clamp(std::round(length), 1.0, 1e6)); };
    return shrunkContents(image, QSize(pixels(covered.width()), pixels(covered.height())));
}

std::size_t shrunkContentsBytes()
{
    const std::lock_guard lock(mutex);
    return keptBytes;
}

void setShrunkContentsBudget(std::size_t bytes)
{
    const std::lock_guard lock(mutex);
    budget = bytes;
    letGoPastBudget(0);
}

} // namespace velquine

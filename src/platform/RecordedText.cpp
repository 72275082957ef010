#include "platform/RecordedText.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <vector>

namespace velquine {

namespace {

// Whether the characters hold a letter written right to left.
bool hasRightToLeftLetter(QStringView cluster)
{
    for (const char32_t c : cluster.toUcs4()) {
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirR || direction == QChar::DirAL)
            return true;
    }
    return false;
}

// The item's grapheme clusters, in the order of its characters.
std::vector<QString> clusters(const QString& text)
{
    std::vector<QString> found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() > 0) {
        found.push_back(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return found;
}

// A character without letters as a right-to-left line shows it: brackets and the like mirrored.
QString shownRightToLeft(const QString& cluster)
{
    if (cluster.size() == 1 && cluster.front().hasMirrored())
        return QString(cluster.front().mirroredChar());
    return cluster;
}

QFont itemFont(const QTextItem& item)
{
    QFont font = item.font();
    const QTextItem::RenderFlags flags = item.renderFlags();
    font.setUnderline(flags.testFlag(QTextItem::Underline));
    font.setOverline(flags.testFlag(QTextItem::Overline));
    font.setStrikeOut(flags.testFlag(QTextItem::StrikeOut));
    return font;
}

} // namespace

void recordTextItem(QPainter& recording, const QPointF& point, const QTextItem& item)
{
    if (!item.renderFlags().testFlag(QTextItem::RightToLeft)) {
        recording.drawTextItem(point, item);
        return;
    }
    const std::vector<QString> parts = clusters(item.text());
    // The letters from the first to the last play back right to left, as one piece; what lies before and
    // after them, a cluster at a time.
    std::size_t first = 0;
    while (first < parts.size() && !hasRightToLeftLetter(parts[first]))
        ++first;
    std::size_t end = parts.size();
    while (end > first && !hasRightToLeftLetter(parts[end - 1]))
        --end;
    if (first == 0 && end == parts.size()) {
        recording.drawTextItem(point, item);
        return;
    }
    const QFont kept = recording.font();
    const QFont font = itemFont(item);
    recording.setFont(font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    const QFontMetricsF metrics(font);
    const auto advance = [&](const QString& text) { return metrics.horizontalAdvance(text, option); };
    // Right to left: the clusters after the letters come first from the left, the last of them leftmost, and those
    // before the letters end the item on the right.
    double left = point.x();
    for (std::size_t i = parts.size(); i > end; --i) {
        const QString shown = shownRightToLeft(parts[i - 1]);
        recording.drawText(QPointF(left, point.y()), shown);
        left += advance(shown);
    }
    if (first < end) {
        QString letters;
        for (std::size_t i = first; i < end; ++i)
            letters += parts[i];
        recording.drawText(QPointF(left, point.y()), letters);
    }
    double right = point.x() + item.width();
    for (std::size_t i = 0; i < first; ++i) {
        const QString shown = shownRightToLeft(parts[i]);
        right -= advance(shown);
        recording.drawText(QPointF(right, point.y()), shown);
    }
    recording.setFont(kept);
}

} // namespace velquine

#include "platform/ShownText.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace velquine {

namespace {

// The length in bytes of the UTF-8 sequence a lead byte starts (1 for a byte no sequence starts with).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The bytes that hold at most the given number of UTF-16 units, ending at the end of a sequence. A character
// beyond the Basic Multilingual Plane (four bytes) takes two units; bytes that start no sequence take one each,
// as the replacement character they are shown as.
std::size_t bytesForUnits(std::string_view text, std::size_t units)
{
    std::size_t at = 0;
    std::size_t taken = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
        const std::size_t needed = length == 4 ? 2 : 1;
        if (taken + needed > units || at + length > text.size())
            break;
        taken += needed;
        at += length;
    }
    return at;
}

} // namespace

bool ShownText::showsWhole(std::string_view kept, Kind kind)
{
    const std::size_t most = limit(kind);
    // A UTF-16 unit takes one to three bytes of UTF-8 (two units four).
    if (kept.size() <= most)
        return true;
    if (kept.size() > 3 * most)
        return false;
    return QString::fromUtf8(kept.data(), qsizetype(kept.size())).size() <= qsizetype(most);
}

ShownText::ShownText(std::string_view kept, Kind kind) : kind_(kind), whole_(showsWhole(kept, kind))
{
    if (whole_) {
        text_ = std::string(kept);
        return;
    }
    const std::size_t most = limit(kind);
    // A few characters past the limit tell whether the limit falls inside a grapheme.
    const std::string_view head = kept.substr(0, bytesForUnits(kept, most + 16));
    const QString units = QString::fromUtf8(head.data(), qsizetype(head.size()));
    // One unit is left for the ellipsis, so that a shown text is shown whole.
    qsizetype cut = std::min(units.size(), qsizetype(most - 1));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, units);
    graphemes.setPosition(cut);
    if (!graphemes.isAtBoundary()) {
        const qsizetype previous = graphemes.toPreviousBoundary();
        if (previous > 0)
            cut = previous;
    }
    // Never between the two halves of a surrogate pair.
    if (cut > 0 && units.at(cut - 1).isHighSurrogate())
        --cut;
    text_ = units.left(cut).toStdString() + "\u2026";
}

bool hasUnbrokenRunOver(QStringView text, std::size_t limit)
{
    if (std::size_t(text.size()) <= limit)
        return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), text.size());
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        // The white space that closes a run hangs past a line's end.
        qsizetype end = at;
        while (end > last && text[end - 1].isSpace())
            --end;
        if (std::size_t(end - last) > limit)
            return true;
        last = at;
    }
    return false;
}

} // namespace velquine

#pragma once

// Text recorded into a picture. A picture keeps each text item it is given as its characters, the font and the
// point it starts at, and lays the characters out again when it is played, as a left-to-right line of their own.
// A right-to-left item comes back the same only where its ends are right-to-left letters: spaces and
// punctuation at its ends (the space and dash between Arabic and English words) take the direction of the line
// they are played in and move to its other end. recordTextItem records such an item in pieces that each play
// back where the item had them.

#include <QPointF>

class QPainter;
class QTextItem;

namespace velquine {

// Records the text item at the point (its baseline's start) with the painter, which draws into a picture.
void recordTextItem(QPainter& recording, const QPointF& point, const QTextItem& item);

} // namespace velquine

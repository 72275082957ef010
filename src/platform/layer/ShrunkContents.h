#pragma once

// Layer contents drawn smaller than their pixels. A raster paint that samples an image a few pixels apart
// (nearest or bilinear) skips the pixels between: fine detail (a photo's text, thin lines) breaks up into noise.
// shrunkContents gives the image averaged down to the device pixels it covers instead: the image's halvings are
// kept (each the mean of four pixels of the one before), and the smallest still as large as the device size is
// averaged down to it, so a picture made at any scale costs work in proportion to the pixels it shows.

#include <QImage>
#include <QSize>

#include <cstddef>

class QPainter;
class QRectF;

namespace velquine {

// The image to draw into the target rectangle (the painter's coordinates): shrunk to the device pixels the
// rectangle covers on a raster device under a plain scale, else the image itself (a PDF keeps every pixel).
QImage contentsToDraw(const QPainter& painter, const QImage& image, const QRectF& target);

// The image scaled down to the device size by area averaging; the image itself when the device size is not
// smaller in either direction. Safe to call from several paint threads at once.
QImage shrunkContents(const QImage& image, QSize deviceSize);

// The bytes the kept halvings take, and a budget for them (past it the least lately used are let go).
std::size_t shrunkContentsBytes();
void setShrunkContentsBudget(std::size_t bytes);

} // namespace velquine

/*
 * A colour well: the left area is painted with the selected colour and a right strip holds a
 * button with the colour panel's symbol. A click on the button makes the well active, shows the
 * shared ColorPanel with its colour, and a second click closes it; an active well leaves that
 * state when the panel closes, the keyboard moves to another widget in its window, or it is hidden
 * or disabled. A click in the swatch area toggles a popover whose grid of KVSwatchCell shades
 * comes from the seed palette; a cell picked closes it and sets the colour as final. Colours from
 * the panel come in through changeColor; both paths tell the delegate.
 */
#include "kit/KVColorWell.h"

#include "kit/ColorPanel.h"
#include "kit/KitDrawing.h"
#include "kit/Popover.h"
#include "kit/SymbolImages.h"
#include "kit/SystemColors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velquine {

using namespace kitdraw;

namespace {

// Width of the button strip at the right edge of the well.
constexpr qreal buttonWidth = 24;
// Side of the square symbol centred in the button; it also sets the swatch area, which ends this
// far from the right edge.
constexpr qreal iconWidth = 16;
constexpr qreal cornerRadius = 4;

Color systemRed() { return Color::sRGB(1.0, 0.231, 0.188); }
Color systemGreen() { return Color::sRGB(0.204, 0.780, 0.349); }
Color systemBlue() { return Color::sRGB(0.0, 0.478, 1.0); }

// A device colour from hue, saturation, brightness and alpha, nothing clamped.
Color deviceHSB(double hue, double saturation, double brightness, double alpha)
{
    // Built as an HSB colour and its four components copied into a device colour, so out-of-range
    // values such as a brightness above 1 pass through.
    const Color colour = Color::hsb(hue, saturation, brightness, alpha);
    const std::vector<double>& c = colour.components();
    return Color::deviceRGB(c[0], c[1], c[2], c[3]);
}

// One grid cell: fills itself with its colour and a border at 75% brightness, and hands a click to
// its controller, held by QPointer so a deleted controller is not called.
class KVSwatchCell : public QWidget {
public:
    KVSwatchCell(KVColorWellSwatchViewController* owner, const Color& colour)
        : QWidget(owner), owner_(owner), swatchColor(colour) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), swatchColor.toQColor());
        painter.setPen(QPen(swatchColor.adjustingBrightness(0.75).toQColor(), 1));
        // The half-point inset puts the 1-wide pen on whole pixels inside the cell.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    void mousePressEvent(QMouseEvent*) override
    {
        if (owner_)
            owner_->swatchCellClicked(swatchColor);
    }

private:
    QPointer<KVColorWellSwatchViewController> owner_;

public:
    Color swatchColor;
};

// Cells are laid out on a 26-point pitch inside a 10-point margin, five rows of shades per seed
// colour.
constexpr int swatchPitch = 26; // cell size before its 2-point inset
constexpr int gridMargin = 10;
constexpr int rows = 5;

} // namespace

std::vector<Color> appendingWhiteSwatch(std::vector<Color> palette)
{
    palette.push_back(Color::white());
    return palette;
}

// Four seed colours give four columns; the first colour is a device blue from hue 0.61, saturation
// 0.69, brightness 0.8.
KVColorWell::KVColorWell(QWidget* parent)
    : KVView(parent),
      swatchPaletteSeed_{systemRed(), systemGreen(), systemBlue(), Color::white()},
      selectedColor_(deviceHSB(0.61, 0.69, 0.8, 1.0))
{
    setFocusPolicy(Qt::TabFocus);
}

KVColorWell::~KVColorWell() = default;

void KVColorWell::setSelectedColor(const Color& colour)
{
    selectedColor_ = colour;
    update();
    // Only an active well has the panel made; the others leave it unmade until it is first asked for.
    if (isActive_ && !(ColorPanel::shared().color() == colour))
        ColorPanel::shared().setColor(colour);
}

void KVColorWell::setIsEnabled(bool enabled)
{
    isEnabled_ = enabled;
    QWidget::setEnabled(enabled);
    // A disabled well also leaves the tab chain and stops being active.
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    if (!enabled)
        deactivate();
    update();
}

KVColorWell::ChromeColors KVColorWell::chromeColors() const
{
    const bool dark = isDarkAppearance();
    return dark ? ChromeColors{hsb(0.61, 0.06, 0.19), hsb(0, 0, 0.29), hsb(0, 0, 0.29), hsb(0, 0, 0.29)}
                : ChromeColors{hsb(0, 0, 1.0), hsb(0, 0, 0.82), hsb(0, 0, 0.7), hsb(0, 0, 0.9)};
}

QRectF KVColorWell::colourArea() const { return QRectF(0, 0, width() - buttonWidth, height()); }

QRectF KVColorWell::buttonRect() const
{
    // Inset one point at top and bottom and aligned to device pixels, so its left edge is a crisp
    // seam for the separator.
    return pixelAligned(QRectF(width() - buttonWidth, 1, buttonWidth, height() - 2), devicePixelRatioF());
}

QRectF KVColorWell::iconRect() const
{
    const QPointF centre = buttonRect().center();
    return QRectF(centre.x() - iconWidth / 2, centre.y() - iconWidth / 2, iconWidth, iconWidth);
}

// This area reaches within 16 points of the right edge, over the button's left 8 points; since
// mousePressEvent tests it first, only the last 16 points open the panel.
QRectF KVColorWell::swatchArea() const { return QRectF(0, 0, width() - iconWidth, height()); }

void KVColorWell::paintEvent(QPaintEvent*)
{
    if (isEnabled_) {
        QPainter painter(this);
        paintWell(painter);
        return;
    }
    // Disabled: the same picture in greys.
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        paintWell(imagePainter);
    }
    desaturate(image);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}

void KVColorWell::paintWell(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const ChromeColors chrome = chromeColors();
    const bool dark = isDarkAppearance();
    const QRectF bounds(rect());
    QPainterPath frame;
    frame.addRoundedRect(bounds, cornerRadius, cornerRadius);
    fillVerticalGradient(painter, frame, bounds, chrome.gradientStartColor, chrome.gradientEndColor);

    painter.save();
    QPainterPath inner;
    // The inner clip, one point inside the frame, keeps the colour and strip fills off the rounded
    // border.
    inner.addRoundedRect(integral(bounds.adjusted(1, 1, -1, -1)), cornerRadius, cornerRadius);
    painter.setClipPath(inner);
    painter.fillRect(colourArea(), selectedColor_.toQColor());
    const QRectF strip(width() - buttonWidth, 0, buttonWidth, height());
    // The strip is plain while inactive; active, it takes the separator colour in a dark
    // appearance, else a blue gradient.
    if (!isActive_) {
        painter.fillRect(strip, chrome.buttonColor);
    } else if (dark) {
        painter.fillRect(strip, chrome.separatorColor);
    } else {
        QPainterPath stripPath;
        stripPath.addRect(strip);
        fillVerticalGradient(painter, stripPath, strip, hsb(0.59, 0.9, 0.99), hsb(0.58, 0.56, 0.97));
    }
    painter.restore();

    const QRectF button = buttonRect();
    painter.fillRect(pixelAligned(QRectF(button.left(), button.top(), 1, button.height()), devicePixelRatioF()),
                     chrome.separatorColor);
    SymbolImages::draw(painter, iconRect(), QStringLiteral("NSColorPanel"), QColor());
}

void KVColorWell::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled_)
        return;
    const QPointF point = event->position();
    if (swatchArea().contains(point)) {
        toggleSwatchPopover();
        return;
    }
    if (!buttonRect().contains(point))
        return;
    ColorPanel& panel = ColorPanel::shared();
    // On the button a second click only closes the panel; deactivating is left to the willClose
    // connection made in activate.
    if (isActive_) {
        panel.close();
        return;
    }
    activate();
    panel.setColor(selectedColor_);
    panel.orderFront(this);
}

void KVColorWell::activate()
{
    isActive_ = true;
    update();
    // The widget with the keyboard now is remembered so that its getting the keyboard back, as the
    // panel is left, is not taken as a move.
    keyboardOwner_ = QApplication::focusWidget();
    // Earlier connections are dropped first, so activating again never leaves two of each.
    disconnect(panelClosing_);
    disconnect(keyboardMoving_);
    panelClosing_ = connect(&ColorPanel::shared(), &ColorPanel::willClose, this, [this] { deactivate(); });
    // Coming back from the panel's window gives the keyboard back to the widget that had it: no move.
    keyboardMoving_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only a move to another widget of this window deactivates; the keyboard going to null, to
        // the panel's window, to the well or back to its owner keeps the well active.
        if (now && now != keyboardOwner_ && now != this && now->window() == window())
            deactivate();
    });
}

void KVColorWell::deactivate()
{
    // The connections are cut and the owner cleared even when not active; the repaint happens only
    // on a change.
    disconnect(panelClosing_);
    disconnect(keyboardMoving_);
    keyboardOwner_ = nullptr;
    if (!isActive_)
        return;
    isActive_ = false;
    update();
}

void KVColorWell::hideEvent(QHideEvent* event)
{
    KVView::hideEvent(event);
    deactivate();
}

void KVColorWell::toggleSwatchPopover()
{
    // A second click on the swatch area closes the popover shown.
    if (swatchPopOver_ && swatchPopOver_->isShown()) {
        swatchPopOver_->close();
        return;
    }
    if (!swatchPopOver_) {
        // Made on first use, so the grid is built once, with the seed palette of that moment.
        swatchPopOver_ = std::make_unique<Popover>();
        swatchPopOver_->setContentWidget(new KVColorWellSwatchViewController(this));
    }
    swatchPopOver_->show(swatchArea().toAlignedRect(), this, Popover::Edge::left);
}

void KVColorWell::dropSwatchPopover()
{
    if (swatchPopOver_) {
        swatchPopOver_->close();
        swatchPopOver_.release()->deleteLater(); // a grid calling us may live in it
    }
}

void KVColorWell::swatchPicked(const Color& colour)
{
    dropSwatchPopover();
    setSelectedColor(colour);
    // A picked swatch is always final, unlike panel colours, whose finality comes with each
    // change.
    selectedColorIsFinalColor_ = true;
    if (delegate_)
        delegate_->colorWellDidChange(this, colour, true);
}

void KVColorWell::changeColor(QObject* sender, bool isFinal)
{
    // Senders other than a ColorPanel are ignored.
    auto* panel = qobject_cast<ColorPanel*>(sender);
    if (!panel)
        return;
    const Color colour = panel->color();
    setSelectedColor(colour);
    selectedColorIsFinalColor_ = isFinal;
    if (delegate_)
        delegate_->colorWellDidChange(this, colour, isFinal);
}

KVColorWellSwatchViewController::KVColorWellSwatchViewController(KVColorWell* owner) : owner_(owner)
{
    const std::vector<Color> seed = owner ? owner->swatchPaletteSeed() : std::vector<Color>();
    const int columns = int(seed.size());
    // Four seed colours make it 10·2 + 26·4 = 124 wide and 10·2 + 26·5 = 150 high; an empty seed
    // still gets one column's width and no cells.
    setFixedSize(gridMargin * 2 + swatchPitch * std::max(columns, 1), gridMargin * 2 + swatchPitch * rows);
    if (!owner || seed.empty())
        return;
    const std::vector<Color> colours = swatchColors(seed);
    const QRectF area = QRectF(rect()).adjusted(gridMargin, gridMargin, -gridMargin, -gridMargin);
    const qreal columnWidth = area.width() / columns, rowHeight = area.height() / rows;
    for (int k = 0; k < int(colours.size()); ++k) {
        // Colours fill the grid row by row: with four columns, index 6 is row 1, column 2.
        const int row = k / columns, column = k % columns;
        // Row 0 at the top.
        const QRectF frame(area.x() + columnWidth * column, area.y() + rowHeight * row, columnWidth, rowHeight);
        auto* cell = new KVSwatchCell(this, colours[std::size_t(k)]);
        // Each cell is inset 2 points in its frame, leaving a 4-point gap between neighbours.
        cell->setGeometry(frame.adjusted(2, 2, -2, -2).toRect());
        swatchCells_.push_back(cell);
    }
}

std::vector<Color> KVColorWellSwatchViewController::swatchColors(const std::vector<Color>& seed)
{
    const std::size_t columns = seed.size();
    std::vector<Color> colours;
    for (std::size_t k = 0; k < rows * columns; ++k) {
        const std::size_t row = k / columns, column = k % columns;
        HSBA c = seed[column].usingDeviceRGB().hsba();
        // The last column is always greys from white, whatever the seed's last colour: brightness
        // 1, 0.75, 0.5, 0.25 and 0 down the rows.
        if (column + 1 == columns) {
            c = Color::white().usingDeviceRGB().hsba();
            colours.push_back(deviceHSB(c.hue, c.saturation, 1.0 - 0.25 * double(row), c.alpha));
        } else {
            // Other columns scale the seed's brightness by 1.25, 1, 0.75, 0.5, 0.25; a brightness
            // of 0.8 gives 1.0, 0.8, 0.6, 0.4, 0.2, and values above 1 are not clamped.
            colours.push_back(deviceHSB(c.hue, c.saturation, c.brightness * (1.25 - 0.25 * double(row)), c.alpha));
        }
    }
    return colours;
}

void KVColorWellSwatchViewController::swatchCellClicked(const Color& colour)
{
    if (owner_)
        owner_->swatchPicked(colour);
}

} // namespace velquine

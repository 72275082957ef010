/*
 * Shows one message at a time. showMessage escapes the heading and detail into the label's markup
 * and keeps a plain copy for text() and the accessible description. It also stores the subject
 * that withdraw and revise compare against. withdraw only hides, so that subject survives for a
 * later revise; the close button clears it, so revise no longer matches. The icons are rebuilt
 * from the style and palette when the bar is made and on each palette or style change, and
 * paintEvent draws the tint itself.
 */
#include "kit/MessageBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "kit/PlainText.h"
#include "kit/SystemColors.h"

namespace velquine {

namespace {

// The warning colour the bar is tinted with, a little lighter on a dark palette.
QColor warningColour(bool dark)
{
    return dark ? QColor(0xf6, 0xa5, 0x3a) : QColor(0xe8, 0x8b, 0x12);
}

// A cross in the colour given, for the close button: drawn here, so that it reads on either palette.
QIcon closeIcon(const QColor& colour, qreal devicePixelRatio)
{
    constexpr int side = 16;
    // Made at the device pixel ratio so the 16-point cross stays sharp: at ratio 2 the pixmap is
    // 32×32 pixels, drawn in 16×16 logical coordinates.
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    painter.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    return QIcon(pixmap);
}

} // namespace

MessageBar::MessageBar(QWidget* parent)
    : QWidget(parent), icon_(new QLabel(this)), label_(new QLabel(this)), closeButton_(new QToolButton(this))
{
    setObjectName(QStringLiteral("messageBar"));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tr("Message"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 7);
    layout->setSpacing(8);
    icon_->setFocusPolicy(Qt::NoFocus);
    icon_->setAlignment(Qt::AlignTop);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    label_->setObjectName(QStringLiteral("messageBarText"));
    label_->setWordWrap(true);
    showMarkup(label_); // its heading in bold; what it shows from outside is escaped (showMessage)
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    label_->setFocusPolicy(Qt::NoFocus);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(label_, 1);
    closeButton_->setObjectName(QStringLiteral("messageBarCloseButton"));
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setAutoRaise(true);
    closeButton_->setToolTip(tr("Close"));
    closeButton_->setAccessibleName(tr("Close the message"));
    layout->addWidget(closeButton_, 0, Qt::AlignTop);
    // Clearing the subject before hiding makes a later withdraw or revise for that subject miss,
    // so a message the user closed stays closed.
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        subject_.clear();
        hide();
        emit closed();
    });
    // Sets both icons once here; after this, changeEvent keeps them in step with the palette and
    // style.
    updateIcon();
    hide();
}

void MessageBar::showMessage(const QString& heading, const QString& detail, const QString& subject)
{
    // Stored even when empty, and an empty subject never matches in withdraw or revise.
    subject_ = subject;
    QStringList lines;
    QString rich;
    // Either part may be empty, and a detail alone gets no leading <br>. For example, heading
    // "Saved" and detail "a\nb" give <b>Saved</b><br>a<br>b, with plain text "Saved\na\nb".
    if (!heading.isEmpty()) {
        lines << heading;
        rich += QStringLiteral("<b>%1</b>").arg(heading.toHtmlEscaped());
    }
    if (!detail.isEmpty()) {
        lines << detail;
        rich += (rich.isEmpty() ? QString() : QStringLiteral("<br>"))
            + detail.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    }
    plainText_ = lines.join(u'\n');
    label_->setText(rich);
    setAccessibleDescription(plainText_);
    show();
}

void MessageBar::withdraw(const QString& subject)
{
    // Only hides: subject_ and both texts stay, so a revise for the same subject can show the bar
    // again.
    if (!subject.isEmpty() && subject == subject_)
        hide();
}

void MessageBar::revise(const QString& subject, const QString& heading, const QString& detail)
{
    if (!subject.isEmpty() && subject == subject_)
        showMessage(heading, detail, subject);
}

QString MessageBar::text() const
{
    return plainText_;
}

void MessageBar::paintEvent(QPaintEvent*)
{
    const bool dark = SystemColors::isDark(this);
    const QColor warning = warningColour(dark);
    QColor tint = warning;
    tint.setAlphaF(dark ? 0.22 : 0.18);
    QPainter painter(this);
    // The window colour goes down first so that the translucent tint (alpha 0.22 dark, 0.18 light)
    // blends over it. The bottom row then gets the opaque warning line.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(rect(), tint);
    painter.fillRect(QRect(0, height() - 1, width(), 1), warning);
}

void MessageBar::changeEvent(QEvent* event)
{
    // The base handler runs first, so the new palette and style are in place before the icons are
    // rebuilt from them.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateIcon();
}

void MessageBar::updateIcon()
{
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    // Drawn in the window-text colour at the widget's pixel ratio, so the cross reads on light and
    // dark palettes.
    closeButton_->setIcon(closeIcon(palette().color(QPalette::WindowText), devicePixelRatioF()));
}

} // namespace velquine

#include "kit/PlainText.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace velquine {

namespace {

constexpr const char* markupProperty = "velquineShowsMarkup";

// Turns every label to plain text, unless it shows markup by showMarkup: as it is polished, and before then as soon
// as it takes a text for markup. A label given a text it takes for markup turns on its tracking of the pointer
// (for the links) before it does anything else with the text, and tells itself so at once: a label measured
// before it is polished (heightForWidth, sizeHint) reads its text then, and the pictures it names with it.
class PlainLabels : public QObject {
public:
    explicit PlainLabels(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("velquinePlainLabels")); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::MouseTrackingChange)
            if (auto* label = qobject_cast<QLabel*>(watched);
                label && label->textFormat() != Qt::PlainText && !label->property(markupProperty).toBool())
                label->setTextFormat(Qt::PlainText);
        return false;
    }
};

} // namespace

void installPlainLabels()
{
    if (!qApp || qApp->findChild<PlainLabels*>(QStringLiteral("velquinePlainLabels"), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new PlainLabels(qApp));
}

void showMarkup(QLabel* label)
{
    label->setProperty(markupProperty, true);
    label->setTextFormat(Qt::RichText);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Before the text: a label given markup lays it out (and loads its pictures) at once.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void setPlainTexts(QMessageBox& box, const QString& text, const QString& informativeText)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (informativeText.isEmpty()) {
        box.setInformativeText(QString());
        return;
    }
    // The informative label is made by the first text it is given and reads that at once: it is made with a text
    // that is no markup, then told its format, and only then given the text.
    box.setInformativeText(QStringLiteral(" "));
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        box.setInformativeText(informativeText);
    } else {
        box.setInformativeText(Qt::convertFromPlainText(informativeText));
    }
}

QString nameWithoutMarkup(const QString& name)
{
    return QString(name).replace(u'<', u'\u2039').replace(u'>', u'\u203A');
}

QString plainWindowTitle(const QString& text)
{
    return QString(text).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString plainMenuText(const QString& text)
{
    // A tab would start the item's key hint.
    return QString(text).replace(u'&', QStringLiteral("&&")).replace(u'\t', u' ');
}

} // namespace velquine

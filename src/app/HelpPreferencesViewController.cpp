/*
 * Builds the Help page of the preferences: a wrapped rich-text note about the Help menu and a
 * checkbox tied to the showsCheatSheetOnStart user default.
 */
#include "app/HelpPreferencesViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "kit/PlainText.h"
#include "platform/UserDefaults.h"

namespace velquine {

HelpPreferencesViewController::HelpPreferencesViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpPreferencesViewController"));
    auto* text = new QLabel(
        tr("<p><b>Keyboard Shortcuts</b> in the Help menu lists the keys of the map and its commands; the "
           "panel stays open beside your maps and never takes the keyboard.</p>"
           "<p><b>Velquine Help</b> opens the manual in your web browser, and <b>Contact Support</b> starts a "
           "mail with the versions of Velquine and your system filled in.</p>"),
        this);
    text->setWordWrap(true);
    showMarkup(text);
    auto* showOnStart = new QCheckBox(tr("Show the keyboard shortcuts when the first map opens"), this);
    showOnStart->setObjectName(QStringLiteral("showsCheatSheetOnStartCheckbox"));
    // The box shows the default only as it was when the page was made; a later change made
    // elsewhere does not reach it.
    showOnStart->setChecked(UserDefaults::standard().boolForKey("showsCheatSheetOnStart"));
    // Each toggle writes the default at once, with no Apply step; the page is the connection's
    // context, so the write stops once the page is destroyed.
    connect(showOnStart, &QCheckBox::toggled, this,
            [](bool on) { UserDefaults::standard().set("showsCheatSheetOnStart", on); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addWidget(showOnStart);
    layout->addStretch();
    // Fixed size: the wrapped text is laid out for this one width and height and never reflows.
    setFixedSize(460, 230);
}

} // namespace velquine

/*
 * Shows the rich-text module's two options, a format popup with the Word and RTF titles and a
 * colour checkbox, and keeps both in the user settings. viewDidLoad reads them in once. A user's
 * change of either control, each finished file export and each clipboard export write both back
 * through saveSwitchStates. The popup's text picks the extension the save panel offers.
 */
#include "exportui/RichTextExporterModuleViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

#include "document/VQDocument.h"
#include "document/DocumentExport.h"
#include "exchange/RichTextExporter.h"
#include "platform/UserDefaults.h"

namespace velquine {

namespace {

const std::string keepColorsKey = "RichTextExporterModuleViewController.keepColors";
const std::string exportFormatKey = "RichTextExporterModuleViewController.exportFormat";

} // namespace

RichTextExporterModuleViewController::RichTextExporterModuleViewController(QWidget* parent)
    : ExportWindowModuleViewController(parent)
    , colorSwitch(new QCheckBox(tr("Keep the text colours"), this))
    , formatPopUp(new QComboBox(this))
{
    formatPopUp->addItems({QString::fromLatin1(wordFormatTitle), QString::fromLatin1(rtfFormatTitle)});
    auto* form = new QFormLayout(this);
    form->addRow(tr("Format:"), formatPopUp);
    form->addRow(QString(), colorSwitch);
    connect(colorSwitch, &QCheckBox::toggled, this, [this] { saveSwitchStates(); });
    connect(formatPopUp, &QComboBox::activated, this, [this] { saveSwitchStates(); });
}

void RichTextExporterModuleViewController::viewDidLoad()
{
    // Without the blocker, setChecked would emit toggled, and saveSwitchStates would write the
    // settings back while they are still being read.
    const QSignalBlocker block(colorSwitch);
    UserDefaults& defaults = UserDefaults::standard();
    // A missing setting falls back to the Word title. A stored title the popup does not hold makes
    // findText return -1, so index 0, the Word title, is shown.
    const int format = formatPopUp->findText(QString::fromStdString(defaults.stringForKey(exportFormatKey).value_or(wordFormatTitle)));
    formatPopUp->setCurrentIndex(format >= 0 ? format : 0);
    // Colours are kept unless the user turned them off.
    const std::optional<UserDefaults::Value> keepColors = defaults.objectForKey(keepColorsKey);
    colorSwitch->setChecked(!keepColors || UserDefaults::toBool(*keepColors));
}

void RichTextExporterModuleViewController::saveSwitchStates()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set(keepColorsKey, colorSwitch->isChecked());
    defaults.set(exportFormatKey, formatPopUp->currentText().toStdString());
}

std::string RichTextExporterModuleViewController::fileType() const
{
    return formatPopUp->currentText() == QLatin1String(wordFormatTitle) ? "docx" : "rtf";
}

// Example: with the RTF title showing, fileType is "rtf" and this gives "docx". The panel offers
// "rtf", a typed "map.docx" is kept, and a plain "map" becomes "map.rtf".
std::string RichTextExporterModuleViewController::otherFileType() const
{
    return fileType() == "docx" ? "rtf" : "docx";
}

ExportResult RichTextExporterModuleViewController::exportToFile()
{
    const std::shared_ptr<VQDocument> doc = requireDocument(__FILE__, __LINE__, "export()");
    // The panel offers the popup's format; a name typed with the other format's extension is written in that
    // format, as the exporter follows the extension.
    const std::optional<std::string> url = askForSaveURL({fileType()}, {otherFileType()});
    if (!url)
        return ExportResult::cancelled;
    RichTextExporter::Options options;
    options.keepColors = colorSwitch->isChecked();
    const DocumentExport exporter(*doc);
    // The lambda takes exporter, url and options by reference, so it relies on exportWaiting
    // returning only after the write has finished.
    exportWaiting(*url, [&] { exporter.exportRichText(*url, options); });
    saveSwitchStates();
    return ExportResult::done;
}

void RichTextExporterModuleViewController::exportToPaseboard()
{
    const std::shared_ptr<VQDocument> doc = requireDocument(__FILE__, __LINE__, "exportToPaseboard()");
    RichTextExporter::Options options;
    options.keepColors = colorSwitch->isChecked();
    DocumentExport(*doc).exportRichTextToPasteboard(options);
    saveSwitchStates();
}

} // namespace velquine

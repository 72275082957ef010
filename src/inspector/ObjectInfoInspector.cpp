/*
 * Fills a read-only, unwrapped text view with the properties of the one selected node, in a
 * fixed-pitch font. sync clears the view when nothing is selected and leaves the earlier text when
 * several nodes are. informationText builds the lines with StringBuilder: locale-free number
 * pairs, locale dates and times, and the children as an escaped, quoted list cut like a title.
 */
#include "inspector/ObjectInfoInspector.h"

#include <charconv>
#include <cstdio>

#include <QDateTime>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "document/VQDocument.h"
#include "exchange/StringBuilder.h"
#include "inspector/InspectorLayout.h"
#include "platform/ShownText.h"

namespace velquine {

namespace {

// "(x, y)" with two decimals, whatever the locale.
std::string formatPair(double first, double second)
{
    // Two fixed decimals whatever the locale: 3.14159 becomes "3.14". A value whose fixed text
    // exceeds the 64-byte buffer comes out as "nan".
    auto two = [](double value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("nan");
    };
    return "(" + two(first) + ", " + two(second) + ")";
}

// NodeType::sub, and any value outside the switch, is named "sub".
std::string_view typeName(NodeType type)
{
    switch (type) {
    case NodeType::root:
        return "root";
    case NodeType::main:
        return "main";
    case NodeType::sub:
        break;
    }
    return "sub";
}

// The locale's short time format with the seconds it leaves out.
QString timeFormatWithSeconds(const QLocale& locale)
{
    // "HH:mm" becomes "HH:mm:ss", and "h:mm AP" becomes "h:mm:ss AP". A format without "mm" falls
    // back to the locale's long time format.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("ss")))
        return format;
    const qsizetype minutes = format.indexOf(QLatin1String("mm"));
    if (minutes < 0)
        return locale.timeFormat(QLocale::LongFormat);
    format.insert(minutes + 2, QLatin1String(":ss"));
    return format;
}

std::string formatTimestamp(double seconds, const QLocale& locale)
{
    // Seconds since the epoch are truncated to milliseconds and shown in local time.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0), Qt::LocalTime);
    const QString text = locale.toString(time.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
                         locale.toString(time.time(), timeFormatWithSeconds(locale));
    return text.toStdString();
}

} // namespace

ObjectInfoInspector::ObjectInfoInspector(QWidget* parent) : InspectorController(parent)
{
    setObjectName(QStringLiteral("ObjectInfoInspector"));
    containerView_ = InspectorLayout::makeContainer(this);
    auto* layout = containerView_->layout();
    infoTextView_ = new QPlainTextEdit(containerView_);
    infoTextView_->setObjectName(QStringLiteral("infoTextView"));
    infoTextView_->setReadOnly(true);
    infoTextView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    infoTextView_->setFrameShape(QFrame::NoFrame);
    infoTextView_->setMinimumHeight(220);
    layout->addWidget(infoTextView_);
    mouseLocationLabel_ = new QLabel(containerView_);
    mouseLocationLabel_->setObjectName(QStringLiteral("mouseLocationLabel"));
    layout->addWidget(mouseLocationLabel_);
    resize(260, 260);
}

void ObjectInfoInspector::viewDidLoad()
{
    // A fixed-pitch face keeps the labels and values of the lines in columns.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    infoTextView_->setFont(font);
    sync();
}

void ObjectInfoInspector::inspectorDidShow()
{
    if (startFollowingDocument(this))
        sync();
}

void ObjectInfoInspector::inspectorDidHide()
{
    stopFollowingDocument();
}

void ObjectInfoInspector::sync()
{
    const auto doc = documentOrLog("sync()");
    if (!doc)
        return;
    const Graph& graph = doc->project().graph;
    const std::vector<Node> selected = graph.nodes(doc->project().selectedNodeUIDs);
    if (selected.empty()) {
        infoTextView_->setPlainText(QString());
        return;
    }
    // The text of the previous single selection stays in place.
    if (selected.size() > 1)
        return;
    infoTextView_->setPlainText(QString::fromStdString(informationText(graph, selected.front())));
}

std::string ObjectInfoInspector::informationText(const Graph& graph, const Node& node, const QLocale& locale)
{
    // The children's titles as shown, no more of them than the list shows.
    std::vector<std::string> childTitles;
    // The count is checked before each child is added, so the last title can run past four title
    // limits. Each adds its length plus 4 for its quotes, comma and space, and the whole list is
    // then cut as one title.
    std::size_t listed = 0;
    for (const std::int64_t uid : node.childrenUIDs) {
        if (listed > 4 * ShownText::limit(ShownText::Kind::title))
            break;
        // A damaged file may name a child that is not there: it is left out rather than trusted.
        if (const Node* child = graph.findNode(uid)) {
            childTitles.push_back(child->shownTitle().text());
            listed += childTitles.back().size() + 4;
        }
    }
    // A node without a parent in the graph, such as the root, is listed with "None".
    const std::optional<Node> parent = graph.node(node.parentUID);

    StringBuilder text;
    // Each line is shown unwrapped in one piece: titles as shown, and the children's list cut as one title is.
    text.append("Node: ").appendLine(node.shownTitle().text());
    text.append("ID: ").appendLine(std::to_string(node.uid));
    text.append("Type: ").appendLine(typeName(graph.nodeType(node)));
    text.append("Position: ").appendLine(formatPair(node.center.x, node.center.y));
    text.append("Size: ").appendLine(formatPair(node.size.width, node.size.height));
    text.append("Parent: ").appendLine(parent ? parent->shownTitle().text() : std::string("None"));
    text.append("Children: ").appendLine(ShownText(quotedList(childTitles), ShownText::Kind::title).text());
    text.append("Created: ").appendLine(formatTimestamp(node.createdTimestamp, locale));
    text.append("Modified: ").appendLine(formatTimestamp(node.modifiedTimestamp, locale));
    // The enum value indexes the names table directly.
    text.append("H-Affinity: ").appendLine(CaseNames<HorizontalAffinity>::names[static_cast<int>(node.horizontalAffinity)]);
    text.append("V-Affinity: ").appendLine(CaseNames<VerticalAffinity>::names[static_cast<int>(node.verticalAffinity)]);
    return text.toString();
}

std::string ObjectInfoInspector::quotedList(const std::vector<std::string>& texts)
{
    std::string list = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i)
            list += ", ";
        list += '"';
        for (const char c : texts[i]) {
            switch (c) {
            case '"':
                list += "\\\"";
                break;
            case '\\':
                list += "\\\\";
                break;
            case '\t':
                list += "\\t";
                break;
            case '\n':
                list += "\\n";
                break;
            case '\r':
                list += "\\r";
                break;
            default:
                // The cast to unsigned char keeps UTF-8 bytes of 0x80 and above out of this
                // branch, so they pass through unchanged.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escaped[16];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                    list += escaped;
                } else {
                    list += c;
                }
            }
        }
        list += '"';
    }
    return list + "]";
}

} // namespace velquine

/*
 * Writes a graph's node trees as an indented plain-text outline, to a file through exportTo or as
 * a string through exportData. Both go through appendRoots, which walks every export root with
 * detail::walkOutline and one visited set shared across all roots. Each node the walk reaches adds
 * one line to builder, indented by its depth in the unit that options.indentMode picks.
 */
#include "exchange/PlainTextExporter.h"

#include "exchange/OutlineWalk.h"

namespace velquine {

namespace {

std::string_view indentUnit(PlainTextExporter::Options::IndentMode mode)
{
    switch (mode) {
    case PlainTextExporter::Options::IndentMode::twoSpace:
        return "  ";
    case PlainTextExporter::Options::IndentMode::tab:
        return "\t";
    case PlainTextExporter::Options::IndentMode::oneSpace:
        return " ";
    case PlainTextExporter::Options::IndentMode::fourSpace:
        return "    ";
    }
    // Reached only when the mode holds a value outside the four listed cases; two spaces is the
    // fallback.
    return "  ";
}

} // namespace

std::optional<PlainTextExporter::Options::IndentMode> PlainTextExporter::Options::makeIndentMode(std::int64_t rawValue)
{
    // Only raw values 0 to 3 give a mode; for example -1 or 4 give none.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<IndentMode>(rawValue);
}

PlainTextExporter::PlainTextExporter(const Graph& graph)
    : PlainTextExporter(graph, Options())
{
}

PlainTextExporter::PlainTextExporter(const Graph& graph, Options options)
    : graph(graph), options(options)
{
}

void PlainTextExporter::appendNode(const Node& node, int level)
{
    // A fresh visited set serves a lone subtree, while appendRoots passes one set through all
    // roots.
    std::unordered_set<std::int64_t> visited;
    appendNode(node, level, visited);
}

void PlainTextExporter::appendNode(const Node& start, int level, std::unordered_set<std::int64_t>& visited)
{
    const std::string_view unit = indentUnit(options.indentMode);
    detail::walkOutline(graph, start, level, visited, [&](const Node& node, int depth) {
        for (int i = 0; i < depth; ++i)
            builder.append(unit);
        // A root has no parentUID, so it never gets the hyphen; with twoSpace and hyphenate, a
        // child at depth 1 reads "  - Title".
        if (options.hyphenate && node.parentUID)
            builder.append("- ");
        builder.append(node.title.str());
        // appendLine always ends the line, and the colon goes only on nodes that have children.
        builder.appendLine(options.appendColon && !node.childrenUIDs.empty() ? ":" : "");
    });
}

void PlainTextExporter::appendRoots()
{
    std::unordered_set<std::int64_t> visited;
    // The roots share one visited set, so it carries over from one root's walk to the next.
    for (const Node* root : detail::exportRoots(graph))
        appendNode(*root, 0, visited);
}

void PlainTextExporter::exportTo(const std::string& path)
{
    appendRoots();
    detail::writeFileAtomically(path, builder.toString());
}

std::optional<std::string> PlainTextExporter::exportData()
{
    appendRoots();
    return builder.toString();
}

} // namespace velquine

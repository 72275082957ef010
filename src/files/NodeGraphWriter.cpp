/*
 * Writes a graph's stored nodes into the document database's node tables, one table at a time,
 * inside a savepoint of the open connection. For each table, writeTable makes one pass over
 * graph.storedNodes() and asks that table's lambda to fill in the column assignments, which put
 * appends by moving. Most tables get one row per node, with both id and nodeID set to the node's
 * uid. The image and layout-option tables skip nodes that have nothing to store. The connection
 * must be open, or openConnection throws before anything is written.
 */
#include "files/NodeGraphWriter.h"

#include "files/ChildrenOrder.h"
#include "files/DocumentTables.h"
#include "files/RowWriter.h"

#include <functional>

namespace velquine {

namespace db = documentdb;
using sql::set;

namespace {

// Appends the assignments, moving them (a braced list would copy each one).
template <class... S> void put(std::vector<sql::Setter>& values, S&&... setters)
{
    (values.push_back(std::forward<S>(setters)), ...);
}

// One pass over the nodes for one table: `row` gives the row of a node, or nothing when the node
// has none in this table.
void writeTable(sql::Connection& connection, const sql::Table& table, const Graph& graph,
                const std::function<bool(const Node&, std::vector<sql::Setter>&)>& row)
{
    // One RowWriter per table receives every row of that table, in node order.
    RowWriter writer(connection, table);
    std::vector<sql::Setter> values;
    for (const Node& node : graph.storedNodes()) {
        // On the previous insert the vector was moved into the writer. Clearing it makes it empty
        // again, whatever the move left behind, before the next node's assignments are added.
        values.clear();
        // A false return writes no row for the node, and any assignments it had added are dropped
        // by the next clear.
        if (row(node, values))
            writer.insert(std::move(values));
    }
}

// A picture shown is written as TIFF data; one kept unread as the bytes it came as.
std::optional<Image::Data> pictureData(const Node& node)
{
    // A decoded image takes precedence over kept bytes, so a node that has both is written as TIFF
    // data.
    if (node.image())
        return node.image()->tiffData();
    if (const Bytes* kept = node.keptPictureBytes())
        return *kept;
    // Nothing returned here means the node gets no nodeImages row.
    return std::nullopt;
}

} // namespace

void writeNodeGraphTo(const Graph& graph, Database& database)
{
    // Throws databaseNotOpen when the database's connection is gone, for example after
    // closeAndMove has reset it.
    sql::Connection& connection = database.openConnection();
    // Every table pass runs inside this one savepoint, named writeNodeGraph, and the passes run in
    // the order below, with the nodes table first.
    connection.savepoint("writeNodeGraph", [&] {
        writeTable(connection, db::nodes, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::parentID, node.parentUID),
                      set(db::createdTS, node.createdTimestamp), set(db::modifiedTS, node.modifiedTimestamp));
            return true;
        });
        writeTable(connection, db::nodePositions, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::x, node.center.x),
                      set(db::y, node.center.y));
            return true;
        });
        writeTable(connection, db::nodeSizes, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::autoSize, node.autoSize),
                      set(db::width, node.size.width), set(db::height, node.size.height));
            return true;
        });
        writeTable(connection, db::nodeTitles, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::title, node.title.str()));
            return true;
        });
        writeTable(connection, db::nodeUrls, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::url, node.url.str()));
            return true;
        });
        writeTable(connection, db::nodeNotes, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::note, node.note.str()));
            return true;
        });
        writeTable(connection, db::nodeShapes, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::shape, stringValue(node.shape)),
                      set(db::childrenInheritShape, node.childrenShouldInheritShape));
            return true;
        });
        // Neighbouring nodes mostly share their style: the text of the last one is reused while the
        // style stays equal.
        const NodeStyle* lastStyle = nullptr;
        std::string lastStyleJson;
        writeTable(connection, db::nodeStyles, graph, [&](const Node& node, std::vector<sql::Setter>& values) {
            // Example: three neighbouring nodes with equal styles call jsonValue only once. A
            // fourth node with a different style computes new text and becomes the style the
            // following nodes are compared against.
            if (!lastStyle || !(*lastStyle == node.style)) {
                lastStyleJson = node.style.jsonValue();
                lastStyle = &node.style;
            }
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::styleJson, lastStyleJson));
            return true;
        });
        writeTable(connection, db::nodeImages, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            std::optional<Image::Data> data = pictureData(node);
            // Only nodes with a shown picture or with kept picture bytes get a row in this table.
            if (!data)
                return false;
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid),
                      set(db::image, std::optional<db::Data>(std::move(*data))));
            return true;
        });
        writeTable(connection, db::nodeFolds, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid), set(db::isFolded, node.isFolded));
            return true;
        });
        writeTable(connection, db::nodeLayoutOptions, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            // Nodes without layout options of their own get no row in this table.
            if (!node.layoutOptions)
                return false;
            const LayoutOptions& options = *node.layoutOptions;
            put(values, set(db::id, node.uid),
                      set(db::nodeID, node.uid),
                      set(db::layoutType, stringValue(options.layoutType)),
                      set(db::layoutDirection, stringValue(options.layoutDirection)),
                      set(db::branchType, stringValue(options.branchType)),
                      set(db::isManual, options.isManual));
            return true;
        });
        writeTable(connection, db::nodeChildrenOrder, graph, [](const Node& node, std::vector<sql::Setter>& values) {
            put(values, set(db::id, node.uid), set(db::nodeID, node.uid),
                      set(db::sortedChildrenJson, childrenOrderJson(node.childrenUIDs)));
            return true;
        });
    });
}

} // namespace velquine

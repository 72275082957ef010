#pragma once

// Other files read into a document as a new map: plain text and Markdown (headings giving their depth) read
// as indented outlines, the text of RTF and Word files read the same way, and OPML outlines with their
// title. Each reader reads the file opened (named by its path in what it throws), inserts the outline's node
// trees at (0, 0) as inside an editing session, and throws what went wrong. A file is read as an OutlineFile (no
// larger than OutlineFile::largest, refused with the reason otherwise), and an outline of more nodes than a map
// may hold is refused before its nodes are made.

#include <string>
#include <string_view>

namespace velquine {

class BoundedFile;
class VQDocument;

class DocumentImport {
public:
    // Reads into the document; the document must outlive this object.
    explicit DocumentImport(VQDocument& document) : document_(document) {}

    // Plain text and Markdown: UTF-8 text read as an indented outline.
    void readPlainText(const BoundedFile& file);
    void readMarkdown(const BoundedFile& file);
    // The text of an RTF file read as an outline.
    void readRTFTextDocumentFormat(const BoundedFile& file);
    // The text of a Word file read as an outline.
    void readDocx(const BoundedFile& file);
    // The OPML outline, and its title when it has one.
    void readOPML(const BoundedFile& file);
    // The outline text's node trees, inserted at (0, 0) as inside an editing session.
    void importOutlineText(std::string_view text);

private:
    VQDocument& document_;
};

} // namespace velquine

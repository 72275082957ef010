#include "exchange/MarkdownOutline.h"

#include <optional>

namespace velquine {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Up to three spaces of indentation, as headings and fences allow.
std::size_t markIndent(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && i < 3 && line[i] == ' ')
        ++i;
    return i;
}

// The fence character of a line that opens or closes a fenced code block ("```" or "~~~").
std::optional<char> fence(std::string_view line)
{
    const std::size_t i = markIndent(line);
    if (i + 3 > line.size())
        return std::nullopt;
    const char c = line[i];
    if ((c != '`' && c != '~') || line[i + 1] != c || line[i + 2] != c)
        return std::nullopt;
    return c;
}

// An ATX heading: the number of its "#" marks and its title.
struct Heading {
    std::size_t marks = 0;
    std::string_view title;
};

std::optional<Heading> heading(std::string_view line)
{
    std::size_t i = markIndent(line);
    const std::size_t marksStart = i;
    while (i < line.size() && line[i] == '#')
        ++i;
    const std::size_t marks = i - marksStart;
    if (marks == 0 || (i < line.size() && !isBlank(line[i])))
        return std::nullopt;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    // A title is kept whole, a closing run of "#" included: titles are data, and ours are written unchanged.
    return Heading{marks, withoutTrailingBlanks(line.substr(i))};
}

// The length of the list item's marker the text begins with, the blanks after it included; 0 when it begins
// with none.
std::size_t itemMarker(std::string_view text)
{
    static constexpr std::string_view bullets[] = {"-", "*", "+", "\u2022", "\u2023", "\u25E6", "\u2043", "\u2219"};
    std::size_t length = 0;
    for (std::string_view bullet : bullets)
        if (text.starts_with(bullet))
            length = bullet.size();
    if (length == 0) {
        // A number of up to nine digits, then "." or ")".
        std::size_t digits = 0;
        while (digits < text.size() && digits < 10 && isDigit(text[digits]))
            ++digits;
        if (digits >= 1 && digits <= 9 && digits < text.size() && (text[digits] == '.' || text[digits] == ')'))
            length = digits + 1;
    }
    if (length == 0 || (length < text.size() && !isBlank(text[length])))
        return 0;
    while (length < text.size() && isBlank(text[length]))
        ++length;
    return length;
}

// The outline's state between lines: the open headings and the indentations of the lines under the last one.
class OutlineReader {
public:
    explicit OutlineReader(const std::function<void(std::size_t, std::string_view)>& take) : take_(take) {}

    void line(std::string_view line)
    {
        const std::optional<char> lineFence = fence(line);
        if (openFence_ != 0) {
            // The fence that closes the block is the block's last line.
            textLine(line, true);
            if (lineFence && *lineFence == openFence_)
                openFence_ = 0;
            return;
        }
        if (lineFence) {
            openFence_ = *lineFence;
            textLine(line, true);
            return;
        }
        if (const std::optional<Heading> found = heading(line))
            headingLine(*found);
        else
            textLine(line, false);
    }

private:
    // A heading under the nearest one with fewer marks; the lines after it start afresh beneath it.
    void headingLine(const Heading& found)
    {
        if (found.title.empty())
            return;
        while (!headings_.empty() && headings_.back() >= found.marks)
            headings_.pop_back();
        take_(headings_.size(), found.title);
        headings_.push_back(found.marks);
        indents_.clear();
    }

    // Any other line, beneath the last heading, nested by its indentation among the lines since; a list item
    // without its marker, unless the line is code.
    void textLine(std::string_view line, bool code)
    {
        std::size_t column = 0;
        std::size_t at = 0;
        for (; at < line.size() && isBlank(line[at]); ++at)
            column = line[at] == '\t' ? (column / 4 + 1) * 4 : column + 1;
        std::string_view rest = line.substr(at);
        if (!code)
            rest.remove_prefix(itemMarker(rest));
        const std::string_view title = withoutTrailingBlanks(rest);
        if (title.empty())
            return;
        while (!indents_.empty() && indents_.back() > column)
            indents_.pop_back();
        if (indents_.empty() || indents_.back() < column)
            indents_.push_back(column);
        take_(headings_.size() + indents_.size() - 1, title);
    }

    const std::function<void(std::size_t, std::string_view)>& take_;
    std::vector<std::size_t> headings_; // the "#" marks of the open headings, innermost last
    std::vector<std::size_t> indents_;  // the columns of the open lines under the last heading, innermost last
    char openFence_ = 0;                // the fence character of the open code block, 0 outside one
};

} // namespace

void forEachMarkdownOutlineLine(std::string_view markdown,
                                const std::function<void(std::size_t level, std::string_view title)>& take)
{
    OutlineReader reader(take);
    PlainTextImporter::forEachLine(markdown, [&reader](std::string_view line) { reader.line(line); });
}

std::vector<PlainTextImporter::OutlineLine> markdownOutline(std::string_view markdown)
{
    std::vector<PlainTextImporter::OutlineLine> lines;
    forEachMarkdownOutlineLine(markdown, [&lines](std::size_t level, std::string_view title) {
        lines.push_back(PlainTextImporter::OutlineLine{level, title});
    });
    return lines;
}

} // namespace velquine

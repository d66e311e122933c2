/*
 * Lays out rows of UTF-8 text in aligned columns for a limited width, counting the columns
 * characters take on a terminal, not their bytes. Add collects the rows and Print measures them
 * all before it writes, so the rows must be in before Print is called. Print tries the layouts in
 * turn: one table with its headings wrapped as needed, then blocks that each repeat the first
 * column, and last one figure a line. A table without headings instead sets only its long rows
 * apart. Within columns only headings are wrapped, never figures.
 */
#include "TextTable.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <string>

namespace {

// The blocks of characters terminals draw two columns wide (East Asian Wide and Fullwidth).
bool IsWide(char32_t code)
{
    constexpr std::pair<char32_t, char32_t> wide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    return std::any_of(std::begin(wide), std::end(wide),
                       [code](const auto& range) { return code >= range.first && code <= range.second; });
}

// Counted for each code point: an e followed by a combining accent takes 1 + 0 = 1 column.
int Columns(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format: // such as a zero-width joiner
        return 0;
    default:
        return IsWide(code) ? 2 : 1;
    }
}

// Invalid bytes become U+FFFD, as the width counts them.
std::string Valid(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdString();
}

// A long word broken into pieces of at most width columns; a piece never splits a character.
std::vector<std::string> BreakWord(const std::string& word, std::size_t width)
{
    // With a width of 3, "abcdefg" gives "abc", "def" and "g".
    std::vector<std::string> pieces;
    std::u32string piece;
    std::size_t used = 0;
    for (const char32_t code : QString::fromUtf8(word.data(), qsizetype(word.size())).toUcs4()) {
        const std::size_t columns = std::size_t(Columns(code));
        // Only a piece that holds something is closed. At width 1 a two-column character thus gets
        // a piece of its own, one column too wide, with no empty piece before it. A zero-width
        // mark adds nothing to the count and so stays with its letter even when the piece is
        // exactly full.
        if (used + columns > width && !piece.empty()) {
            pieces.push_back(QString::fromUcs4(piece.data(), qsizetype(piece.size())).toStdString());
            piece.clear();
            used = 0;
        }
        piece += code;
        used += columns;
    }
    // An empty word still gives one piece, an empty one.
    if (!piece.empty() || pieces.empty())
        pieces.push_back(QString::fromUcs4(piece.data(), qsizetype(piece.size())).toStdString());
    return pieces;
}

// Splits at spaces only, and a run of them gives no empty words: "a  b" gives "a" and "b". A line
// break stays inside its word.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no space left, find gives npos, which min turns into the end of the text; start
        // then moves past the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::size_t Widest(const std::vector<std::string>& lines)
{
    std::size_t widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, TextTable::DisplayWidth(line));
    return widest;
}

// Two spaces go between neighbours: widths of 5, 3 and 4 take 12 + 4 = 16. The widths are indexed
// by the table's own column numbers, so they must cover the whole table even when only some
// columns are asked for.
std::size_t TotalWidth(const std::vector<std::size_t>& columns, const std::vector<std::size_t>& widths)
{
    std::size_t total = 0;
    for (const std::size_t column : columns)
        total += widths[column];
    // The test for an empty choice keeps 1 from being taken off an unsigned 0.
    return total + 2 * (columns.empty() ? 0 : columns.size() - 1);
}

} // namespace

TextTable::TextTable(bool headed)
    : headed_(headed)
{
}

void TextTable::Add(std::vector<std::string> row)
{
    // Cleaned on the way in, so that the widths measured later are those of the text that is
    // printed.
    for (std::string& cell : row)
        cell = Valid(cell);
    rows_.push_back(std::move(row));
}

std::size_t TextTable::DisplayWidth(const std::string& utf8)
{
    std::size_t width = 0;
    for (const char32_t code : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4())
        width += std::size_t(Columns(code));
    return width;
}

// Gives at least one line, even for an empty text, which comes back as one empty line.
std::vector<std::string> TextTable::Wrap(const std::string& utf8, std::size_t width)
{
    width = std::max<std::size_t>(width, 1);
    // A text that fits keeps its own spacing, such as two spaces after a colon.
    if (DisplayWidth(utf8) <= width)
        return {utf8};
    std::vector<std::string> lines;
    std::string line;
    std::size_t used = 0;
    for (const std::string& word : Words(utf8)) {
        // The pieces of one broken word are never joined by a space: a piece ends only where the
        // next character had no room, so the next piece starts a new line. The last piece can
        // share its line with the word after it.
        for (const std::string& piece : BreakWord(word, width)) {
            const std::size_t columns = DisplayWidth(piece);
            // The 1 is the space before the piece. At width 10, "alpha beta gamma" fills the first
            // line with 5 + 1 + 4 = 10 columns, and "gamma" starts the next.
            if (!line.empty() && used + 1 + columns > width) {
                lines.push_back(line);
                line.clear();
                used = 0;
            }
            line += (line.empty() ? "" : " ") + piece;
            used += (used ? 1 : 0) + columns;
        }
    }
    // The loop stores a line only when the next one begins, so the last is still to be stored.
    lines.push_back(line);
    return lines;
}

void TextTable::Print(std::ostream& out, const std::string& indent, std::size_t width) const
{
    std::size_t count = 0;
    for (const auto& row : rows_)
        count = std::max(count, row.size());
    const bool headed = headed_ && !rows_.empty();
    // The widest figure of each column, and the narrowest its heading can wrap to: its longest word.
    std::vector<std::size_t> figures(count, 0);
    std::vector<std::size_t> narrowest(count, 0);
    // The width of each column with nothing wrapped. A heading "bytes per second" above figures 4
    // wide gives a natural width of 16 and a narrowest of 6, the length of "second".
    std::vector<std::size_t> natural(count, 0);
    for (std::size_t index = 0; index < rows_.size(); ++index)
        for (std::size_t column = 0; column < rows_[index].size(); ++column) {
            const std::string& cell = rows_[index][column];
            const std::size_t cellWidth = DisplayWidth(cell);
            natural[column] = std::max(natural[column], cellWidth);
            if (headed && index == 0)
                narrowest[column] = Widest(Words(cell));
            else
                figures[column] = std::max(figures[column], cellWidth);
        }
    // A column cannot go below its widest figure. Without headings this makes the narrowest widths
    // equal to the natural ones, and fit has nothing to shrink.
    for (std::size_t column = 0; column < count; ++column)
        narrowest[column] = std::max(narrowest[column], figures[column]);
    const std::size_t room = width > indent.size() ? width - indent.size() : 0;

    // The headings of these columns wrapped, the widest first, until the columns fit the room or no
    // heading can wrap any further.
    const auto fit = [&](const std::vector<std::size_t>& columns) {
        std::vector<std::size_t> widths = natural;
        while (TotalWidth(columns, widths) > room) {
            // The count, one past the last index, stands for no column found. Of equally wide
            // columns the leftmost is wrapped first.
            std::size_t widest = count;
            for (const std::size_t column : columns)
                if (widths[column] > narrowest[column] && (widest == count || widths[column] > widths[widest]))
                    widest = column;
            if (widest == count)
                break;
            // Wrapping to one column less and taking the longest line that results skips the
            // widths that change nothing: "bytes per second" goes from 16 to 9 to 6. Each step
            // makes the column narrower, so the loop ends. Only a heading can make a column wider
            // than its narrowest, so the first row is a heading here.
            widths[widest] = std::max(figures[widest], Widest(Wrap(rows_[0][widest], widths[widest] - 1)));
        }
        return widths;
    };

    std::vector<std::size_t> all(count);
    for (std::size_t column = 0; column < count; ++column)
        all[column] = column;
    if (const auto widths = fit(all); TotalWidth(all, widths) <= room) {
        PrintColumns(out, indent, all, widths);
        return;
    }
    if (!headed) {
        // The rows too long to stand beside the others each get their figures under their name; the rest
        // keep their columns.
        std::vector<bool> under(rows_.size(), false);
        const auto widthOf = [&](std::size_t index) {
            std::size_t total = 0;
            for (const std::string& cell : rows_[index])
                total += DisplayWidth(cell) + 2;
            return total - 2;
        };
        TextTable kept(false);
        std::vector<std::size_t> order(rows_.size());
        for (std::size_t index = 0; index < rows_.size(); ++index)
            order[index] = index;
        // Longest first, as these are the likeliest to force the columns wide.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return widthOf(a) > widthOf(b); });
        // Before each row is set apart, the columns of the rows still kept are measured afresh,
        // and once they fit, the rest stay as they are. If they never fit, every row ends up with
        // its figures under its name.
        for (const std::size_t index : order) {
            std::vector<std::size_t> widths(count, 0);
            for (std::size_t other = 0; other < rows_.size(); ++other)
                if (!under[other])
                    for (std::size_t column = 0; column < rows_[other].size(); ++column)
                        widths[column] = std::max(widths[column], DisplayWidth(rows_[other][column]));
            if (TotalWidth(all, widths) <= room)
                break;
            under[index] = true;
        }
        // Measured again from the kept rows alone, as the widths found in the loop end with it.
        std::vector<std::size_t> widths(count, 0);
        for (std::size_t index = 0; index < rows_.size(); ++index)
            if (!under[index])
                for (std::size_t column = 0; column < rows_[index].size(); ++column)
                    widths[column] = std::max(widths[column], DisplayWidth(rows_[index][column]));
        // Each row goes through a table of its own, so the rows keep their order whichever way
        // each is printed. The shared widths keep the columns of the kept rows in line although
        // they are printed one by one.
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            TextTable one(false);
            one.rows_.push_back(rows_[index]);
            if (under[index])
                one.PrintFigureALine(out, indent, width);
            else
                one.PrintColumns(out, indent, all, widths);
        }
        return;
    }
    {
        // Blocks of the columns that fit beside the first, each heading wrapped as narrow as it goes.
        std::vector<std::vector<std::size_t>> blocks;
        bool fits = true;
        std::size_t used = 0;
        // Columns join the current block while their narrowest widths fit. With a room of 30 and
        // widths of 10, 8, 8 and 8, the first block takes 10 + 2 + 8 + 2 + 8 = 30, and the last
        // column opens a second block, which begins with column 0 again. A column too wide to
        // stand even beside the first alone ends the search, and no blocks are printed.
        for (std::size_t column = 1; column < count && fits; ++column) {
            fits = narrowest[0] + 2 + narrowest[column] <= room;
            if (blocks.empty() || used + 2 + narrowest[column] > room) {
                blocks.push_back({0});
                used = narrowest[0];
            }
            blocks.back().push_back(column);
            used += 2 + narrowest[column];
        }
        if (fits) {
            for (std::size_t block = 0; block < blocks.size(); ++block) {
                if (block > 0)
                    out << '\n';
                // The blocks were chosen by the narrowest widths, but fit starts again from the
                // natural ones, so a block with room to spare wraps its headings no more than it
                // must.
                PrintColumns(out, indent, blocks[block], fit(blocks[block]));
            }
            return;
        }
    }
    // What remains are headed tables with a column that does not fit beside the first even at its
    // narrowest.
    PrintFigureALine(out, indent, width);
}

void TextTable::PrintColumns(std::ostream& out, const std::string& indent, const std::vector<std::size_t>& columns,
                             const std::vector<std::size_t>& widths) const
{
    const auto print = [&](const std::vector<std::string>& cells) {
        std::string line = indent;
        for (std::size_t index = 0; index < columns.size(); ++index) {
            const std::string& cell = cells[index];
            // The min keeps the unsigned subtraction at zero where a cell is wider than its
            // column.
            const std::string padding(widths[columns[index]] - std::min(widths[columns[index]], DisplayWidth(cell)), ' ');
            // The first column is padded after its text and the others before it, so names line up
            // on the left and figures on the right.
            line += index == 0 ? cell + padding : "  " + padding + cell;
        }
        // Cuts the padding after the last text. In a line of spaces only, the search gives npos,
        // npos + 1 is 0, and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    };
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const auto& row = rows_[index];
        // A row may be shorter than the table; the cells it lacks are printed as blanks.
        const auto cell = [&](std::size_t column) { return column < row.size() ? row[column] : std::string(); };
        if (index == 0 && headed_) {
            // Each heading in lines as wide as its column, the last line of each above the figures.
            std::vector<std::vector<std::string>> headings;
            std::size_t lines = 1;
            for (const std::size_t column : columns) {
                headings.push_back(DisplayWidth(cell(column)) <= widths[column] ? std::vector{cell(column)}
                                                                                : Wrap(cell(column), widths[column]));
                lines = std::max(lines, headings.back().size());
            }
            for (std::size_t line = 0; line < lines; ++line) {
                std::vector<std::string> cells;
                for (const auto& heading : headings)
                    cells.push_back(line + heading.size() >= lines ? heading[line + heading.size() - lines] : std::string());
                print(cells);
            }
            continue;
        }
        std::vector<std::string> cells;
        for (const std::size_t column : columns)
            cells.push_back(cell(column));
        print(cells);
    }
}

void TextTable::PrintFigureALine(std::ostream& out, const std::string& indent, std::size_t width) const
{
    const std::string inner = indent + "  ";
    const std::size_t room = width > inner.size() ? width - inner.size() : 1;
    const std::vector<std::string> none;
    // Print returns before this for a table without rows, so a headed one has a first row here.
    const std::vector<std::string>& names = headed_ ? rows_[0] : none;
    // The first column does not count, as its heading goes on the line of the row's name. Headings
    // up to 12 wide need a room of 34 to have the figures beside them: 12, a gap of 2 and at least
    // 20 for the figure.
    std::size_t keyWidth = 0;
    for (std::size_t column = 1; column < names.size(); ++column)
        keyWidth = std::max(keyWidth, DisplayWidth(names[column]));
    // The figures beside their names where that leaves a fair line, else under them.
    const bool beside = keyWidth > 0 && keyWidth + 2 + 20 <= room;
    for (std::size_t index = headed_ ? 1 : 0; index < rows_.size(); ++index) {
        const auto& row = rows_[index];
        // The name with its column's heading, which says what the names are: "presses: 2", not "2".
        const std::string name = row.empty() ? std::string() : row[0];
        const std::string heading = names.empty() || names[0].empty() || name.empty() ? name : names[0] + ": " + name;
        for (const std::string& line : Wrap(heading, width > indent.size() ? width - indent.size() : 1))
            out << indent << line << '\n';
        // An empty cell is passed over together with its heading, so that no heading stands
        // without a figure.
        for (std::size_t column = 1; column < row.size(); ++column) {
            if (row[column].empty())
                continue;
            const std::string key = column < names.size() ? names[column] : std::string();
            if (beside) {
                const std::string padding(keyWidth - DisplayWidth(key) + 2, ' ');
                bool first = true;
                // At least 20 columns are left here, as beside requires. The heading goes on the
                // first line only, and the lines after it are indented to stand under the figure.
                for (const std::string& line : Wrap(row[column], room - keyWidth - 2)) {
                    out << inner << (first ? key + padding : std::string(keyWidth + 2, ' ')) << line << '\n';
                    first = false;
                }
                continue;
            }
            if (!key.empty())
                for (const std::string& line : Wrap(key + ":", room))
                    out << inner << line << '\n';
            // Below its heading a figure is indented by two more; without one, as in a table that
            // has no headings, it starts at the inner indent.
            for (const std::string& line : Wrap(row[column], key.empty() ? room : (room > 2 ? room - 2 : 1)))
                out << inner << (key.empty() ? "" : "  ") << line << '\n';
        }
    }
}

/*
 * Lines up rows of text in columns by the width a terminal draws, not by bytes or characters. Add
 * stores each row with its invalid UTF-8 replaced, and Print then measures all cells before it
 * writes the first line, since a later row may widen a column. The first column is aligned left
 * and the others right. Rows may differ in length.
 */
#include "TextTable.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>

namespace {

// The blocks of characters terminals draw two columns wide (East Asian Wide and Fullwidth).
bool IsWide(char32_t code)
{
    constexpr std::pair<char32_t, char32_t> wide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    return std::any_of(std::begin(wide), std::end(wide),
                       [code](const auto& range) { return code >= range.first && code <= range.second; });
}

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

} // namespace

void TextTable::Add(std::vector<std::string> row)
{
    for (std::string& cell : row)
        cell = Valid(cell);
    rows_.push_back(std::move(row));
}

std::size_t TextTable::DisplayWidth(const std::string& utf8)
{
    std::size_t width = 0;
    // UCS-4 joins surrogate pairs, so a character above U+FFFF is counted once and not as two
    // halves.
    for (const char32_t code : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4())
        width += std::size_t(Columns(code));
    return width;
}

void TextTable::Print(std::ostream& out, const std::string& indent) const
{
    std::vector<std::vector<std::size_t>> cellWidths;
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        auto& cells = cellWidths.emplace_back();
        // The list of widths only grows, so a short row neither drops nor narrows the columns of a
        // longer one.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t column = 0; column < row.size(); ++column) {
            cells.push_back(DisplayWidth(row[column]));
            widths[column] = std::max(widths[column], cells.back());
        }
    }
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const auto& row = rows_[index];
        std::string line = indent;
        for (std::size_t column = 0; column < row.size(); ++column) {
            // A column is at least as wide as each of its cells, so this unsigned subtraction
            // cannot wrap.
            const std::string padding(widths[column] - cellWidths[index][column], ' ');
            // With "ab" in a first column 5 wide and "7" in a second 3 wide, 3 + 2 + 2 = 7 spaces
            // lie between them.
            line += column == 0 ? row[column] + padding : "  " + padding + row[column];
        }
        // Removes the padding after a last cell that is short or empty. In a line of nothing but
        // spaces the search gives npos, which plus 1 is 0, so the line becomes empty.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

#pragma once

#include <ostream>
#include <string>
#include <vector>

// Rows of cells printed in columns as wide as their widest cell: the first column to the left, the
// others to the right, so that figures line up. Cells are UTF-8 and are measured as a terminal shows
// them, not in bytes: a combining mark takes no column, a wide East Asian character two, and bytes
// that are not UTF-8 are printed as U+FFFD, one column each.
//
// The table fits the width it is given, laid out as a person would, each step only where the one
// before does not fit: the headings wrapped at their spaces over a few lines; then the columns that do
// not fit moved to a further block under the first, each block repeating the first column so that every
// row keeps its name; then one figure a line under each row's name, a long text wrapped at its spaces.
// No cell is ever cut: a word longer than the whole line is broken over lines, never shortened.
class TextTable {
public:
    // headed: the first row names the columns; else each row is a name and its figures.
    explicit TextTable(bool headed = true);

    void Add(std::vector<std::string> row);
    void Print(std::ostream& out, const std::string& indent, std::size_t width) const;

    // The columns a terminal gives the text.
    static std::size_t DisplayWidth(const std::string& utf8);
    // The text in lines of at most width columns, broken at its spaces; a word longer than a line is
    // broken inside, so that nothing is lost. A text that fits is its one line as it is. At least one
    // line, empty for empty text.
    static std::vector<std::string> Wrap(const std::string& utf8, std::size_t width);

private:
    void PrintColumns(std::ostream& out, const std::string& indent, const std::vector<std::size_t>& columns,
                      const std::vector<std::size_t>& widths) const;
    void PrintFigureALine(std::ostream& out, const std::string& indent, std::size_t width) const;

    bool headed_;
    std::vector<std::vector<std::string>> rows_;
};

#pragma once

#include <ostream>
#include <string>
#include <vector>

// Rows of cells printed in columns as wide as their widest cell: the first column to the left, the
// others to the right, so that figures line up. Cells are UTF-8 and are measured as a terminal shows
// them, not in bytes: a combining mark takes no column, a wide East Asian character two, and bytes
// that are not UTF-8 are printed as U+FFFD, one column each.
class TextTable {
public:
    void Add(std::vector<std::string> row);
    void Print(std::ostream& out, const std::string& indent) const;

    // The columns a terminal gives the text.
    static std::size_t DisplayWidth(const std::string& utf8);

private:
    std::vector<std::vector<std::string>> rows_;
};

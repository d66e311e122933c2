#pragma once

#include <ostream>
#include <string>
#include <vector>

// Rows of cells printed in columns as wide as their widest cell: the first column to the left, the
// others to the right, so that figures line up.
class TextTable {
public:
    void Add(std::vector<std::string> row);
    void Print(std::ostream& out, const std::string& indent) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

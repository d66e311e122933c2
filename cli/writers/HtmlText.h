#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The pieces every page is made of: escaped text, tables with headers, and the page itself with its
// style inline, so that the file stands alone, reads without scripts and prints.
namespace Html {

QString Escape(const QString& text);

// A table whose first row is its header and whose first column heads each row. Cells are escaped.
// Without a header: each row a label and its figures.
enum class Header { FirstRow, None };
QString Table(const QString& caption, const std::vector<QStringList>& rows, const QString& cssClass = {},
              Header header = Header::FirstRow);

// The whole document.
QString Page(const QString& title, const QString& body);

} // namespace Html

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One section of the report as every output shows it: the text table prints the caption, each table
// and the notes; the page adds the title as its heading. Built once from the report (ReportSections.h),
// so that the words and the figures of the two are the same.
struct SectionRows {
    struct Table {
        bool headed = true; // the first row heads the columns; without, each row is a label and its figure
        std::vector<QStringList> rows;
    };
    QString id; // "press": the page's anchor
    QString title; // "One press": the page's heading
    QString caption; // what the figures are, in a line or three
    std::vector<Table> tables;
    QStringList notes; // under the tables: repeats left out, figures the report is without
    QStringList measurements; // the measurements whose busy neighbours are named under the section
};

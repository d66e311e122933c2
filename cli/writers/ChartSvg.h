#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

// A chart drawn by Qt Charts and kept as inline SVG, with the figures it shows as a table beside it for
// those who cannot see it (and for a page read as text). Needs the application object.
struct ChartSeries {
    // How a line is drawn. Measured: solid, each point marked. Reference: what the measurement is held
    // against, measured too: dashed, each point marked. Bound: worked out, not measured: dotted, no points.
    enum class Line { Measured, Reference, Bound };
    QString name;
    std::vector<QPointF> points; // for bars, x is the category's index
    Line line = Line::Measured;
};

struct Chart {
    enum class Kind { Lines, Bars };
    Kind kind = Kind::Lines;
    QString id; // unique on the page
    QString title;
    QString xTitle;
    QString yTitle;
    QStringList categories; // the bars' groups
    std::vector<ChartSeries> series;
};

// "<figure>": the SVG, a caption and the table of its figures.
QString ChartFigure(const Chart& chart);

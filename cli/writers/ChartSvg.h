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
    // Points: each point marked and none joined, as one figure a run; a companion's hollow, as figures
    // measured beside busy neighbours, which belong to no line.
    enum class Line { Measured, Reference, Bound, Points };
    QString name;
    // For bars, x is the category's index. On a line, a point whose y is NaN is a gap: the line stops
    // before it and starts again after it, so that no line joins runs across one without a figure.
    std::vector<QPointF> points;
    Line line = Line::Measured;
    // What the series before it is held against, drawn in that series' colour so that a reader pairs the
    // two at a glance: its bars hatched, its line dashed. It takes no colour of its own.
    bool companion = false;
};

// A vertical line at x, labelled: where something changed between the points on either side.
struct ChartMarker {
    double x = 0;
    QString label;
};

// A text beside one point of a line chart: a run named where it stands out.
struct ChartLabel {
    QPointF at;
    QString text;
};

// A band across a line chart from low to high on the value axis, shaded, with its middle drawn: where
// the figures of most runs lie.
struct ChartBand {
    double low = NAN;
    double middle = NAN;
    double high = NAN;
    QString label;
};

// Values on a chart whose largest is this many times its smallest (above 0) are drawn on a logarithmic
// axis: on a linear one a lag p50 of 0.02 ms beside a max of 15 ms is no bar at all.
inline constexpr double LogarithmicAbove = 30;

// The most decades a value axis spans: from the smallest figure it shows to the largest, a billion to one.
// Figures further from the rest (one absurd value beside real ones) are drawn at the axis' edge, marked on
// the chart and named beneath it, and the table gives them as they are: a logarithmic axis over hundreds of
// decades would be a grid line for each, megabytes of page, and every real figure squashed into one line.
inline constexpr double MostDecades = 9;

struct Chart {
    enum class Kind { Lines, Bars };
    Kind kind = Kind::Lines;
    QString id; // unique on the page
    QString title;
    QString xTitle;
    QString yTitle;
    QStringList categories; // the bars' groups
    QStringList xNames; // a line chart's rows in its table by name: the first names x = 1, the next x = 2
    std::vector<ChartSeries> series;
    std::vector<ChartMarker> markers;
    std::vector<ChartLabel> labels;
    ChartBand band; // none where its figures are NaN
    bool wholeNumberX = false; // x counts something (runs): ticks on whole numbers only
};

// "<figure>": the SVG, a caption and the table of its figures. Each series has its own colour (a companion
// shares its partner's), and past the palette's ten its own dash too. Where the series' names do not fit
// the chart's legend in one line, the chart numbers its lines and a legend beneath it names them, in
// columns, as plain text.
QString ChartFigure(const Chart& chart);

#include "ChartSvg.h"

#include "cli/report/NumberText.h"
#include "cli/writers/HtmlText.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace {

constexpr int Width = 720;
constexpr int Height = 360;
// A bar axis's label may be as wide as the plot over one more than its groups, less its padding and its
// text's margins: wider, the axis cuts it short.
constexpr int PlotMargin = 100; // of the width, what the value axis and the chart's margins take
constexpr int LabelMargins = 16;
constexpr int LabelPixels = 12;

// In pixels: point sizes would be scaled by the SVG's own resolution, not the page's.
QFont Font(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void SetFonts(QChart& chart)
{
    chart.setTitleFont(Font(16, true));
    chart.legend()->setFont(Font(13));
    for (QAbstractAxis* axis : chart.axes()) {
        axis->setLabelsFont(Font(LabelPixels));
        axis->setTitleFont(Font(13));
    }
}

// Ten colours told apart at a glance (Tableau's), then the same again with another dash.
constexpr const char* Palette[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f",
                                   "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#555555"};
constexpr std::size_t PaletteSize = std::size(Palette);

QColor SeriesColour(std::size_t index)
{
    return QColor(QLatin1String(Palette[index % PaletteSize]));
}

Qt::PenStyle SeriesDash(std::size_t index)
{
    constexpr Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    return dashes[(index / PaletteSize) % std::size(dashes)];
}

// Past the colours and dashes, another width.
double SeriesWidth(std::size_t index)
{
    constexpr double widths[] = {2, 4, 1, 3};
    return widths[(index / (PaletteSize * 5)) % std::size(widths)];
}

// Each series' place in the palette: the next one, or for a companion its partner's.
std::vector<std::size_t> StyleSlots(const Chart& figure)
{
    std::vector<std::size_t> styles;
    std::size_t next = 0;
    for (const ChartSeries& data : figure.series)
        styles.push_back(data.companion && !styles.empty() ? styles.back() : next++);
    return styles;
}

// The same dash in the page's legend, as SVG's stroke-dasharray.
QString SvgDash(Qt::PenStyle style)
{
    switch (style) {
    case Qt::DashLine:
        return QStringLiteral("6,3");
    case Qt::DotLine:
        return QStringLiteral("2,3");
    case Qt::DashDotLine:
        return QStringLiteral("6,3,2,3");
    case Qt::DashDotDotLine:
        return QStringLiteral("6,3,2,3,2,3");
    default:
        return {};
    }
}

Qt::PenStyle LineDash(const ChartSeries& data, std::size_t index)
{
    switch (data.line) {
    case ChartSeries::Line::Reference:
        return Qt::DashLine;
    case ChartSeries::Line::Bound:
        return Qt::DotLine;
    default:
        return SeriesDash(index);
    }
}

// Whether the chart's own legend holds every name whole in its one line; else the page names them. Past
// the palette's colours, always the page, whose legend numbers the lines as the chart does.
bool LegendFits(const Chart& figure)
{
    if (const std::vector<std::size_t> styles = StyleSlots(figure); !styles.empty() && styles.back() >= PaletteSize)
        return false;
    const QFontMetricsF metrics(Font(13));
    double width = 0;
    for (const ChartSeries& data : figure.series)
        width += metrics.horizontalAdvance(data.name) + 32; // the marker and the spaces around it
    return width <= Width - 40;
}

// The value axis: logarithmic or not, its range once laid out, and the figures it draws where they are.
// Those beyond (further from the rest than MostDecades) are drawn at its edge and named. A line chart's x
// axis likewise: an x beyond its figures' is drawn at its right end.
struct ValueScale {
    bool logarithmic = false;
    double low = 0;
    double high = 1;
    double shownLow = 0;
    double shownHigh = INFINITY;
    double right = 1;
    double shownRight = INFINITY;

    bool Above(double y) const { return y > shownHigh; }
    bool Below(double y) const { return logarithmic && y > 0 && y < shownLow; }
    bool RightOf(double x) const { return x > shownRight; }
    double Drawn(double y) const { return Above(y) ? high : Below(y) ? low : y; }
    double DrawnX(double x) const { return RightOf(x) ? right : x; }
};

// The figures above 0 an axis shows where they are: all of them where they span at most MostDecades, else
// the most of them that do (of two such sets, the one of larger figures). Empty where none is above 0.
std::optional<std::pair<double, double>> ShownRange(const Chart& figure, double (QPointF::*coordinate)() const)
{
    std::vector<double> values;
    for (const ChartSeries& data : figure.series)
        for (const QPointF& point : data.points)
            if (const double value = (point.*coordinate)(); value > 0 && std::isfinite(value))
                values.push_back(value);
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    std::size_t bestFirst = 0;
    std::size_t bestLast = 0;
    for (std::size_t first = 0, last = 0; first < values.size(); ++first) {
        last = std::max(last, first);
        while (last + 1 < values.size() && std::log10(values[last + 1]) - std::log10(values[first]) <= MostDecades)
            ++last;
        if (last - first >= bestLast - bestFirst) {
            bestFirst = first;
            bestLast = last;
        }
    }
    return std::pair{values[bestFirst], values[bestLast]};
}

// Whole decades around the figures shown, within what a double holds.
double DecadeBelow(double value)
{
    return std::max(std::pow(10.0, std::floor(std::log10(value))), std::numeric_limits<double>::denorm_min());
}

double DecadeAbove(double value)
{
    return std::min(std::pow(10.0, std::ceil(std::log10(value))), std::numeric_limits<double>::max());
}

// Logarithmic where the figures shown are above 0 and far apart: a line through 0 has no logarithm.
ValueScale Scale(const Chart& figure)
{
    ValueScale scale;
    const auto shown = ShownRange(figure, &QPointF::y);
    if (!shown)
        return scale;
    std::tie(scale.shownLow, scale.shownHigh) = *shown;
    const bool throughZero = figure.kind == Chart::Kind::Lines
                             && std::any_of(figure.series.begin(), figure.series.end(), [](const ChartSeries& data) {
                                    return std::any_of(data.points.begin(), data.points.end(),
                                                       [](const QPointF& point) { return point.y() <= 0; });
                                });
    scale.logarithmic = !throughZero && scale.shownHigh / scale.shownLow > LogarithmicAbove;
    if (scale.logarithmic) {
        scale.low = DecadeBelow(scale.shownLow);
        scale.high = DecadeAbove(scale.shownHigh);
    }
    return scale;
}

// The axis for the scale, a linear one from 0 to a little above the largest figure drawn where it is (and
// to no less than least); the scale takes the range the axis laid out.
QAbstractAxis* YAxis(const Chart& figure, ValueScale& scale, double least)
{
    if (scale.logarithmic) {
        auto* axis = new QLogValueAxis;
        axis->setTitleText(figure.yTitle + QStringLiteral(" (logarithmic)"));
        axis->setBase(10);
        axis->setRange(scale.low, scale.high);
        axis->setLabelFormat(QStringLiteral("%g"));
        axis->setMinorTickCount(8);
        return axis;
    }
    double top = std::isfinite(figure.band.high) ? std::max(least, figure.band.high) : least;
    for (const ChartSeries& data : figure.series)
        for (const QPointF& point : data.points)
            if (!scale.Above(point.y()))
                top = std::max(top, point.y());
    auto* axis = new QValueAxis;
    axis->setTitleText(figure.yTitle);
    // Room above the top, and nice numbers, only where a double holds them.
    const double room = top > 0 ? top * 1.05 : 1;
    const bool roomy = std::isfinite(room * 10);
    axis->setRange(0, roomy ? room : top);
    if (roomy)
        axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%g"));
    scale.low = axis->min();
    scale.high = axis->max();
    return axis;
}

// Ticks on whole numbers, at most about ten of them: 1, 2, 5, 10, 20 ... apart.
void WholeNumberTicks(QValueAxis& axis, double high)
{
    double step = 1;
    for (int factor = 0; high / step > 10; ++factor)
        step *= factor % 3 == 1 ? 2.5 : 2;
    axis.setRange(0.5, std::max(high, 1.0) + 0.5);
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(step);
    axis.setLabelFormat(QStringLiteral("%d"));
}

QValueAxis* ValueAxis(const QString& title, double low, double high)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%g"));
    return axis;
}

ValueScale AddLines(QChart& chart, const Chart& figure)
{
    ValueScale scale = Scale(figure);
    if (const auto shown = ShownRange(figure, &QPointF::x))
        scale.shownRight = shown->second;
    double xHigh = 1;
    for (const ChartSeries& data : figure.series)
        for (const QPointF& point : data.points)
            if (!scale.RightOf(point.x()))
                xHigh = std::max(xHigh, point.x());
    QValueAxis* x = ValueAxis(figure.xTitle, 0, xHigh);
    if (figure.wholeNumberX)
        WholeNumberTicks(*x, xHigh);
    scale.right = x->max();
    QAbstractAxis* y = YAxis(figure, scale, 1);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    const std::vector<std::size_t> styles = StyleSlots(figure);
    for (std::size_t index = 0; index < figure.series.size(); ++index) {
        const ChartSeries& data = figure.series[index];
        const std::size_t slot = styles[index];
        if (data.line == ChartSeries::Line::Points) {
            // Dots, never joined; a companion's hollow.
            auto* points = new QScatterSeries;
            points->setName(Html::Escape(data.name));
            points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            // Apart at 200 runs as at 2: no wider than the plot's width a point.
            points->setMarkerSize(
                std::clamp(double(Width - PlotMargin) / double(std::max<std::size_t>(data.points.size(), 1)), 4.0, 9.0));
            points->setBrush(data.companion ? QBrush(Qt::white) : QBrush(SeriesColour(slot)));
            points->setPen(QPen(SeriesColour(slot), 2));
            for (const QPointF& point : data.points)
                if (!std::isnan(point.y()))
                    points->append(scale.DrawnX(point.x()), scale.Drawn(point.y()));
            chart.addSeries(points);
            points->attachAxis(x);
            points->attachAxis(y);
            continue;
        }
        // A line a stretch of points without a gap; the legend names the first alone.
        std::vector<std::vector<QPointF>> stretches(1);
        for (const QPointF& point : data.points) {
            if (std::isnan(point.y())) {
                if (!stretches.back().empty())
                    stretches.emplace_back();
                continue;
            }
            stretches.back().push_back(QPointF(scale.DrawnX(point.x()), scale.Drawn(point.y())));
        }
        if (stretches.size() > 1 && stretches.back().empty())
            stretches.pop_back();
        for (std::size_t stretch = 0; stretch < stretches.size(); ++stretch) {
            auto* series = new QLineSeries;
            series->setName(Html::Escape(data.name)); // the legend reads its names as rich text
            for (const QPointF& point : stretches[stretch])
                series->append(point);
            series->setPointsVisible(data.line != ChartSeries::Line::Bound);
            chart.addSeries(series);
            QPen pen(SeriesColour(slot));
            pen.setWidthF(SeriesWidth(slot));
            pen.setStyle(LineDash(data, slot));
            series->setPen(pen);
            series->attachAxis(x);
            series->attachAxis(y);
            if (stretch > 0)
                for (QLegendMarker* marker : chart.legend()->markers(series))
                    marker->setVisible(false);
        }
    }
    return scale;
}

// A bar group's label in lines that fit under its group, broken between words: the axis would cut a wider
// label short, and "100 workers" and "100 workers at nice 0" alike would read "100 wo...". The axis takes
// its labels as rich text, one line or more.
QString WrappedCategory(const QString& label, double width)
{
    const QFontMetricsF metrics(Font(LabelPixels));
    QStringList lines;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = lines.isEmpty() ? word : lines.back() + QLatin1Char(' ') + word;
        if (!lines.isEmpty() && metrics.horizontalAdvance(longer) <= width)
            lines.back() = longer;
        else
            lines << word;
    }
    for (QString& line : lines)
        line = Html::Escape(line);
    return lines.join(QLatin1String("<br>"));
}

ValueScale AddBars(QChart& chart, const Chart& figure)
{
    auto* bars = new QBarSeries;
    const std::vector<std::size_t> styles = StyleSlots(figure);
    ValueScale scale = Scale(figure);
    QAbstractAxis* y = YAxis(figure, scale, 0);
    const double noBar = scale.logarithmic ? scale.low : 0.0;
    for (std::size_t index = 0; index < figure.series.size(); ++index) {
        const ChartSeries& data = figure.series[index];
        const std::size_t slot = styles[index];
        auto* set = new QBarSet(Html::Escape(data.name));
        set->setColor(SeriesColour(slot));
        set->setBorderColor(SeriesColour(slot));
        if (data.companion)
            set->setBrush(QBrush(SeriesColour(slot), Qt::FDiagPattern));
        else if (slot >= PaletteSize)
            set->setBrush(QBrush(SeriesColour(slot), slot / PaletteSize % 2 ? Qt::BDiagPattern : Qt::Dense3Pattern));
        // A category the series has no figure for gets no bar: one of no height, which on a logarithmic axis
        // is one down to the axis' foot, since 0 has no logarithm.
        std::vector<double> values(figure.categories.size(), noBar);
        for (const QPointF& point : data.points)
            if (point.x() >= 0 && point.x() < values.size())
                values[std::size_t(point.x())] = scale.Drawn(point.y());
        for (double value : values)
            *set << value;
        bars->append(set);
    }
    chart.addSeries(bars);
    auto* x = new QBarCategoryAxis;
    const double labelWidth = double(Width - PlotMargin) / double(figure.categories.size() + 1) - LabelMargins;
    for (const QString& category : figure.categories)
        x->append(WrappedCategory(category, labelWidth));
    x->setTitleText(figure.xTitle);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    return scale;
}

// The SVG element alone, sized by the page, with its text alternative named.
QString InlineSvg(const QByteArray& document, const Chart& figure)
{
    QString svg = QString::fromUtf8(document);
    svg.remove(0, svg.indexOf(QLatin1String("<svg")));
    static const QRegularExpression size(QStringLiteral("\\s(width|height)=\"[^\"]*\""));
    const int tagEnd = svg.indexOf(QLatin1Char('>'));
    QString tag = svg.left(tagEnd);
    tag.remove(size);
    tag += QStringLiteral(" role=\"img\" aria-labelledby=\"%1-caption\" class=\"chart-svg\"").arg(figure.id);
    // The generator numbers its gradients afresh in each chart: on one page the names must differ.
    QString content = svg.mid(tagEnd);
    static const QRegularExpression id(QStringLiteral("(id=\"|url\\(#)([A-Za-z][\\w-]*)"));
    content.replace(id, QStringLiteral("\\1%1-\\2").arg(figure.id));
    return tag + content;
}

// Each line's number at its last point, in its colour: the page's legend names the numbers.
void NumberLines(QChart& chart, const Chart& figure)
{
    const QList<QAbstractSeries*> drawn = chart.series();
    const std::vector<std::size_t> styles = StyleSlots(figure);
    for (std::size_t index = 0; index < figure.series.size(); ++index) {
        const std::vector<QPointF>& points = figure.series[index].points;
        const auto last = std::find_if(points.rbegin(), points.rend(),
                                       [](const QPointF& point) { return !std::isnan(point.y()); });
        if (last == points.rend() || drawn.isEmpty())
            continue;
        // Every series of a line chart shares its axes, so any maps a point.
        const QPointF end = chart.mapToPosition(*last, drawn.front());
        auto* number = new QGraphicsSimpleTextItem(QString::number(index + 1), &chart); // plain text
        number->setFont(Font(10, true));
        number->setBrush(SeriesColour(styles[index]));
        number->setPos(end + QPointF(3, -6));
    }
}

// A vertical dashed line at each marker, across the plot, with its label at the top.
void DrawMarkers(QChart& chart, const Chart& figure, QAbstractSeries* series)
{
    const QRectF plot = chart.plotArea();
    const QFontMetricsF metrics(Font(11));
    for (std::size_t index = 0; index < figure.markers.size(); ++index) {
        const ChartMarker& marker = figure.markers[index];
        const double x = chart.mapToPosition(QPointF(marker.x, 1), series).x();
        auto* line = new QGraphicsLineItem(x, plot.top(), x, plot.bottom(), &chart);
        line->setPen(QPen(QColor(QStringLiteral("#333333")), 1.5, Qt::DashLine));
        auto* label = new QGraphicsSimpleTextItem(marker.label, &chart); // plain text
        label->setFont(Font(11));
        // Right of its line where the label fits the chart, else left of it; markers close together
        // take a row each, so that no label covers another.
        const double width = metrics.horizontalAdvance(marker.label);
        const double left = x + 3 + width <= Width - 4 ? x + 3 : std::max(2.0, x - 3 - width);
        label->setPos(left, plot.top() + 2 + 13 * double(index % 3));
        // On white, so that a line it crosses leaves it legible.
        auto* backing = new QGraphicsRectItem(label->boundingRect().translated(label->pos()).adjusted(-1, 0, 1, 0), &chart);
        backing->setBrush(Qt::white);
        backing->setPen(Qt::NoPen);
        backing->setZValue(10); // above every marker's line
        label->setZValue(11);
    }
}

// The band across the plot, shaded, its middle a line, its label inside it at the right.
void DrawBand(QChart& chart, const Chart& figure, QAbstractSeries* series)
{
    const ChartBand& band = figure.band;
    if (!std::isfinite(band.low) || !std::isfinite(band.high))
        return;
    const QRectF plot = chart.plotArea();
    const double top = std::max(plot.top(), chart.mapToPosition(QPointF(0, band.high), series).y());
    const double bottom = std::min(plot.bottom(), chart.mapToPosition(QPointF(0, band.low), series).y());
    auto* shade = new QGraphicsRectItem(plot.left(), top, plot.width(), std::max(1.0, bottom - top), &chart);
    shade->setBrush(QColor(0x4e, 0x79, 0xa7, 40));
    shade->setPen(Qt::NoPen);
    shade->setZValue(-1); // beneath the points
    if (std::isfinite(band.middle)) {
        const double y = chart.mapToPosition(QPointF(0, band.middle), series).y();
        auto* middle = new QGraphicsLineItem(plot.left(), y, plot.right(), y, &chart);
        middle->setPen(QPen(QColor(QStringLiteral("#4e79a7")), 1.5, Qt::DashLine));
    }
    auto* label = new QGraphicsSimpleTextItem(band.label, &chart); // plain text
    label->setFont(Font(10));
    label->setBrush(QColor(QStringLiteral("#2d4a6b")));
    // Above the band at the left: a comparison's fastest runs are there, and stand in the band.
    label->setPos(plot.left() + 4, top - QFontMetricsF(Font(10)).height() - 1);
}

// Each label beside its point: right of it where it fits the chart, else left of it; moved up or down, a
// line at a time, the nearest way clear of the labels drawn before it.
void DrawLabels(QChart& chart, const Chart& figure, QAbstractSeries* series)
{
    const QFontMetricsF metrics(Font(10, true));
    const QRectF plot = chart.plotArea();
    std::vector<QRectF> taken;
    for (const ChartLabel& one : figure.labels) {
        const QPointF at = chart.mapToPosition(one.at, series);
        const double width = metrics.horizontalAdvance(one.text);
        const double left = at.x() + 7 + width <= Width - 2 ? at.x() + 7 : std::max(2.0, at.x() - 7 - width);
        const QRectF first(left, at.y() - metrics.height() / 2, width, metrics.height());
        QRectF place = first;
        for (int shift = 1;
             shift < 40
             && std::any_of(taken.begin(), taken.end(), [&place](const QRectF& other) { return other.intersects(place); });
             ++shift) {
            const int away = (shift + 1) / 2;
            const double lines = away * (shift % 2 ? 1.0 : -1.0);
            place = first.translated(0, lines * metrics.height());
            if (place.top() < plot.top() || place.bottom() > plot.bottom() + metrics.height())
                place = first; // off the plot: tried the other way next
        }
        taken.push_back(place);
        auto* backing = new QGraphicsRectItem(place.adjusted(-1, 0, 1, 0), &chart);
        backing->setBrush(QColor(255, 255, 255, 200)); // the points behind it still show
        backing->setPen(Qt::NoPen);
        backing->setZValue(10);
        auto* text = new QGraphicsSimpleTextItem(one.text, &chart); // plain text
        text->setFont(Font(10, true));
        text->setBrush(QColor(QStringLiteral("#222222")));
        text->setPos(place.topLeft());
        text->setZValue(11);
    }
}

// A figure beyond the axis: which series, where on the chart, and its value.
struct BeyondFigure {
    enum class Edge { Top, Bottom, Right };
    std::size_t series = 0;
    QPointF point;
    Edge edge = Edge::Top;
};

std::vector<BeyondFigure> Beyond(const Chart& figure, const ValueScale& scale)
{
    using Edge = BeyondFigure::Edge;
    std::vector<BeyondFigure> beyond;
    for (std::size_t index = 0; index < figure.series.size(); ++index)
        for (const QPointF& point : figure.series[index].points) {
            if (scale.Above(point.y()))
                beyond.push_back({index, point, Edge::Top});
            else if (scale.Below(point.y()))
                beyond.push_back({index, point, Edge::Bottom});
            else if (scale.RightOf(point.x()))
                beyond.push_back({index, point, Edge::Right});
        }
    return beyond;
}

// A triangle in the series' colour where each figure beyond the axis is drawn, at the edge it passes,
// pointing the way it goes, and the figure beside it.
void MarkBeyond(QChart& chart, const Chart& figure, const ValueScale& scale, const std::vector<BeyondFigure>& beyond)
{
    const QList<QAbstractSeries*> drawn = chart.series();
    if (drawn.isEmpty())
        return;
    const std::vector<std::size_t> styles = StyleSlots(figure);
    for (const BeyondFigure& figureBeyond : beyond) {
        QAbstractSeries* series = drawn.front();
        double x = figureBeyond.point.x();
        if (figure.kind == Chart::Kind::Bars) {
            // Grouped bars share their category's half: each set its slice, side by side.
            const double slice = static_cast<QBarSeries*>(series)->barWidth() / double(figure.series.size());
            x += -0.5 * slice * double(figure.series.size()) + slice * (double(figureBeyond.series) + 0.5);
        }
        using Edge = BeyondFigure::Edge;
        const Edge edge = figureBeyond.edge;
        const QPointF at = chart.mapToPosition(QPointF(scale.DrawnX(x), scale.Drawn(figureBeyond.point.y())), series);
        const QPolygonF triangle = edge == Edge::Right ? QPolygonF{{0, -6}, {0, 6}, {9, 0}}
                                   : edge == Edge::Top ? QPolygonF{{-6, 0}, {6, 0}, {0, -9}}
                                                       : QPolygonF{{-6, 0}, {6, 0}, {0, 9}};
        auto* mark = new QGraphicsPolygonItem(triangle.translated(at), &chart);
        mark->setBrush(SeriesColour(styles[figureBeyond.series]));
        mark->setPen(QPen(QColor(QStringLiteral("#333333")), 1));
        const double shown = edge == Edge::Right ? figureBeyond.point.x() : figureBeyond.point.y();
        auto* value = new QGraphicsSimpleTextItem(QString::number(shown, 'g', 4), &chart); // plain text
        value->setFont(Font(10, true));
        value->setPos(at + (edge == Edge::Right ? QPointF(-30, -18) : QPointF(7, edge == Edge::Top ? -11 : 0)));
    }
}

// Beneath the chart, the figures beyond its axis with their values: the first few, and how many more.
QString BeyondNote(const Chart& figure, const std::vector<BeyondFigure>& beyond)
{
    if (beyond.empty())
        return {};
    constexpr std::size_t named = 5;
    QStringList figures;
    for (std::size_t index = 0; index < beyond.size() && index < named; ++index) {
        const BeyondFigure& one = beyond[index];
        const double x = one.point.x();
        const QString where = figure.kind == Chart::Kind::Bars && x >= 0 && x < figure.categories.size()
                                  ? figure.categories[int(x)]
                                  : figure.xTitle + QLatin1Char(' ') + QString::number(x, 'g', 4);
        figures << QStringLiteral("%1 at %2: %3")
                       .arg(figure.series[one.series].name, where, QString::number(one.point.y(), 'g', 4));
    }
    if (beyond.size() > named)
        figures << QStringLiteral("%1 more").arg(beyond.size() - named);
    return QStringLiteral("<br><span class=\"chart-beyond\">Beyond the axis, which spans at most %1 decades, and drawn at its "
                          "edge (a triangle marks each): %2.</span>")
        .arg(MostDecades)
        .arg(Html::Escape(figures.join(QStringLiteral("; "))));
}

// The series' names beneath the chart, numbered as the chart numbers its lines, each with its colour and
// dash, in as many columns as the page's width holds.
QString PageLegend(const Chart& figure)
{
    QString html = QStringLiteral("<ol class=\"chart-legend\" style=\"column-width: 21em; list-style: none; padding: 0; "
                                  "margin: .5em 0; font-size: .85em\">");
    const std::vector<std::size_t> styles = StyleSlots(figure);
    for (std::size_t index = 0; index < figure.series.size(); ++index) {
        const ChartSeries& data = figure.series[index];
        const std::size_t slot = styles[index];
        // A hatched bar's swatch broken as its hatching is.
        const QString dash = figure.kind == Chart::Kind::Lines ? SvgDash(LineDash(data, slot))
                             : data.companion                  ? QStringLiteral("3,2")
                                                               : QString();
        if (data.line == ChartSeries::Line::Points && figure.kind == Chart::Kind::Lines) {
            html += QStringLiteral("<li style=\"break-inside: avoid\"><svg width=\"30\" height=\"10\" aria-hidden=\"true\">"
                                   "<circle cx=\"15\" cy=\"5\" r=\"4\" fill=\"%4\" stroke=\"%1\" stroke-width=\"2\"/></svg> "
                                   "<b>%2</b> %3</li>")
                        .arg(SeriesColour(slot).name(), QString::number(index + 1), Html::Escape(data.name),
                             data.companion ? QStringLiteral("white") : SeriesColour(slot).name());
            continue;
        }
        html += QStringLiteral("<li style=\"break-inside: avoid\"><svg width=\"30\" height=\"10\" aria-hidden=\"true\">"
                               "<line x1=\"0\" y1=\"5\" x2=\"30\" y2=\"5\" stroke=\"%1\" stroke-width=\"%2\"%3/></svg> "
                               "<b>%4</b> %5</li>")
                    .arg(SeriesColour(slot).name(),
                         figure.kind == Chart::Kind::Lines ? QString::number(SeriesWidth(slot) + 0.5) : QStringLiteral("8"),
                         dash.isEmpty() ? QString() : QStringLiteral(" stroke-dasharray=\"%1\"").arg(dash),
                         QString::number(index + 1), Html::Escape(data.name));
    }
    return html + QStringLiteral("</ol>");
}

QString Number(double value)
{
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'g', 4);
}

// A charted figure as the section's table beside the chart writes it: 22.00 there is 22.00 here.
QString FigureText(double value)
{
    return std::isnan(value) ? QStringLiteral("-") : QString::fromStdString(NumberText::Figure(value, 2));
}

// The figures drawn, one row an x value (or a category), one column a series.
QString DataTable(const Chart& figure)
{
    QString html = QStringLiteral("<table class=\"chart-data\"><caption>Figures of the chart: %1</caption><thead><tr>"
                                  "<th scope=\"col\">%2</th>")
                       .arg(Html::Escape(figure.title), Html::Escape(figure.xTitle));
    for (const ChartSeries& data : figure.series)
        html += QStringLiteral("<th scope=\"col\">%1</th>").arg(Html::Escape(data.name));
    html += QStringLiteral("</tr></thead><tbody>");
    std::map<double, std::vector<double>> rows;
    for (std::size_t column = 0; column < figure.series.size(); ++column)
        for (const QPointF& point : figure.series[column].points) {
            if (std::isnan(point.y()))
                continue; // a gap in the line
            auto& row = rows[point.x()];
            row.resize(figure.series.size(), NAN);
            row[column] = point.y();
        }
    for (auto& [x, values] : rows) {
        values.resize(figure.series.size(), NAN);
        const bool named = figure.kind == Chart::Kind::Lines && x >= 1 && x <= figure.xNames.size() && x == std::floor(x);
        const QString label = figure.kind == Chart::Kind::Bars && x >= 0 && x < figure.categories.size()
                                  ? figure.categories[int(x)]
                              : named ? figure.xNames[int(x) - 1]
                                      : Number(x);
        html += QStringLiteral("<tr><th scope=\"row\">%1</th>").arg(Html::Escape(label));
        for (double value : values)
            html += QStringLiteral("<td>%1</td>").arg(FigureText(value));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</tbody></table>");
}

} // namespace

QString ChartFigure(const Chart& figure)
{
    // The scene owns the chart, and draws it as laid out for the size asked.
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(figure.title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    const ValueScale scale = figure.kind == Chart::Kind::Lines ? AddLines(*chart, figure) : AddBars(*chart, figure);
    const std::vector<BeyondFigure> beyond = Beyond(figure, scale);
    SetFonts(*chart);
    const bool ownLegend = LegendFits(figure);
    chart->legend()->setVisible(ownLegend);
    chart->resize(Width, Height);
    chart->layout()->activate();
    const QList<QAbstractSeries*> drawn = chart->series();
    if (!ownLegend && figure.kind == Chart::Kind::Lines)
        NumberLines(*chart, figure);
    if (!drawn.isEmpty()) {
        DrawBand(*chart, figure, drawn.first());
        DrawMarkers(*chart, figure, drawn.first());
        DrawLabels(*chart, figure, drawn.first());
    }
    MarkBeyond(*chart, figure, scale, beyond);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(Width, Height));
    generator.setViewBox(QRect(0, 0, Width, Height));
    generator.setTitle(figure.title);
    QPainter painter(&generator);
    scene.render(&painter, QRectF(0, 0, Width, Height), QRectF(0, 0, Width, Height));
    painter.end();

    QStringList points;
    for (const ChartSeries& data : figure.series)
        points << QString::number(data.points.size());
    return QStringLiteral("<figure class=\"chart\" id=\"%1\" data-kind=\"%2\" data-series=\"%3\" data-points=\"%4\""
                          " data-beyond=\"%8\">%5<figcaption id=\"%1-caption\">%6</figcaption>%7</figure>\n")
        .arg(figure.id, figure.kind == Chart::Kind::Lines ? QStringLiteral("lines") : QStringLiteral("bars"),
             QString::number(figure.series.size()), points.join(QLatin1Char(',')), InlineSvg(buffer.data(), figure),
             Html::Escape(figure.title) + BeyondNote(figure, beyond),
             (ownLegend ? QString() : PageLegend(figure)) + QStringLiteral("<div style=\"overflow-x: auto\">")
                 + DataTable(figure) + QStringLiteral("</div>"),
             QString::number(beyond.size()));
}

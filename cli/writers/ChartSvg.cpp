#include "ChartSvg.h"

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
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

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

QValueAxis* ValueAxis(const QString& title, double low, double high)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%g"));
    return axis;
}

void AddLines(QChart& chart, const Chart& figure)
{
    double xHigh = 1;
    double yHigh = 1;
    for (const ChartSeries& data : figure.series)
        for (const QPointF& point : data.points) {
            xHigh = std::max(xHigh, point.x());
            yHigh = std::max(yHigh, point.y());
        }
    QValueAxis* x = ValueAxis(figure.xTitle, 0, xHigh);
    QValueAxis* y = ValueAxis(figure.yTitle, 0, yHigh * 1.05);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    for (const ChartSeries& data : figure.series) {
        auto* series = new QLineSeries;
        series->setName(data.name);
        for (const QPointF& point : data.points)
            series->append(point);
        series->setPointsVisible(data.line != ChartSeries::Line::Bound);
        chart.addSeries(series);
        if (data.line != ChartSeries::Line::Measured) {
            QPen pen = series->pen();
            pen.setStyle(data.line == ChartSeries::Line::Reference ? Qt::DashLine : Qt::DotLine);
            series->setPen(pen);
        }
        series->attachAxis(x);
        series->attachAxis(y);
    }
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

void AddBars(QChart& chart, const Chart& figure)
{
    auto* bars = new QBarSeries;
    double yHigh = 0;
    for (const ChartSeries& data : figure.series) {
        auto* set = new QBarSet(data.name);
        std::vector<double> values(figure.categories.size(), 0.0);
        for (const QPointF& point : data.points)
            if (point.x() >= 0 && point.x() < values.size())
                values[std::size_t(point.x())] = point.y();
        for (double value : values) {
            *set << value;
            yHigh = std::max(yHigh, value);
        }
        bars->append(set);
    }
    chart.addSeries(bars);
    auto* x = new QBarCategoryAxis;
    const double labelWidth = double(Width - PlotMargin) / double(figure.categories.size() + 1) - LabelMargins;
    for (const QString& category : figure.categories)
        x->append(WrappedCategory(category, labelWidth));
    x->setTitleText(figure.xTitle);
    QValueAxis* y = ValueAxis(figure.yTitle, 0, yHigh > 0 ? yHigh * 1.05 : 1);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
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

QString Number(double value)
{
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'g', 4);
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
            auto& row = rows[point.x()];
            row.resize(figure.series.size(), NAN);
            row[column] = point.y();
        }
    for (auto& [x, values] : rows) {
        values.resize(figure.series.size(), NAN);
        const QString label = figure.kind == Chart::Kind::Bars && x >= 0 && x < figure.categories.size()
                                  ? figure.categories[int(x)]
                                  : Number(x);
        html += QStringLiteral("<tr><th scope=\"row\">%1</th>").arg(Html::Escape(label));
        for (double value : values)
            html += QStringLiteral("<td>%1</td>").arg(Number(value));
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
    if (figure.kind == Chart::Kind::Lines)
        AddLines(*chart, figure);
    else
        AddBars(*chart, figure);
    SetFonts(*chart);
    chart->resize(Width, Height);
    chart->layout()->activate();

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
    return QStringLiteral("<figure class=\"chart\" id=\"%1\" data-kind=\"%2\" data-series=\"%3\" data-points=\"%4\">"
                          "%5<figcaption id=\"%1-caption\">%6</figcaption>%7</figure>\n")
        .arg(figure.id, figure.kind == Chart::Kind::Lines ? QStringLiteral("lines") : QStringLiteral("bars"),
             QString::number(figure.series.size()), points.join(QLatin1Char(',')), InlineSvg(buffer.data(), figure),
             Html::Escape(figure.title), DataTable(figure));
}

#include "views/ui/StatsCharts.h"

#include "reports/PictureReport.h"
#include "reports/RenderedReport.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QValueAxis>
#include <stdexcept>

namespace views {

TurnoverChart::TurnoverChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("ChartObrat"));
    setRenderHint(QPainter::Antialiasing);
    chart()->setTitle(QStringLiteral("Obrat s DPH po měsících"));
    chart()->legend()->setAlignment(Qt::AlignBottom);
    setMinimumHeight(180);
    // The axes stay; each showing replaces the series and the labels.
    m_x = new QBarCategoryAxis(this);
    m_y = new QValueAxis(this);
    m_y->setLabelFormat(QStringLiteral("%.0f"));
    chart()->addAxis(m_x, Qt::AlignBottom);
    chart()->addAxis(m_y, Qt::AlignLeft);
}

void TurnoverChart::Show(const std::vector<ChartMonth>& months) {
    // New series mean a new layout of the whole chart: only for new values.
    if (m_series && months == m_shown)
        return;
    m_shown = months;
    QChart* c = chart();
    c->removeAllSeries();
    m_categories.clear();
    m_series = new QBarSeries();
    auto* current = new QBarSet(QStringLiteral("Obrat s DPH"));
    auto* before = new QBarSet(QStringLiteral("Předchozí rok"));
    bool anyBefore = false;
    double top = 0;
    for (const ChartMonth& m : months) {
        *current << m.sumaDph;
        *before << m.previousYear.value_or(0.0);
        anyBefore = anyBefore || m.previousYear.has_value();
        top = std::max({top, m.sumaDph, m.previousYear.value_or(0.0)});
        m_categories << QStringLiteral("%1/%2")
                            .arg(m.mesic, 2, 10, QLatin1Char('0'))
                            .arg(m.rok % 100, 2, 10, QLatin1Char('0'));
    }
    m_series->append(current);
    if (anyBefore)
        m_series->append(before);
    else
        delete before;
    c->addSeries(m_series);
    m_x->clear();
    m_x->append(m_categories);
    // Beyond a year of months the labels stand upright, so that none is cut.
    m_x->setLabelsAngle(m_categories.size() > 12 ? -90 : 0);
    m_series->attachAxis(m_x);
    // Round steps (0, 20 000, 40 000 ...) read better than a tenth above the top.
    m_y->setRange(0, top > 0 ? top * 1.05 : 1);
    m_y->setTickCount(5);
    m_y->applyNiceNumbers();
    m_series->attachAxis(m_y);
}

ManufacturerChart::ManufacturerChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("ChartVyrobci"));
    setRenderHint(QPainter::Antialiasing);
    chart()->setTitle(QStringLiteral("Největší výrobci"));
    chart()->legend()->setAlignment(Qt::AlignRight);
    setMinimumWidth(260);
}

void ManufacturerChart::Show(const std::vector<ChartShare>& shares) {
    if (m_series && shares == m_shown)
        return;
    m_shown = shares;
    QChart* c = chart();
    c->removeAllSeries();
    m_series = new QPieSeries();
    for (const ChartShare& s : shares)
        if (s.sumaDph > 0)
            m_series->append(s.name, s.sumaDph);
    c->addSeries(m_series);
}

void SaveChartPicture(QChartView& chart, const QString& path) {
    if (!chart.grab().save(path, "PNG"))
        throw std::runtime_error(
            QStringLiteral("Obrázek grafu nelze uložit do souboru %1.").arg(path).toStdString());
}

QImage ChartPrintPicture(QChartView& view) {
    // The chart laid out again for the page's shape, at the size it has on
    // paper on a screen of 96 dots per inch (so its texts keep their size),
    // then drawn at print resolution. The view gets its layout back after.
    QChart* chart = view.chart();
    const QSizeF mm = reports::PictureSizeMm(QSizeF(16, 9));
    const QSizeF paper(mm.width() / 25.4 * 96, mm.height() / 25.4 * 96);
    const QSizeF kept = chart->size();
    chart->resize(paper);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage picture = reports::BlankPicture(reports::PicturePixels(paper), reports::PictureDpi);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        view.scene()->render(&painter, QRectF(picture.rect()), QRectF(chart->pos(), paper),
                             Qt::KeepAspectRatio);
    }
    chart->resize(kept);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return picture;
}

} // namespace views

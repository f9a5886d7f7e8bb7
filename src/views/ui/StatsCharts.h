#pragma once

// The pictures of the statistics window: the turnover per month against the
// year before, and the largest manufacturers' shares.

#include "views/Statistics.h"

#include <QImage>
#include <QtCharts/QChartView>
#include <vector>

QT_BEGIN_NAMESPACE
class QBarCategoryAxis;
class QBarSeries;
class QValueAxis;
class QPieSeries;
QT_END_NAMESPACE

namespace views {

// Bars of the turnover with VAT per listed month ("Obrat s DPH") and of the
// same months a year before ("Předchozí rok", zero where there is none).
class TurnoverChart : public QChartView {
    Q_OBJECT
public:
    explicit TurnoverChart(QWidget* parent = nullptr);
    // Replaces the bars; the same months as shown leave the chart as it is.
    void Show(const std::vector<ChartMonth>& months);
    QBarSeries* Series() const { return m_series; }
    // The month labels under the bars ("mm/yy").
    QStringList Categories() const { return m_categories; }

private:
    QBarCategoryAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    QBarSeries* m_series = nullptr;
    QStringList m_categories;
    std::vector<ChartMonth> m_shown;
};

// A pie of the manufacturers' shares of the turnover with VAT.
class ManufacturerChart : public QChartView {
    Q_OBJECT
public:
    explicit ManufacturerChart(QWidget* parent = nullptr);
    // Replaces the slices; the same shares as shown leave the chart as it is.
    void Show(const std::vector<ChartShare>& shares);
    QPieSeries* Series() const { return m_series; }

private:
    QPieSeries* m_series = nullptr;
    std::vector<ChartShare> m_shown;
};

// Saves the chart as a PNG picture; throws std::runtime_error (Czech) when
// the file cannot be written.
void SaveChartPicture(QChartView& chart, const QString& path);

// The chart laid out for a printed page and drawn at print resolution
// (reports::PicturePixels), for the report that prints it.
QImage ChartPrintPicture(QChartView& chart);

} // namespace views

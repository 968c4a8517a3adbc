// Charts beyond the screen's own layout and figures: text kept off the data, overlays on the
// axis of the highest tube voltage, the publication style one column wide, the fluence scale,
// round ticks and the plotted numbers.
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <numbers>

#include "chart_content.h"
#include "chart_curves.h"
#include "chart_style.h"
#include "condition_lines.h"
#include "figure_command.h"
#include "figure_export.h"
#include "results_reader.h"
#include "spectrum_chart.h"
#include "viewer_test_support.h"

using namespace velmora;

namespace {

const QColor white(255, 255, 255);

// Only the curves and bands of a chart, painted at its surface's size.
QImage data_pixels(const Chart& chart) {
  QImage image(chart.surface_size(), QImage::Format_RGB32);
  QPainter painter(&image);
  paint_chart(painter, chart, QSizeF(image.size()),
              [](const ChartItem& item) { return item.role == ChartItem::Role::data; });
  return image;
}

// The texts of the condition lines and the legend whose boxes cover a pixel of a curve or band.
QStringList texts_on_data(const Chart& chart) {
  const QImage data = data_pixels(chart);
  QStringList covering;
  for (const ChartItem& item : chart.items()) {
    if (item.kind != ChartItem::Kind::text ||
        (item.role != ChartItem::Role::header && item.role != ChartItem::Role::legend)) {
      continue;
    }
    const QRect box = text_box(chart, item).toAlignedRect() & data.rect();
    bool covers = false;
    for (int y = box.top(); y <= box.bottom() && !covers; ++y) {
      for (int x = box.left(); x <= box.right() && !covers; ++x) covers = data.pixelColor(x, y) != white;
    }
    if (covers) covering << item.text;
  }
  return covering;
}

// The rightmost column of the data pixels, or -1.
int rightmost_data_column(const Chart& chart) {
  const QImage data = data_pixels(chart);
  for (int x = data.width() - 1; x >= 0; --x) {
    for (int y = 0; y < data.height(); ++y) {
      if (data.pixelColor(x, y) != white) return x;
    }
  }
  return -1;
}

}  // namespace

class TestChartFigures : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void text_stays_off_the_data_data();
  void text_stays_off_the_data();
  void publication_style_one_column_wide();
  void round_ticks_data();
  void round_ticks();
  void fluence_scale_compares_runs_of_any_fluence();
  void plotted_numbers();
  void conditions_in_one_line_data();
  void conditions_in_one_line();

 private:
  std::shared_ptr<const PlottedFile> file(const QString& name, double kv);
  // Draws the files as the viewer does: the first with "Graph draw", the others read and drawn
  // over it (normalisation on for every graph).
  Chart overlay(const std::vector<std::shared_ptr<const PlottedFile>>& files, int depth_option, EnergyAxis axis,
                ValueScale scale = ValueScale::relative);

  QTemporaryDir scratch_;
};

void TestChartFigures::initTestCase() { QVERIFY(scratch_.isValid()); }

std::shared_ptr<const PlottedFile> TestChartFigures::file(const QString& name, double kv) {
  const QString path = scratch_.filePath(name);
  [&] { QVERIFY(viewer_test::write_file(path, viewer_test::results_file_text(kv))); }();
  const auto content = read_results_file(path);
  const QString sigma_path = scratch_.filePath("sigma_" + name);
  [&] { QVERIFY(viewer_test::write_file(sigma_path, viewer_test::sigma_file_text(kv, 0.05))); }();
  const auto sigma = read_results_file(sigma_path);
  if (!content || !sigma) return nullptr;
  return plotted_file(name, *content, &sigma->rows);
}

Chart TestChartFigures::overlay(const std::vector<std::shared_ptr<const PlottedFile>>& files, int depth_option,
                                EnergyAxis axis, ValueScale scale) {
  GraphChoice choice;
  choice.depth_option = depth_option;
  choice.bands = true;
  choice.axis = axis;
  choice.scale = scale;
  return chart_of_files(files, choice, viewer_chart_size);
}

void TestChartFigures::text_stays_off_the_data_data() {
  QTest::addColumn<int>("which");
  QTest::addColumn<double>("axis_kev");
  QTest::addColumn<bool>("on_screen_layout");
  QTest::newRow("80 kV, 10 cm, tube-voltage axis") << 0 << 80.0 << false;
  QTest::newRow("80 kV, then 120 kV over it") << 1 << 120.0 << false;
  QTest::newRow("120 kV, then 80 kV over it") << 2 << 120.0 << false;
  QTest::newRow("80 + 120 kV, publication figure") << 3 << 120.0 << false;
  QTest::newRow("120 + 80 kV, screen figure") << 4 << 120.0 << false;
  QTest::newRow("300 kV on the 300 keV axis, screen figure") << 5 << 300.0 << false;
  QTest::newRow("fluence scale, incident and 20 cm of both") << 6 << 120.0 << false;
  // The control: the screen's own layout does print its condition lines over a flat curve.
  QTest::newRow("the screen's own layout over a flat curve") << 7 << 300.0 << true;
}

void TestChartFigures::text_stays_off_the_data() {
  QFETCH(int, which);
  QFETCH(double, axis_kev);
  QFETCH(bool, on_screen_layout);
  const auto kv80 = file("run80.csv", 80);
  const auto kv120 = file("run120.csv", 120);
  QVERIFY(kv80 && kv120);
  Chart chart;
  switch (which) {
    case 0:
      chart = overlay({kv80}, 4, EnergyAxis::tube_voltage);
      break;
    case 1:
      chart = overlay({kv80, kv120}, 4, EnergyAxis::tube_voltage);
      break;
    case 2:
      chart = overlay({kv120, kv80}, 4, EnergyAxis::tube_voltage);
      break;
    case 3:
      chart = figure_chart(overlay({kv80, kv120}, 4, EnergyAxis::tube_voltage), FigureStyle::publication);
      break;
    case 4:
      chart = figure_chart(overlay({kv120, kv80}, 4, EnergyAxis::tube_voltage), FigureStyle::screen);
      break;
    case 5:
      chart = figure_chart(overlay({file("run300.csv", 300)}, 1, EnergyAxis::full), FigureStyle::screen);
      break;
    case 6: {
      Chart shown = overlay({kv80, kv120}, 0, EnergyAxis::tube_voltage, ValueScale::fluence);
      PlotSettings settings{1, 1, 1.0, 0, 0};
      PlotWindowValues values;
      for (const auto& each : {kv80, kv120}) {
        GraphChoice choice;
        choice.file = each;
        choice.depth_option = 6;
        choice.bands = true;
        choice.axis = EnergyAxis::tube_voltage;
        choice.scale = ValueScale::fluence;
        draw_graph(shown, settings, values, choice);
      }
      chart = shown;
      break;
    }
    default: {
      ResultsFileContent flat;
      flat.header_lines = viewer_test::condition_lines(300);
      flat.rows.loaded_row_count = 600;
      for (int n = 1; n <= 600; ++n) {
        flat.rows.loaded_tally[1][1][n] = 60;
        flat.rows.loaded_tally[1][2][n] = 40;
        flat.rows.loaded_tally[1][3][n] = 100;
      }
      flat.max_total_all_depths = 100;
      chart = overlay({plotted_file("flat.csv", flat, nullptr)}, 1, EnergyAxis::full);
      break;
    }
  }
  QCOMPARE(screen_layout(*chart.state().content), on_screen_layout && which == 7);
  QCOMPARE(chart.state().axis_kev, axis_kev);
  const QStringList covering = texts_on_data(chart);
  if (on_screen_layout) {
    QVERIFY(!covering.isEmpty());
    return;
  }
  QVERIFY2(covering.isEmpty(), qPrintable(covering.join(" | ")));
  // The data reach the frame's right part: no file is cut at a lower tube voltage.
  if (axis_kev == 120) {
    QVERIFY(rightmost_data_column(chart) > chart.to_pixel(energy_x(100, axis_kev), 0).x());
  }
}

void TestChartFigures::publication_style_one_column_wide() {
  const Chart shown = overlay({file("run80.csv", 80)}, 4, EnergyAxis::tube_voltage);
  const Chart figure = figure_chart(shown, FigureStyle::publication);
  QCOMPARE(figure.surface_size().width(), 1004);  // 8.5 cm at 300 pixels to the inch
  QCOMPARE(figure.dots_per_inch(), 300.0);
  // Printed one column wide, no text is smaller than 7 points; axis labels are 8.
  const double points_per_pixel = column_width_cm / 2.54 * 72 / figure.surface_size().width();
  double smallest = 1e9;
  int turned = 0;
  int energy_labels = 0;
  int value_labels = 0;
  QString texts;
  for (const ChartItem& item : figure.items()) {
    if (item.kind != ChartItem::Kind::text) continue;
    smallest = std::min(smallest, item.font.pixelSize() * points_per_pixel);
    texts += item.text + '|';
    if (item.angle == 90) ++turned;
    bool number = false;
    item.text.toDouble(&number);
    if (number && item.role == ChartItem::Role::frame) (item.points[0].y() < 0 ? energy_labels : value_labels) += 1;
  }
  QVERIFY2(smallest >= 6.9, qPrintable(QString::number(smallest)));
  // A turned vertical title with its unit; ticks at round numbers, five to ten steps.
  QCOMPARE(turned, 1);
  QVERIFY(texts.contains("Relative photon fluence per 0.5 keV"));
  QCOMPARE(energy_labels, 9);  // 0, 10, ..., 80 keV
  QCOMPARE(value_labels, 6);   // 0.0, 0.2, ..., 1.0
  // The bands are named, and every curve is drawn in a colour of the palette, each kind in a
  // line style of its own.
  QVERIFY(texts.contains(QString::fromUtf8("shaded: ±1 sd")));
  const QList<QColor> palette = {QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00), QColor(0, 0, 0)};
  QSet<int> styles;
  for (const ChartItem& item : figure.items()) {
    if (item.role != ChartItem::Role::data || item.kind != ChartItem::Kind::polyline) continue;
    QVERIFY2(palette.contains(item.colour), qPrintable(item.colour.name()));
    styles.insert(int(item.style));
  }
  QCOMPARE(styles.size(), 3);
  // Several files: a colour for each.
  const Chart two = figure_chart(overlay({file("run80.csv", 80), file("run120.csv", 120)}, 4, EnergyAxis::tube_voltage),
                                 FigureStyle::publication);
  QSet<QRgb> colours;
  for (const ChartItem& item : two.items()) {
    if (item.role == ChartItem::Role::data && item.kind == ChartItem::Kind::polyline) colours.insert(item.colour.rgb());
  }
  QCOMPARE(colours.size(), 2);
}

void TestChartFigures::round_ticks_data() {
  QTest::addColumn<double>("range");
  QTest::addColumn<double>("step");
  QTest::addColumn<double>("top");
  QTest::newRow("300 keV") << 300.0 << 50.0 << 300.0;
  QTest::newRow("80 keV") << 80.0 << 10.0 << 80.0;
  QTest::newRow("120 keV") << 120.0 << 20.0 << 120.0;
  QTest::newRow("150 keV") << 150.0 << 25.0 << 150.0;
  QTest::newRow("relative 1") << 1.0 << 0.2 << 1.0;
  QTest::newRow("relative x4") << 0.25 << 0.05 << 0.25;
  QTest::newRow("a fluence") << 0.0423 << 0.005 << 0.045;
  QTest::newRow("just above a step") << 0.1001 << 0.02 << 0.12;
}

void TestChartFigures::round_ticks() {
  QFETCH(double, range);
  QFETCH(double, step);
  QFETCH(double, top);
  QCOMPARE(round_step(range), step);
  QVERIFY(qAbs(rounded_top(range) - top) < 1e-12);
  const double steps = rounded_top(range) / round_step(rounded_top(range));
  QVERIFY2(steps >= 5 - 1e-9 && steps <= 10 + 1e-9, qPrintable(QString::number(steps)));
}

void TestChartFigures::fluence_scale_compares_runs_of_any_fluence() {
  // Run b: the same spectrum from twice the fluence, so twice the counts and their deviations.
  const auto a = file("a.csv", 80);
  auto b = std::make_shared<PlottedFile>(*a);
  b->name = "b.csv";
  b->header_lines[7] = " Incident photons/cm2  =    2000000.";
  for (int n = 1; n <= 160; ++n) {
    for (int d = 1; d <= 6; ++d) {
      for (int kind = 1; kind <= 3; ++kind) b->rows.loaded_tally[d][kind][n] *= 2;
    }
  }
  b->max_total_all_depths *= 2;
  auto sigma = std::make_shared<LoadedResults>(*a->sigma);
  for (int n = 1; n <= 160; ++n) {
    for (int d = 1; d <= 6; ++d) {
      for (int kind = 1; kind <= 3; ++kind) sigma->loaded_tally[d][kind][n] *= 2;
    }
  }
  b->sigma = sigma;
  // Relative: each divided by its own largest total, the same. On the fluence scale the values
  // are the counts over the counter's cross-section, the bin width and the fluence.
  const Chart chart = overlay({a, b}, 4, EnergyAxis::tube_voltage, ValueScale::fluence);
  const ChartContent& content = *chart.state().content;
  const GraphScale scale_a = graph_scale(content, content.graphs[0]);
  const GraphScale scale_b = graph_scale(content, content.graphs[1]);
  const double per_count_1e6 = 1 / (std::numbers::pi * 0.25 * 0.5 * 1e6);
  QVERIFY(qAbs(scale_a.per_count / per_count_1e6 - 1) < 1e-12);
  for (const int n : {60, 100, 140}) {
    QVERIFY(qAbs(a->rows.loaded_tally[4][3][n] * scale_a.per_count -
                 b->rows.loaded_tally[4][3][n] * scale_b.per_count) < 1e-15);
  }
  // One frame top for both, a round value just above the largest total drawn.
  double largest = 0;
  for (int n = 1; n <= 160; ++n) largest = std::max(largest, a->rows.loaded_tally[4][3][n] * scale_a.per_count);
  const double top = frame_top_value(content);
  QVERIFY(top >= largest && top < 1.25 * largest);
  QVERIFY(qAbs(scale_a.divisor * scale_a.per_count / top - 1) < 1e-12);
  // Drawn alone, each run's curves take the same pixels.
  QCOMPARE(data_pixels(overlay({a}, 4, EnergyAxis::tube_voltage, ValueScale::fluence)),
           data_pixels(overlay({b}, 4, EnergyAxis::tube_voltage, ValueScale::fluence)));
}

void TestChartFigures::plotted_numbers() {
  const auto kv80 = file("run80.csv", 80);
  const auto kv120 = file("run120.csv", 120);
  const Chart alone = overlay({kv80}, 4, EnergyAxis::tube_voltage);
  const QString path = scratch_.filePath("numbers.csv");
  QString error;
  QVERIFY2(write_plotted_numbers(*alone.state().content, path, &error), qPrintable(error));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  file.close();
  QCOMPARE(lines.first(), QString("file,depth_cm,kind,kev,value,sd"));
  QCOMPARE(lines.size(), 1 + 3 * 160);  // primary, scatter, total over 160 bins
  // The total's largest value is 1 (divided by its own maximum); its sd is 5 % of it.
  double largest_total = 0;
  for (const QString& line : lines.mid(1)) {
    const QStringList fields = line.split(',');
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[0], QString("run80.csv"));
    QCOMPARE(fields[1], QString("10"));
    if (fields[2] != "total") continue;
    if (fields[4].toDouble() > largest_total) {
      largest_total = fields[4].toDouble();
      QVERIFY(qAbs(fields[5].toDouble() - 0.05 * largest_total) < 1e-7);
    }
  }
  QCOMPARE(largest_total, 1.0);
  // The first row: the primary count of the first bin over the largest total at 10 cm.
  double total_10cm = 0;
  for (int n = 1; n <= 160; ++n) total_10cm = std::max(total_10cm, kv80->rows.loaded_tally[4][3][n]);
  const QStringList first = lines[1].split(',');
  QCOMPARE(first.mid(0, 4), (QStringList{"run80.csv", "10", "primary", "0.25"}));
  QVERIFY(qAbs(first[4].toDouble() / (kv80->rows.loaded_tally[4][1][1] / total_10cm) - 1) < 1e-8);

  // An overlay with an incident spectrum: one block per file and depth; the incident spectrum has no depth.
  Chart both = overlay({kv80, kv120}, 0, EnergyAxis::tube_voltage);
  QVERIFY(write_plotted_numbers(*both.state().content, path, &error));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QStringList rows = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  file.close();
  QCOMPARE(rows.size(), 1 + 160 + 240);
  QVERIFY(rows[161].startsWith("run120.csv,,incident,0.25,"));

  // Never over a results file, nor over anything but such a table.
  const QString results = scratch_.filePath("results_here.csv");
  QVERIFY(viewer_test::write_file(results, viewer_test::results_file_text(80)));
  QVERIFY(!write_plotted_numbers(*both.state().content, results, &error));
  QVERIFY2(error.contains("results_here.csv"), qPrintable(error));
  QCOMPARE(read_results_file(results)->rows.loaded_row_count, 160);
}

void TestChartFigures::conditions_in_one_line_data() {
  namespace common = drevik::common;
  auto latin1 = [](std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); };
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QString>("summary");
  QTest::newRow("the tube model") << viewer_test::condition_lines(80)
                                  << QString::fromUtf8(
                                         "80 kV, 12°, 2.5 mm Al eq. + 2 mm Al + 0.2 mm Cu, 10 cm field, Tucker, "
                                         "constant potential, water, 1000000 photons/cm²");
  QStringList spectrum = viewer_test::condition_lines(100);
  spectrum[0] = latin1(common::kSpectrumFileLine);
  for (int line = 2; line <= 5; ++line) spectrum[line] = spectrum[line].section('=', 0, 0) + "= not applied";
  spectrum[8] = latin1(common::kSpectrumFileNamePrefix) + "measured 100kV.txt";
  QTest::newRow("a spectrum file") << spectrum
                                   << QString::fromUtf8(
                                          "100 kV, spectrum file measured 100kV.txt, 10 cm field, water, 1000000 "
                                          "photons/cm²");
  QStringList odd = viewer_test::condition_lines(80);
  odd[0] = " Two-pulse rectification";
  QTest::newRow("a line not known") << odd
                                    << QString::fromUtf8(
                                           "80 kV, 12°, 2.5 mm Al eq. + 2 mm Al + 0.2 mm Cu, 10 cm field, Tucker, "
                                           "Two-pulse rectification, water, 1000000 photons/cm²");
}

void TestChartFigures::conditions_in_one_line() {
  QFETCH(QStringList, lines);
  QFETCH(QString, summary);
  QCOMPARE(conditions_summary(lines), summary);
}

QTEST_MAIN(TestChartFigures)
#include "test_chart_figures.moc"

// Charts of counters: the counters' summary as read, its series along each axis, the chart with
// its data inside the frame and every text outside it, the plotted numbers, and the figures.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "chart_content.h"
#include "counter_chart.h"
#include "counter_test_support.h"
#include "figure_export.h"

using namespace velmora;

class TestCounterChart : public QObject {
  Q_OBJECT

 private slots:
  void reads_the_summary_and_refuses_what_it_cannot_use();
  void series_along_each_axis();
  void the_chart_keeps_its_text_off_the_data();
  void figures_and_their_numbers();

 private:
  static CounterTable table() {
    QString problem;
    const std::optional<CounterTable> read =
        parse_counters_summary(counter_test::summary_text(), "run1_counters_summary.csv", &problem);
    if (!read) qFatal("%s", qPrintable(problem));
    return *read;
  }
};

void TestCounterChart::reads_the_summary_and_refuses_what_it_cannot_use() {
  const CounterTable read = table();
  QCOMPARE(read.rows.size(), counter_test::places().size());
  QCOMPARE(read.condition_lines.size(), 10);
  QCOMPARE(read.condition_lines[1], QString(" Tube potential =  150.0 [kV]"));
  QCOMPARE(read.quantities.first(), QString("primary"));
  QVERIFY(read.quantity_index("dose_total_ugy") > 0);
  QVERIFY(!read.quantities.contains("primary_sd"));
  const CounterRow& alone = read.rows.back();
  QCOMPARE(alone.name, QString("alone"));
  QCOMPARE(alone.y_cm, 7.0);
  QCOMPARE(alone.radius_cm, 1.0);
  const Measured& first = alone.values[0];
  QVERIFY(first.value && first.sd);
  QCOMPARE(*first.sd, 0.02 * *first.value);

  const struct {
    QByteArray text;
    QString reason;
  } bad[] = {
      {"", "line 1: expected the heading line"},
      {"counter,x_cm\n", "line 1: expected the heading line"},
      {counter_test::summary_text().left(counter_test::summary_text().indexOf("\nz0,") + 1), "found none"},
      {QByteArray(counter_test::summary_text()).replace("\nz5,0,", "\nz5,zero,"), "line 15: expected a number"},
      {QByteArray(counter_test::summary_text()).replace("\nz5,", "\n\"z5\","), "line 15: expected a counter name"}};
  for (const auto& c : bad) {
    QString problem;
    QVERIFY(!parse_counters_summary(c.text, "c.csv", &problem));
    QVERIFY2(problem.startsWith("c.csv") && problem.contains(c.reason), qPrintable(problem));
  }
  QString problem;
  QVERIFY(!read_counters_summary("/nonexistent/c_counters_summary.csv", &problem));
  QVERIFY2(problem.contains("not a readable regular file"), qPrintable(problem));
}

void TestCounterChart::series_along_each_axis() {
  const CounterTable read = table();
  // Along the depth: the curve on the axis (the profile's point on the axis joins it), not the
  // counters alone off it.
  CounterChoice choice;
  std::vector<CounterSeries> series = counter_series(read, choice);
  QCOMPARE(series.size(), size_t(1));
  QCOMPARE(series[0].label, QString("on the axis"));
  QCOMPARE(series[0].points.size(), size_t(5));
  QCOMPARE(series[0].points[2].position_cm, 10.0);
  QCOMPARE(series[0].points[2].name, QString("z10"));
  const double dose_10 = series[0].points[2].value;
  // Along x: the profile at 10 cm with the axis's counter there, in order.
  choice.axis = CounterAxis::x;
  series = counter_series(read, choice);
  QCOMPARE(series.size(), size_t(1));
  QCOMPARE(series[0].label, QString("depth 10 cm"));
  QCOMPARE(series[0].points.size(), size_t(4));
  QCOMPARE(series[0].points.back().position_cm, 12.0);
  // In per cent of each series' largest value: the axis's point is 100 %, the others less.
  choice.percent = true;
  series = counter_series(read, choice);
  QCOMPARE(series[0].points[0].value, 100.0);
  QCOMPARE(series[0].points[0].sd, 2.0);
  QVERIFY(series[0].points[3].value < 15);
  // The distance from the axis groups by depth; y alone has no line of counters.
  choice.axis = CounterAxis::off_axis;
  choice.percent = false;
  series = counter_series(read, choice);
  QCOMPARE(series.size(), size_t(1));
  QCOMPARE(series[0].points[0].value, dose_10);
  choice.axis = CounterAxis::y;
  QVERIFY(counter_series(read, choice).empty());
  choice.quantity = "no_such_column";
  QVERIFY(counter_series(read, choice).empty());
  QCOMPARE(quantity_label("dose_total_ugy", false), QString::fromUtf8("Absorbed dose (\u00b5Gy)"));
  QCOMPARE(quantity_label("air_kerma_scatter_ugy", true), QString("Air kerma, scatter (% of the largest)"));
}

void TestCounterChart::the_chart_keeps_its_text_off_the_data() {
  const CounterTable read = table();
  for (const FigureStyle style : {FigureStyle::screen, FigureStyle::publication}) {
    for (const CounterAxis axis : {CounterAxis::depth, CounterAxis::x}) {
      CounterChoice choice;
      choice.axis = axis;
      const Chart chart = counter_figure(read, choice, style, QSize(885, 581));
      QVERIFY(!chart.surface_size().isEmpty());
      // The frame: the rectangle drawn around the data, in pixels of the surface.
      QRectF frame;
      QRectF data;
      int bars = 0;
      QStringList texts;
      for (const ChartItem& item : chart.items()) {
        if (item.role == ChartItem::Role::data) {
          for (const QPointF& point : item.points) data |= QRectF(chart.to_pixel(point.x(), point.y()), QSizeF(0, 0));
          if (item.kind == ChartItem::Kind::segment && item.points[0].x() == item.points[1].x()) ++bars;
        }
        if (item.kind == ChartItem::Kind::text) texts << item.text;
      }
      for (const ChartItem& item : chart.items()) {
        if (item.role == ChartItem::Role::frame && item.kind == ChartItem::Kind::segment && item.width > 1.2 &&
            frame.isNull()) {
          // The frame's first side, then its corners from the next three.
          frame = QRectF(chart.to_pixel(item.points[0].x(), item.points[0].y()), QSizeF(0, 0));
        }
        if (item.role == ChartItem::Role::frame && item.kind == ChartItem::Kind::segment && item.width > 1.2) {
          for (const QPointF& point : item.points) frame |= QRectF(chart.to_pixel(point.x(), point.y()), QSizeF(0, 0));
        }
      }
      const int points = axis == CounterAxis::depth ? 5 : 4;
      QCOMPARE(bars, points);
      // Markers and bars stay within the frame (a marker may reach over its edge by its radius).
      QVERIFY(frame.adjusted(-12, -12, 12, 12).contains(data));
      for (const ChartItem& item : chart.items()) {
        if (item.kind != ChartItem::Kind::text) continue;
        const QRectF box = text_box(chart, item);
        QVERIFY2(!box.intersects(frame.adjusted(3, 3, -3, -3)), qPrintable(item.text));
        QVERIFY2(QRectF(QPointF(0, 0), QSizeF(chart.surface_size())).adjusted(-1, -1, 1, 1).contains(box),
                 qPrintable(item.text));
      }
      QVERIFY(texts.contains(counter_axis_title(axis)));
      QVERIFY(texts.contains(quantity_label(choice.quantity, false)));
      QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& text) { return text.contains("150 kV"); }));
    }
  }
  // Nothing to draw along y: the frame and a word why, no data.
  CounterChoice along_y;
  along_y.axis = CounterAxis::y;
  const Chart empty = counter_figure(read, along_y, FigureStyle::screen, QSize(885, 581));
  QVERIFY(std::none_of(empty.items().begin(), empty.items().end(),
                       [](const ChartItem& item) { return item.role == ChartItem::Role::data; }));
  QVERIFY(std::any_of(empty.items().begin(), empty.items().end(),
                      [](const ChartItem& item) { return item.text.contains("nothing to draw"); }));
}

void TestCounterChart::figures_and_their_numbers() {
  const CounterTable read = table();
  CounterChoice choice;
  choice.axis = CounterAxis::x;
  choice.percent = true;
  const QString numbers = counter_numbers_text(read, choice);
  const QStringList lines = numbers.trimmed().split('\n');
  QCOMPARE(lines.size(), 5);
  QCOMPARE(lines[0], QString(counter_numbers_heading));
  QCOMPARE(lines[1], QString("depth 10 cm,z10,0,100,2"));
  QVERIFY(lines[4].startsWith("depth 10 cm,z10_x12,12,"));
  QTemporaryDir folder;
  const QString png = QDir(folder.path()).filePath("profile.png");
  QString error;
  const Chart figure = counter_figure(read, choice, FigureStyle::publication, QSize(885, 581));
  QVERIFY2(export_figure(figure, numbers, png, FigureFormat::png, 0, &error), qPrintable(error));
  QCOMPARE(QImage(png).size(), default_png_size(figure));
  QFile written(QDir(folder.path()).filePath("profile.csv"));
  QVERIFY(written.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(written.readAll()), numbers);
  // A table of plotted numbers of either kind may be replaced, anything else not.
  QVERIFY(export_figure(figure, numbers, png, FigureFormat::png, 600, &error));
  QCOMPARE(QImage(png).width(), 600);
  QFile other(QDir(folder.path()).filePath("results.csv"));
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.write(" Constant potential rectification\r\n");
  other.close();
  QVERIFY(!export_figure(figure, numbers, QDir(folder.path()).filePath("results.svg"), FigureFormat::svg, 0, &error));
  QVERIFY2(error.contains("not a table of plotted numbers"), qPrintable(error));
  QVERIFY(!QFile::exists(QDir(folder.path()).filePath("results.svg")));
}

QTEST_MAIN(TestCounterChart)
#include "test_counter_chart.moc"

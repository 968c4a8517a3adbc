// Picture1: user coordinates, the drawing steps as seen in the kept image, and the read-out.
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <functional>

#include "figure_export.h"
#include "number_text.h"
#include "results_reader.h"
#include "spectrum_chart.h"
#include "spectrum_plot.h"
#include "viewer_test_support.h"

using namespace velmora;

namespace {

// Exact pure colours: the pixel searches below match them with ==, so only pixels that were not
// blended with anything else count as a curve or legend line of that colour.
const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);

// The topmost row of `region` that holds a pixel of `colour`, or -1.
int topmost_row(const QImage& image, const QColor& colour, const QRect& region) {
  // Rows are scanned from the top, so the first match is the topmost one; QRect's right() and
  // bottom() are inclusive, which is why both loops use <=.
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if (image.pixelColor(x, y) == colour) return y;
    }
  }
  // -1 tells the tests that the colour is absent from the region; they compare against it or test
  // for >= 0.
  return -1;
}

// True only when every pixel of the inclusive region is exactly white; a region with bottom above
// top runs no loop and also gives true.
bool all_white(const QImage& image, const QRect& region) {
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if (image.pixelColor(x, y) != Qt::white) return false;
    }
  }
  return true;
}

// A light shade of red as a band leaves it on white.
bool light_red(const QColor& c) {
  // A translucent red over white keeps red at 255 and raises green and blue together; the open
  // range 150–240 leaves out pure white (255) and pure red (0), so a blend with green and blue at
  // 179 counts, while the curves and the background do not.
  return c.red() == 255 && c.green() > 150 && c.green() < 240 && c.blue() == c.green();
}
// A tolerant match for red, used where pixels come from resampled or rasterised output, such as a
// PNG saved at twice the size or a rendered PDF page, in which the exact red may not survive.
bool reddish(const QColor& c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }

// Calls `wanted` on every pixel of the whole image; callers pass image.copy(rect) when they want a
// sub-region.
int count_pixels(const QImage& image, const std::function<bool(const QColor&)>& wanted) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += wanted(image.pixelColor(x, y)) ? 1 : 0;
  }
  return count;
}

// Whether `colour` is at `centre` or one of its eight neighbours.
bool colour_near(const QImage& image, const QPointF& centre, const QColor& colour) {
  // The centre is rounded to a pixel and widened to a 3x3 box, so a one-pixel rounding difference
  // between to_pixel and the drawn line does not fail a check.
  return topmost_row(image, colour, QRect(centre.toPoint() - QPoint(1, 1), QSize(3, 3))) >= 0;
}

}  // namespace

// Qt Test fixture: one SpectrumPlot widget serves every test function, while init() resets the
// data, file, settings and window values and empties the drawn chart before each function and each
// data row; each *_data slot supplies the rows for the slot of the same name.
class TestSpectrumPlot : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void user_coordinates();
  void chart_without_a_widget();
  void depth_graph_scaled_to_its_total();
  void unchecked_total_keeps_the_total_as_scale();
  void incident_graph();
  void magnified_curves_are_clipped();
  void zero_normaliser_draws_no_curve();
  void read_out_data();
  void read_out();
  void crosshair_stays_inside_the_border();
  void masks_data();
  void masks();
  void bands_data();
  void bands();
  void energy_axis_for_the_tube_voltage();
  void magnification_mark_data();
  void magnification_mark();
  void comparison_lines_and_legend();
  void png_has_the_requested_size();
  void svg_is_vector();
  void pdf_renders_the_total_curve();

 private:
  // Writes a generated results file for the given tube voltage into the scratch directory, reads
  // it back, and fills data_, the header lines, the all-depth maximum and file_ from it.
  void load(double kv);
  // A graph choice of the window's own controls for the file loaded: a depth option and the
  // three check boxes; no bands.
  GraphChoice graph(int depth_option, bool primary = true, bool scatter = true, bool total = true) const;
  // The area inside the frame whose corners are user (0, 0) and (6000, 1000), inset by two pixels
  // on each side so that the frame lines themselves are left out.
  QRect frame_interior() const;
  // The strip from the image's top row down to two rows above the frame's top line, with the same
  // horizontal inset as frame_interior().
  QRect above_frame() const;

  // Created once in initTestCase and kept for the whole run, so every test draws on the same
  // widget and surface size.
  std::unique_ptr<SpectrumPlot> plot_;
  LoadedResults data_;
  // Shared with each GraphChoice built by graph(); replacing it changes which file later graphs
  // plot.
  std::shared_ptr<const PlottedFile> file_;
  // draw_graph writes into these, e.g. plot_drawn and plot_normaliser, and read_out reads them
  // back, so each test relies on init() having reset them.
  PlotSettings settings_;
  PlotWindowValues values_;
  // QTemporaryDir removes its directory and the files written into it when the fixture is
  // destroyed.
  QTemporaryDir scratch_;
};

void TestSpectrumPlot::initTestCase() {
  plot_ = std::make_unique<SpectrumPlot>();
  // The image inside the border comes out four pixels smaller in each direction, 885 x 581, as
  // user_coordinates checks.
  plot_->resize(889, 585);  // 13335 x 8775 twips at 96 DPI
  plot_->show();
  // Waits until the window system has exposed the widget, before any test reads its size or image.
  QVERIFY(QTest::qWaitForWindowExposed(plot_.get()));
}

void TestSpectrumPlot::init() {
  data_ = LoadedResults();
  file_ = std::make_shared<PlottedFile>();
  settings_ = PlotSettings();
  values_ = PlotWindowValues();
  // Emptying the drawn chart keeps comparison entries and curves left by the previous test out of
  // the next one's image.
  plot_->chart_to_draw().clear();
}

void TestSpectrumPlot::load(double kv) {
  // The same name is reused, so each call overwrites the previous file.
  const QString path = scratch_.filePath("run.csv");
  QVERIFY(viewer_test::write_file(path, viewer_test::results_file_text(kv)));
  const auto content = read_results_file(path);
  QVERIFY(content);
  data_ = content->rows;
  values_.header_lines = content->header_lines;
  values_.max_total_all_depths = content->max_total_all_depths;
  // An empty name and no sigma data; bands therefore fall back to the square root of the count
  // unless a test builds its own file.
  file_ = plotted_file(QString(), *content, nullptr);
}

// Only the file, the depth option and the three check boxes are set; bands and the energy axis
// keep their GraphChoice defaults.
GraphChoice TestSpectrumPlot::graph(int depth_option, bool primary, bool scatter, bool total) const {
  GraphChoice choice;
  choice.file = file_;
  choice.depth_option = depth_option;
  choice.primary = primary;
  choice.scatter = scatter;
  choice.total = total;
  return choice;
}

QRect TestSpectrumPlot::frame_interior() const {
  const QPoint bottom_left = plot_->chart().to_pixel(0, 0).toPoint();
  const QPoint top_right = plot_->chart().to_pixel(6000, 1000).toPoint();
  return QRect(QPoint(bottom_left.x() + 2, top_right.y() + 2), QPoint(top_right.x() - 2, bottom_left.y() - 2));
}

QRect TestSpectrumPlot::above_frame() const {
  const QPoint top_right = plot_->chart().to_pixel(6000, 1000).toPoint();
  return QRect(QPoint(plot_->chart().to_pixel(0, 0).toPoint().x() + 2, 0),
               QPoint(top_right.x() - 2, top_right.y() - 2));
}

void TestSpectrumPlot::user_coordinates() {
  QCOMPARE(plot_->image().size(), QSize(885, 581));  // 13275 x 8715 twips inside the border
  // The user window runs from x = -700 to 6100 and from y = 1020 at the top down to -130 at the
  // bottom, so y grows upward while pixel rows grow downward.
  QCOMPARE(plot_->chart().to_pixel(-700, 1020), QPointF(0, 0));
  QCOMPARE(plot_->chart().to_pixel(6100, -130), QPointF(885, 581));
  const QPointF user = plot_->chart().to_user(plot_->chart().to_pixel(3000, 500));
  // The round trip must return the same point to within 1e-9, so to_user inverts to_pixel.
  QVERIFY(qAbs(user.x() - 3000) < 1e-9 && qAbs(user.y() - 500) < 1e-9);
}

// A chart drawn without any widget, on a surface of the same size and font, paints the same
// pixels as the one on the screen.
void TestSpectrumPlot::chart_without_a_widget() {
  load(150);
  Chart chart;
  chart.set_surface(plot_->chart().surface_size(), chart_font(plot_->logicalDpiY()));
  PlotSettings settings;
  // Copies of the fixture's state, so both draws start from the same settings and values, and the
  // free chart's draw does not change what the widget draw sees.
  PlotWindowValues values = values_;
  GraphChoice choice = graph(4);
  choice.bands = true;
  draw_graph(chart, settings, values, choice);
  // The same choice, bands included, is drawn on the widget's chart, so the two images can be
  // compared pixel for pixel.
  draw_graph(plot_->chart_to_draw(), settings_, values_, choice);
  QImage painted(chart.surface_size(), QImage::Format_RGB32);
  QPainter painter(&painted);
  paint_chart(painter, chart, QSizeF(painted.size()));
  painter.end();
  QCOMPARE(painted, plot_->image());
  // Guards against the comparison passing on two blank images.
  QVERIFY(count_pixels(painted, reddish) > 100);
}

void TestSpectrumPlot::depth_graph_scaled_to_its_total() {
  load(150);
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(4));
  // After the first graph of a test, plot_drawn is 1, and depth option 4 records depth index 4
  // with its legend title.
  QCOMPARE(settings_.plot_drawn, 1);
  QCOMPARE(values_.plot_depth_index, 4);
  QCOMPARE(values_.legend_title, QString("depth = 10 cm"));
  const QImage& image = plot_->image();
  const QRect interior = frame_interior();
  // The red total touches the frame's top line, and nothing stands above the frame.
  QVERIFY(topmost_row(image, red, interior) <= interior.top() + 1);
  // The total is scaled to its own maximum, so clipping must leave the strip above the frame
  // untouched.
  QVERIFY(all_white(image, above_frame()));
  QVERIFY(topmost_row(image, blue, interior) >= 0);
  QVERIFY(topmost_row(image, green, interior) >= 0);
  // The legend's three lines.
  for (const auto& [y, colour] : {std::pair{375, blue}, std::pair{325, green}, std::pair{275, red}}) {
    // Sample lines of the legend sit at user x 3200, at heights 375, 325 and 275 for blue, green
    // and red.
    QVERIFY(colour_near(image, plot_->chart().to_pixel(3200, y), colour));
  }
  // The grid is under the curves.
  QVERIFY(colour_near(image, plot_->chart().to_pixel(5000, 150), QColor(192, 192, 192)));
}

void TestSpectrumPlot::unchecked_total_keeps_the_total_as_scale() {
  load(150);
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(4, true, true, false));
  const QImage& image = plot_->image();
  const QRect interior = frame_interior();
  // Only the legend is red; the primary and scatter curves stay clearly below the top.
  QCOMPARE(topmost_row(image, red, interior), plot_->chart().to_pixel(0, 275).toPoint().y() - 1);
  // With the total still the scale, the primary and scatter curves end more than 20 pixels below
  // the frame's top.
  QVERIFY(topmost_row(image, blue, interior) > interior.top() + 20);
  QVERIFY(topmost_row(image, green, interior) > interior.top() + 20);
}

void TestSpectrumPlot::incident_graph() {
  load(150);
  // Set beforehand to show that an incident graph replaces the legend title but leaves the depth
  // index as it was.
  values_.plot_depth_index = 3;
  values_.legend_title = "depth = 5 cm";
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(0));
  QCOMPARE(values_.legend_title, QString("Incident spectrum"));
  QCOMPARE(values_.plot_depth_index, 3);  // the depth of the last depth graph stays
  const QImage& image = plot_->image();
  QVERIFY(topmost_row(image, blue, frame_interior()) <= frame_interior().top() + 1);
  // Searching the whole image: an incident graph draws neither a total curve nor a red legend
  // sample.
  QCOMPARE(topmost_row(image, red, QRect(QPoint(0, 0), image.size())), -1);  // no legend
  double largest = 0;
  // Bins run from 1 to 300; the normaliser of an incident graph is the largest incident count over
  // them.
  for (int n = 1; n <= 300; ++n) largest = std::max(largest, data_.loaded_incident[n]);
  QCOMPARE(settings_.plot_normaliser, largest);
}

void TestSpectrumPlot::magnified_curves_are_clipped() {
  load(150);
  // A factor of 0.25 shrinks the normaliser, so every curve is drawn four times taller.
  settings_.vertical_factor = 0.25;
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(1));
  double largest = 0;
  for (int n = 1; n <= 300; ++n) largest = std::max(largest, data_.loaded_tally[1][3][n]);
  QCOMPARE(settings_.plot_normaliser, largest * 0.25);
  // The text shows the whole part of the unmagnified maximum, not the shrunken normaliser.
  QCOMPARE(normaliser_text(settings_), QString::number(std::floor(largest), 'f', 0));
  // Four times taller: the total is cut at the frame's top, and nothing is left above it.
  QVERIFY(topmost_row(plot_->image(), red, frame_interior()) <= frame_interior().top() + 1);
  QVERIFY(all_white(plot_->image(), above_frame()));
}

void TestSpectrumPlot::zero_normaliser_draws_no_curve() {
  // A file with header lines but no rows, so each count and the maximum are zero.
  auto empty = std::make_shared<PlottedFile>();
  empty->header_lines = viewer_test::condition_lines(150);
  file_ = empty;
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(2));
  QCOMPARE(settings_.plot_normaliser, 0.0);
  QCOMPARE(normaliser_text(settings_), QString("0"));
  // The region stops at user x 2900, left of the legend, whose blue sample line would otherwise be
  // found.
  const QRect curves(frame_interior().topLeft(),
                     QPoint(plot_->chart().to_pixel(2900, 0).toPoint().x(), frame_interior().bottom()));
  QCOMPARE(topmost_row(plot_->image(), blue, curves), -1);
  // A point inside the frame is still reported as inside, but with a zero normaliser there is no
  // value and the text stays empty.
  const ReadOut result = velmora::read_out(100, 100, data_, settings_, values_, false);
  QCOMPARE(result.kind, ReadOut::Kind::inside);
  QVERIFY(!result.has_value);
  QCOMPARE(result.value_text, QString());
}

void TestSpectrumPlot::read_out_data() {
  QTest::addColumn<double>("x");
  QTest::addColumn<double>("y");
  QTest::addColumn<bool>("incident");
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("bin");
  QTest::addColumn<QString>("energy");
  QTest::addColumn<QString>("value");
  using Kind = ReadOut::Kind;
  // A 150 kV file, total at 10 cm drawn against its own maximum; "*": the loaded value at the bin.
  QTest::newRow("left edge") << 0.0 << 0.0 << false << int(Kind::inside) << 1 << ".5"
                             << "*";
  // In these rows the bin is x / 10 rounded down plus one, and the energy is half the bin in keV:
  // 2995 gives 299.5, bin 300, 150.0 keV.
  QTest::newRow("bin 300") << 2995.0 << 500.0 << false << int(Kind::inside) << 300 << "150.0"
                           << "*";
  // Beyond the file's 300 rows the value reads as zero; 4000 gives bin 401, 200.5 keV.
  QTest::newRow("beyond the rows") << 4000.0 << 1000.0 << false << int(Kind::inside) << 401 << "200.5"
                                   << "0.00000";
  // x = 6000 would give bin 601, but the read-out keeps it at 600, 300.0 keV.
  QTest::newRow("right edge stays in the rows") << 6000.0 << 10.0 << false << int(Kind::inside) << 600 << "300.0"
                                                << "0.00000";
  // The incident flag changes only which counts are read; the normaliser stays that of the depth
  // graph drawn.
  QTest::newRow("incident now selected") << 995.0 << 10.0 << true << int(Kind::inside) << 100 << "50.0"
                                         << "*";
  // Just outside the frame on any side, including above the frame top at 1000 but still inside the
  // surface, the kind is outside, with bin 0 and no text.
  QTest::newRow("left margin") << -0.5 << 500.0 << false << int(Kind::outside) << 0 << ""
                               << "";
  QTest::newRow("above the frame") << 100.0 << 1000.5 << false << int(Kind::outside) << 0 << ""
                                   << "";
  QTest::newRow("below the frame") << 100.0 << -1.0 << false << int(Kind::outside) << 0 << ""
                                   << "";
}

void TestSpectrumPlot::read_out() {
  QFETCH(double, x);
  QFETCH(double, y);
  QFETCH(bool, incident);
  QFETCH(int, kind);
  QFETCH(int, bin);
  QFETCH(QString, energy);
  QFETCH(QString, value);
  // Before the first graph nothing changes.
  QCOMPARE(velmora::read_out(x, y, data_, settings_, values_, incident).kind, ReadOut::Kind::none);

  load(150);
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(4));
  const ReadOut result = velmora::read_out(x, y, data_, settings_, values_, incident);
  QCOMPARE(int(result.kind), kind);
  QCOMPARE(result.bin, bin);
  QCOMPARE(result.energy_text, energy);
  if (value == "*") {
    // The total at the depth last drawn (or the incident count), over the graph's normaliser.
    const double v = incident ? data_.loaded_incident[bin] : data_.loaded_tally[4][3][bin];
    QVERIFY(v > 0);
    // Heights are in user units, where 1000 is the frame's top: a count equal to the normaliser
    // reads as 1000 and prints as 1.00000.
    QCOMPARE(result.height, 1000 * v / settings_.plot_normaliser);
    QCOMPARE(result.value_text, QString::number(v / settings_.plot_normaliser, 'f', 5));
  } else {
    QCOMPARE(result.value_text, value);
  }
}

void TestSpectrumPlot::crosshair_stays_inside_the_border() {
  // The widget's area inside its border; neither crosshair line may reach into the border.
  const QRect inner = plot_->contentsRect();
  // A magnified value just above the surface's top edge, far above it, and on the frame.
  for (const double height : {1020.5, 1021.0, 1024.0, 4000.0, 500.0}) {
    plot_->show_crosshair(6000, height);
    for (const QWidget* line : {plot_->line1(), plot_->line2()}) {
      // A line may instead be hidden by an empty geometry.
      QVERIFY2(line->geometry().isEmpty() || inner.contains(line->geometry()), qPrintable(QString::number(height)));
    }
  }
  // line1's width equals the frame's width in pixels with both ends included.
  QCOMPARE(plot_->line1()->geometry().width(),
           int(plot_->chart().to_pixel(6000, 0).x()) - int(plot_->chart().to_pixel(0, 0).x()) + 1);
  plot_->hide_crosshair();
}

void TestSpectrumPlot::masks_data() {
  QTest::addColumn<double>("number");
  QTest::addColumn<QString>("energy");
  QTest::addColumn<QString>("relative");
  // Energies keep one decimal and drop the leading zero below one; relative values keep five
  // decimals.
  QTest::newRow("half") << 0.5 << ".5"
                        << "0.50000";
  QTest::newRow("twelve") << 12.0 << "12.0"
                          << "12.00000";
  QTest::newRow("150.5") << 150.5 << "150.5"
                         << "150.50000";
  QTest::newRow("zero") << 0.0 << ".0"
                        << "0.00000";
  QTest::newRow("rounding") << 0.123456 << ".1"
                            << "0.12346";
  // Negative zero prints without a minus sign in both masks.
  QTest::newRow("negative zero") << -0.0 << ".0"
                                 << "0.00000";
}

void TestSpectrumPlot::masks() {
  QFETCH(double, number);
  QFETCH(QString, energy);
  QFETCH(QString, relative);
  QCOMPARE(format_energy_mask(number), energy);
  QCOMPARE(format_relative_mask(number), relative);
}

void TestSpectrumPlot::bands_data() {
  QTest::addColumn<bool>("bands");
  // A share of 0 passes no sigma file to plotted_file, so the band falls back to the square root.
  QTest::addColumn<double>("sigma_share");  // of each count; 0: no sigma file, the square root
  QTest::addColumn<double>("inside");       // heights with and without the band above the flat total
  QTest::addColumn<double>("outside");
  // Flat counts of 100 total: the square root gives 10 %, the sigma file here 20 %.
  QTest::newRow("square root of the count") << true << 0.0 << 950.0 << 850.0;
  // A 20 % sigma reaches down to 800: 850 is inside, 750 outside.
  QTest::newRow("from the sigma file") << true << 0.2 << 850.0 << 750.0;
  QTest::newRow("bands off") << false << 0.2 << -1.0 << 850.0;
}

void TestSpectrumPlot::bands() {
  QFETCH(bool, bands);
  QFETCH(double, sigma_share);
  QFETCH(double, inside);
  QFETCH(double, outside);
  LoadedResults sigma;
  data_.loaded_row_count = 300;
  for (int n = 1; n <= 300; ++n) {
    data_.loaded_tally[1][1][n] = 60;
    data_.loaded_tally[1][2][n] = 40;
    data_.loaded_tally[1][3][n] = 100;
    // Sigma is a fixed share of each count, for the primary, scatter and total of depth 1.
    for (int kind = 1; kind <= 3; ++kind) sigma.loaded_tally[1][kind][n] = sigma_share * data_.loaded_tally[1][kind][n];
  }
  ResultsFileContent content;
  content.rows = data_;
  // The maximum over all depths equals the flat total, so the total curve lies on the frame's top.
  content.max_total_all_depths = 100;
  file_ = plotted_file(QString(), content, sigma_share > 0 ? &sigma : nullptr);
  GraphChoice choice = graph(1);
  choice.bands = bands;
  draw_graph(plot_->chart_to_draw(), settings_, values_, choice);
  const QImage& image = plot_->image();
  // Between the grid lines at 50 and 100 keV, under the frame's top where the total runs.
  for (const double x : {1300.0, 1700.0}) {
    if (inside > 0) QVERIFY(light_red(image.pixelColor(plot_->chart().to_pixel(x, inside).toPoint())));
    QCOMPARE(image.pixelColor(plot_->chart().to_pixel(x, outside).toPoint()), QColor(Qt::white));
  }
  // Light red appears anywhere in the image exactly when bands are on.
  QCOMPARE(count_pixels(image, light_red) > 0, bands);
  // The curves stay pure on top of their bands.
  QVERIFY(colour_near(image, plot_->chart().to_pixel(1500, 600), blue));
}

void TestSpectrumPlot::energy_axis_for_the_tube_voltage() {
  // From these pairs: a voltage that is not a multiple of ten is raised to the next one (80.5 to
  // 90), 3 gives 10, and 0 gives 300.
  for (const auto& [kv, axis] : {std::pair{80.0, 80.0}, std::pair{80.5, 90.0}, std::pair{150.0, 150.0},
                                 std::pair{300.0, 300.0}, std::pair{3.0, 10.0}, std::pair{0.0, 300.0}}) {
    QCOMPARE(axis_for_tube_voltage(kv), axis);
  }
  load(80);
  // The tube voltage is taken from the loaded file's header lines.
  QCOMPARE(tube_voltage_kv(values_.header_lines), std::optional<double>(80.0));
  GraphChoice choice = graph(1);
  choice.axis = EnergyAxis::tube_voltage;
  draw_graph(plot_->chart_to_draw(), settings_, values_, choice);
  // Choosing the tube-voltage axis sets an 80 keV axis for this 80 kV file.
  QCOMPARE(plot_->chart().state().axis_kev, 80.0);
  const QImage& image = plot_->image();
  // Grid lines every 10 keV (750 units), none at the 300 keV axis's 50 keV (1000 units).
  QVERIFY(!colour_near(image, plot_->chart().to_pixel(1000, 450), QColor(192, 192, 192)));
  for (int k = 1; k < 8; ++k) {
    // An 80 keV axis over 6000 units puts 10 keV at 750 units; k runs over the seven inner lines.
    QVERIFY(colour_near(image, plot_->chart().to_pixel(750.0 * k, 450), QColor(192, 192, 192)));
  }
  // The last bin's curve ends near the frame's right edge.
  QVERIFY(topmost_row(
              image, red,
              QRect(plot_->chart().to_pixel(5700, 1000).toPoint(), plot_->chart().to_pixel(5990, 2).toPoint())) >= 0);
  // The read-out follows the axis: the middle of the frame is 40 keV.
  const ReadOut middle = velmora::read_out(3000, 500, data_, settings_, values_, false, 80);
  QCOMPARE(middle.bin, 81);
  QCOMPARE(middle.energy_text, QString("40.5"));
}

void TestSpectrumPlot::magnification_mark_data() {
  QTest::addColumn<double>("factor");
  QTest::addColumn<QString>("mark");
  QTest::newRow("unmagnified") << 1.0 << "";
  // The mark shows the inverse of the factor, e.g. 0.5 gives "x2"; a factor of 1 gives no mark.
  QTest::newRow("2.0") << 0.5 << "x2";
  QTest::newRow("4.0") << 0.25 << "x4";
}

void TestSpectrumPlot::magnification_mark() {
  QFETCH(double, factor);
  QFETCH(QString, mark);
  QCOMPARE(velmora::magnification_mark(factor), mark);
  // Drawn beside the vertical axis title, below " /0.5keV", without hiding the frame's left edge.
  load(150);
  settings_.vertical_factor = factor;
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(4));
  const QImage& image = plot_->image();
  // A box in the left margin below the vertical axis title, where the mark is drawn when present.
  const QRect below_title(plot_->chart().to_pixel(-690, 640).toPoint(), plot_->chart().to_pixel(-350, 590).toPoint());
  const bool dark = count_pixels(image.copy(below_title), [](const QColor& c) { return c.lightness() < 100; }) > 0;
  QCOMPARE(dark, factor != 1.0);
  // The frame's left edge is as thick beside the mark as anywhere else.
  auto edge_pixels = [&](double top) {
    // The frame's left edge, widened three pixels on each side, over 62 units of height downward
    // from `top`.
    const QPoint from = plot_->chart().to_pixel(0, top).toPoint() - QPoint(3, 0);
    const QPoint to = plot_->chart().to_pixel(0, top - 62).toPoint() + QPoint(3, 0);
    return count_pixels(image.copy(QRect(from, to)), [](const QColor& c) { return c == Qt::black; });
  };
  // Black pixel counts beside the mark (642) and lower down (442) must match, so the mark leaves
  // the edge intact.
  QCOMPARE(edge_pixels(642), edge_pixels(442));
}

void TestSpectrumPlot::comparison_lines_and_legend() {
  auto named = [this](const QString& name) {
    // A copy of the current file with another name, so the same data can stand for a separate
    // comparison file.
    auto file = std::make_shared<PlottedFile>(*file_);
    file->name = name;
    return std::shared_ptr<const PlottedFile>(file);
  };
  auto draw_file = [&](const std::shared_ptr<const PlottedFile>& file, int depth) {
    GraphChoice choice = graph(depth);
    choice.file = file;
    draw_graph(plot_->chart_to_draw(), settings_, values_, choice);
  };
  load(150);
  const auto a = named("a.csv");
  // With normalize_on set, each further graph is added as a comparison entry; depths 1, 6 and 3
  // give the 0, 20 and 5 cm labels below.
  settings_.normalize_on = 1;
  draw_file(a, 1);
  draw_file(a, 6);
  draw_file(a, 3);

  // One file: the legend's sample lines under the legend of the kinds, the first solid, the
  // second dashed, the third dotted.
  const QImage& image = plot_->image();
  // Counts dark/light changes along the sample line at height y between user x 3060 and 3390; two
  // pixel rows are read, so a line that falls between rows still counts as dark.
  auto gaps = [&](double y) {
    const int row = plot_->chart().to_pixel(0, y).toPoint().y();
    int changes = 0;
    // Starting as dark makes a line that begins light count one change.
    bool was_dark = true;
    for (int x = plot_->chart().to_pixel(3060, y).toPoint().x(); x <= plot_->chart().to_pixel(3390, y).toPoint().x();
         ++x) {
      const bool dark = image.pixelColor(x, row).lightness() < 128 || image.pixelColor(x, row + 1).lightness() < 128;
      if (dark != was_dark) ++changes;
      was_dark = dark;
    }
    return changes;
  };
  // 0 changes mean a solid line; 4 or more a dashed one; the dotted one at 125 must break more
  // often.
  QCOMPARE(gaps(225), 0);
  QVERIFY(gaps(175) >= 4);
  QVERIFY(gaps(125) > gaps(175));

  // Another file: a new entry, and the same file and depth again none.
  load(80);
  draw_file(named("b.csv"), 1);
  // a.csv at depth 1 is already an entry, so it adds none.
  draw_file(a, 1);
  const Chart& chart = plot_->chart();
  QStringList labels;
  for (const ComparisonEntry& entry : chart.state().entries) labels << entry.label;
  QCOMPARE(labels, (QStringList{"a.csv, 0 cm", "a.csv, 20 cm", "a.csv, 5 cm", "b.csv, 0 cm"}));
  // The fourth entry, b.csv, gets style index 3.
  QCOMPARE(chart.state().entries[3].style_index, 3);
  // Both files are named with their conditions, below the frame.
  QString named_files;
  for (const ChartItem& item : chart.items()) {
    if (item.role != ChartItem::Role::header || item.kind != ChartItem::Kind::text) continue;
    named_files += item.text + ' ';
    // Pixel y grows downward, so a top greater than the y of user 0 puts the text below the frame.
    QVERIFY2(text_box(chart, item).top() > chart.to_pixel(0, 0).y(), qPrintable(item.text));
  }
  QVERIFY2(named_files.contains("a.csv, 0 cm") && named_files.contains("150 kV") &&
               named_files.contains("b.csv, 0 cm") && named_files.contains("80 kV"),
           qPrintable(named_files));
}

void TestSpectrumPlot::png_has_the_requested_size() {
  load(150);
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(4));
  const QString path = scratch_.filePath("figure.png");
  // Twice 885 x 581 gives the 1770 x 1162 checked below.
  const QSize twice = plot_->chart().surface_size() * 2;
  QString error;
  QVERIFY2(save_figure(plot_->chart(), path, FigureFormat::png, twice, &error), qPrintable(error));
  QImage saved(path);
  QCOMPARE(saved.size(), QSize(1770, 1162));
  // Four times the area: a redraw at that size keeps lines crisp, and the test asks for more than
  // twice the red pixels of the screen image.
  QVERIFY(count_pixels(saved, reddish) > 2 * count_pixels(plot_->image(), reddish));  // drawn anew, not scaled up
  const QSize chosen = figure_size_for_width(plot_->chart(), 3000);
  // Height follows the surface's aspect: 3000 x 581 / 885 = 1969.49, kept at 1969.
  QCOMPARE(chosen, QSize(3000, 1969));
  QVERIFY(save_figure(plot_->chart(), path, FigureFormat::png, chosen, &error));
  QCOMPARE(QImage(path).size(), chosen);
  // No file with a ".tmp" suffix may be left beside the saved figure.
  QVERIFY(!QFile::exists(path + ".tmp"));
}

void TestSpectrumPlot::svg_is_vector() {
  load(150);
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(4));
  const QString path = scratch_.filePath("figure.svg");
  QString error;
  QVERIFY2(save_figure(plot_->chart(), path, FigureFormat::svg, {}, &error), qPrintable(error));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QMap<QString, int> elements;
  QString texts;
  // Counts each start element by name and joins the text of every text element with '|'.
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      ++elements[xml.name().toString()];
      if (xml.name() == u"text") texts += xml.readElementText(QXmlStreamReader::IncludeChildElements) + '|';
    }
  }
  QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
  QVERIFY(elements.value("path") >= 3);  // at least the three curves
  QVERIFY(elements.value("text") >= 20);
  // No image element: the chart is written as paths and text, not as a raster.
  QCOMPARE(elements.value("image"), 0);
  QVERIFY(texts.contains("Photon energy  (keV)") && texts.contains("Primary + Scatter"));
}

void TestSpectrumPlot::pdf_renders_the_total_curve() {
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  // The PDF is rendered with pdftoppm, so without it the test is skipped instead of failing.
  if (pdftoppm.isEmpty()) QSKIP("pdftoppm (poppler-utils) is not installed");
  load(150);
  draw_graph(plot_->chart_to_draw(), settings_, values_, graph(4));
  const QString path = scratch_.filePath("figure.pdf");
  QString error;
  QVERIFY2(save_figure(plot_->chart(), path, FigureFormat::pdf, {}, &error), qPrintable(error));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  // Only the first five bytes are read, the PDF header; readAll then scans the rest of the file.
  QCOMPARE(file.read(5), QByteArray("%PDF-"));
  QCOMPARE(file.readAll().contains("/Subtype /Image"), false);  // no picture inside, only drawing
  file.close();
  QProcess render;
  // Renders the single page at 96 DPI to rendered.png, so its width can be compared with the
  // surface's pixel width.
  render.start(pdftoppm, {"-png", "-r", "96", "-singlefile", path, scratch_.filePath("rendered")});
  // Gives the renderer up to 30 seconds.
  QVERIFY(render.waitForFinished(30000));
  QCOMPARE(render.exitCode(), 0);
  const QImage page(scratch_.filePath("rendered.png"));
  // Rendering may round the page size, so two pixels of difference are allowed.
  QVERIFY(qAbs(page.width() - plot_->chart().surface_size().width()) <= 2);
  QVERIFY(count_pixels(page, reddish) > 300);
}

QTEST_MAIN(TestSpectrumPlot)
#include "test_spectrum_plot.moc"

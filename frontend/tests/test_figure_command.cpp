// Velmora --figure: its options, the files it writes, its refusals, and the program itself
// without a display.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "counter_test_support.h"
#include "figure_command.h"
#include "viewer_test_support.h"

using namespace velmora;

// Each slot works inside folder_, a temporary directory that goes away after the run. The later
// slots read run80.csv, run120.csv, run120_sigma.csv and sweep.csv, so initTestCase must write
// them first.
class TestFigureCommand : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void options_data();
  void options();
  void writes_the_figure_and_its_numbers();
  void refuses_what_is_not_a_results_file();
  void the_program_without_a_display();
  void svg_and_pdf_render_one_column_wide();
  void counters_from_their_summary();

 private:
  // Every figure and table the tests write lands in the temporary folder, so nothing is left
  // behind and names from different slots can't collide with the user's files.
  QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
  QTemporaryDir folder_;
};

void TestFigureCommand::initTestCase() {
  // Results files carry two rows per kV, so these have 160 and 240 rows.
  // writes_the_figure_and_its_numbers counts lines from those two numbers.
  QVERIFY(viewer_test::write_file(path("run80.csv"), viewer_test::results_file_text(80)));
  QVERIFY(viewer_test::write_file(path("run120.csv"), viewer_test::results_file_text(120)));
  // Standard deviations at 5 % of the 120 kV counts. They are laid out like a results file, so a
  // test can check that they are refused as one.
  QVERIFY(viewer_test::write_file(path("run120_sigma.csv"), viewer_test::sigma_file_text(120, 0.05)));
  QVERIFY(viewer_test::write_file(
      path("sweep.csv"),
      "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,field_diameter_cm,"
      "photons_per_cm2,formula_code,rectification_code,phantom_code,results_name\n" +
          QByteArray("80,12,2.5,2,0.2,10,30000,2,1,1,s80\n").repeated(10)));
}

// Each row gives the arguments after the program name and either an empty error, meaning accepted,
// or a piece of text that the refusal reason must contain.
void TestFigureCommand::options_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("error");  // empty: accepted
  const QString run = "run80.csv";
  QTest::newRow("the least") << QStringList{"--figure", "a.png", run} << "";
  // This is the only row with --style, and options() uses that to check each parsed value against
  // what this row sets.
  QTest::newRow("all") << QStringList{"--figure",    "a.pdf",   "--depth", "20",         "--axis", "kv", "--style",
                                      "publication", "--scale", "fluence", "--width-px", "1200",   run,  "b.csv"}
                       << "";
  QTest::newRow("no file") << QStringList{"--figure", "a.svg"} << "no results file";
  QTest::newRow("no figure name") << QStringList{"--figure"} << "Missing value after '--figure'";
  // Only the figure's ending chooses the format; .jpg is refused while .png, .svg and .pdf pass
  // the parser.
  QTest::newRow("another ending") << QStringList{"--figure", "a.jpg", run} << "--figure needs";
  // 7 cm is not one of the counters' depths, while 10 and 20 are accepted elsewhere.
  QTest::newRow("a depth not counted") << QStringList{"--figure", "a.png", "--depth", "7", run} << "--depth expects";
  QTest::newRow("an axis") << QStringList{"--figure", "a.png", "--axis", "150", run} << "--axis expects";
  QTest::newRow("a style") << QStringList{"--figure", "a.png", "--style", "poster", run} << "--style expects";
  QTest::newRow("a scale") << QStringList{"--figure", "a.png", "--scale", "log", run} << "--scale expects";
  QTest::newRow("a width") << QStringList{"--figure", "a.png", "--width-px", "12x", run} << "--width-px expects";
  // An option the parser does not know is refused rather than skipped, together with its value.
  QTest::newRow("an option unknown") << QStringList{"--figure", "a.png", "--dpi", "300", run} << "Unknown option";
  // Only the counters' axes are accepted here; x is accepted in counters_from_their_summary.
  QTest::newRow("a counters' axis") << QStringList{"--figure", "a.png", "--against", "z", run} << "--against expects";
}

void TestFigureCommand::options() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, error);
  QString reason;
  // parse_figure_request takes the whole command line, the program's name included, so that name
  // is put in front of the row's arguments.
  const std::optional<FigureRequest> request = parse_figure_request(QStringList{"Velmora"} + arguments, &reason);
  // A request comes back exactly when the row expects no error; on a refusal the reason must name
  // the cause.
  QCOMPARE(bool(request), error.isEmpty());
  if (!request) {
    QVERIFY2(reason.contains(error), qPrintable(reason));
    return;
  }
  if (arguments.contains("--style")) {
    QCOMPARE(request->format, FigureFormat::pdf);
    // --depth 20 becomes depth option 6, the last depth; with no --depth the option is 0, the
    // incident spectrum.
    QCOMPARE(request->depth_option, 6);
    QCOMPARE(request->axis, EnergyAxis::tube_voltage);
    QCOMPARE(request->style, FigureStyle::publication);
    QCOMPARE(request->scale, ValueScale::fluence);
    QCOMPARE(request->width_px, 1200);
    // The results files are kept in the order they were given, exactly as typed.
    QCOMPARE(request->files, (QStringList{"run80.csv", "b.csv"}));
  } else {
    // What the viewer shows when it opens: the incident spectrum on the 300 keV axis.
    QCOMPARE(request->depth_option, 0);
    QCOMPARE(request->axis, EnergyAxis::full);
    QCOMPARE(request->style, FigureStyle::screen);
    QCOMPARE(request->scale, ValueScale::relative);
  }
}

void TestFigureCommand::writes_the_figure_and_its_numbers() {
  // Each format writes its figure and a table named after it, so f.csv is written three times and
  // the table read below comes from the last pass.
  for (const QString name : {"f.png", "f.svg", "f.pdf"}) {
    QString error;
    const auto request =
        parse_figure_request({"Velmora", "--figure", path(name), "--depth", "10", "--axis", "kv", "--style",
                              "publication", "--width-px", "1200", path("run80.csv"), path("run120.csv")},
                             &error);
    QVERIFY2(request && make_figure(*request, &error), qPrintable(error));
    QVERIFY(QFile::exists(path(name)));
  }
  // --width-px sets the PNG's width exactly: 1200 pixels.
  QCOMPARE(QImage(path("f.png")).width(), 1200);
  QFile svg(path("f.svg"));
  QVERIFY(svg.open(QIODevice::ReadOnly));
  QVERIFY(svg.readAll().contains("width=\"85.0"));  // one column, 8.5 cm
  // The numbers: both files at 10 cm, three kinds, every bin.
  QFile numbers(path("f.csv"));
  QVERIFY(numbers.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = numbers.readAll().split('\n');
  QCOMPARE(lines.first(), QByteArray("file,depth_cm,kind,kev,value,sd"));
  // Two lines are not data: the heading and the empty piece after the final line end. That leaves
  // 3 × 160 rows for run80 and 3 × 240 rows for run120, 1200 rows in all.
  QCOMPARE(lines.size() - 2, 3 * 160 + 3 * 240);
  QVERIFY(lines[1 + 3 * 160].startsWith("run120.csv,10,primary,0.25,"));
}

void TestFigureCommand::refuses_what_is_not_a_results_file() {
  QString error;
  // The parser does not open the files, so it accepts sweep.csv; the refusal comes from
  // make_figure when it reads them.
  const auto request =
      parse_figure_request({"Velmora", "--figure", path("g.png"), path("run80.csv"), path("sweep.csv")}, &error);
  QVERIFY(request);
  QVERIFY(!make_figure(*request, &error));
  // The message names the file and the line where reading failed, and the heading text it expected
  // there.
  QVERIFY2(error.contains("sweep.csv, line 11") && error.contains("keV,incident"), qPrintable(error));
  // One bad input among good ones stops everything: neither the figure nor its table is written.
  QVERIFY(!QFile::exists(path("g.png")) && !QFile::exists(path("g.csv")));
  // Nor are the standard deviations beside a results file, although they are laid out like one.
  QVERIFY(!make_figure(*parse_figure_request({"Velmora", "--figure", path("g.png"), path("run120_sigma.csv")}, &error),
                       &error));
  // A standard deviations file is refused by name, with the word companion in the reason, even
  // though its layout would otherwise pass.
  QVERIFY2(error.contains("run120_sigma.csv") && error.contains("companion"), qPrintable(error));
  QVERIFY(!QFile::exists(path("g.png")));

  // A figure whose table of numbers would replace a results file: neither is written.
  QVERIFY(!make_figure(*parse_figure_request({"Velmora", "--figure", path("run80.svg"), path("run80.csv")}, &error),
                       &error));
  QVERIFY2(error.contains("run80.csv"), qPrintable(error));
  QVERIFY(!QFile::exists(path("run80.svg")));
  // The input's size is unchanged, which shows that the results file was not overwritten.
  QCOMPARE(QFile(path("run80.csv")).size(), viewer_test::results_file_text(80).size());
}

void TestFigureCommand::the_program_without_a_display() {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With these variables removed there is no display to connect to, and the program must still
  // render the figure and exit.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  program.setProcessEnvironment(environment);
  // The arguments below name their files relatively, so the working folder is set to the test
  // folder.
  program.setWorkingDirectory(folder_.path());
  program.start(VELMORA_PROGRAM, {"--figure", "h.png", "--axis", "kv", "--style", "publication", "run80.csv"});
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitCode(), 0);
  QVERIFY(QFile::exists(path("h.png")) && QFile::exists(path("h.csv")));
  // Without --width-px the publication style decides the width: 8.5 cm / 2.54 × 300 ≈ 1004 pixels,
  // doubled to 2008.
  QCOMPARE(QImage(path("h.png")).width(), 2008);  // twice the surface of 8.5 cm at 300 pixels to the inch

  // The same QProcess is started again once the first run has finished.
  program.start(VELMORA_PROGRAM, {"--figure", "i.png", "sweep.csv"});
  QVERIFY(program.waitForFinished(60000));
  // A refusal exits with code 1 and writes the reason to standard error, naming the file and the
  // line.
  QCOMPARE(program.exitCode(), 1);
  QVERIFY(program.readAllStandardError().contains("sweep.csv, line 11"));
  QVERIFY(!QFile::exists(path("i.png")));
}

// The vector figures as other programs draw them: 8.5 cm wide, with the curves' colours.
void TestFigureCommand::svg_and_pdf_render_one_column_wide() {
  const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  // Both converters are needed to rasterise the vector files, and the test is skipped on machines
  // without them.
  if (rsvg.isEmpty() || pdftoppm.isEmpty()) QSKIP("rsvg-convert (librsvg2-bin) or pdftoppm (poppler-utils) is missing");
  QString error;
  for (const QString name : {"j.svg", "j.pdf"}) {
    const auto request = parse_figure_request(
        {"Velmora", "--figure", path(name), "--depth", "10", "--style", "publication", path("run120.csv")}, &error);
    QVERIFY2(request && make_figure(*request, &error), qPrintable(error));
  }
  QProcess render;
  // Rendered at 300 dots per inch in both directions, an 8.5 cm page should come out about 1004
  // pixels wide.
  render.start(rsvg, {"-d", "300", "-p", "300", path("j.svg"), "-o", path("j_svg.png")});
  QVERIFY(render.waitForFinished(60000));
  QCOMPARE(render.exitCode(), 0);
  // With -singlefile, pdftoppm writes j_pdf.png rather than a numbered page.
  render.start(pdftoppm, {"-png", "-r", "300", "-singlefile", path("j.pdf"), path("j_pdf")});
  QVERIFY(render.waitForFinished(60000));
  QCOMPARE(render.exitCode(), 0);
  for (const QString name : {"j_svg.png", "j_pdf.png"}) {
    const QImage page(path(name));
    // Two pixels either side allow for the two renderers rounding 1003.9 differently.
    QVERIFY2(qAbs(page.width() - 1004) <= 2, qPrintable(QString("%1: %2").arg(name).arg(page.width())));
    // The total is black, the primary curve blue of the palette (0, 114, 178).
    int blue = 0;
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        // The tolerance of 30 per channel admits the curve's anti-aliased edges.
        if (qAbs(c.red() - 0) < 30 && qAbs(c.green() - 114) < 30 && qAbs(c.blue() - 178) < 30) ++blue;
      }
    }
    // More than 200 pixels near that blue counts as the primary curve having been drawn.
    QVERIFY2(blue > 200, qPrintable(QString("%1: %2 blue pixels").arg(name).arg(blue)));
  }
}

// A counters' summary: what the counters' window draws, a column against an axis.
void TestFigureCommand::counters_from_their_summary() {
  QVERIFY(viewer_test::write_file(path("run1_counters_summary.csv"), counter_test::summary_text()));
  QString error;
  // --against picks the axis, --quantity the summary's column and --percent the scale; the file is
  // recognised as a counters' summary by its contents.
  auto request = parse_figure_request({"Velmora", "--figure", path("profile.png"), "--against", "x", "--quantity",
                                       "air_kerma_total_ugy", "--percent", path("run1_counters_summary.csv")},
                                      &error);
  QVERIFY2(request, qPrintable(error));
  QCOMPARE(request->counters.axis, CounterAxis::x);
  QVERIFY(request->counters.percent);
  QVERIFY2(make_figure(*request, &error), qPrintable(error));
  // No width is given, so the PNG is the viewer's chart at twice its size.
  QCOMPARE(QImage(path("profile.png")).size(), viewer_chart_size * 2);
  QFile numbers(path("profile.csv"));
  QVERIFY(numbers.open(QIODevice::ReadOnly));
  // trimmed drops the final line end, so the five lines are the heading and four rows.
  const QList<QByteArray> lines = numbers.readAll().trimmed().split('\n');
  QCOMPARE(lines.first(), QByteArray(counter_numbers_heading));
  QCOMPARE(lines.size(), 5);
  QVERIFY(lines[1].startsWith("depth 10 cm,z10,0,100,"));
  // A column it does not have, or other files with it: nothing is written.
  for (const QStringList& files : {QStringList{path("run1_counters_summary.csv"), path("run80.csv")},
                                   QStringList{path("run1_counters_summary.csv")}}) {
    // The summary alone asks for a column it lacks. The mixed case keeps the default quantity, so
    // its refusal can only come from the mixing.
    const QStringList quantity = files.size() == 1 ? QStringList{"--quantity", "dose"} : QStringList{};
    request = parse_figure_request(QStringList{"Velmora", "--figure", path("k.png")} + quantity + files, &error);
    QVERIFY(request);
    QVERIFY(!make_figure(*request, &error));
    // When a column is missing, the refusal lists the columns the summary does have.
    QVERIFY2(error.contains(files.size() == 1 ? "has no column dose; it has primary," : "drawn alone"),
             qPrintable(error));
    QVERIFY(!QFile::exists(path("k.png")));
  }
}

QTEST_MAIN(TestFigureCommand)
#include "test_figure_command.moc"

// The files beside a results file: names, the standard deviations, the summary file, and the
// summary computed from the counts with Poisson uncertainties.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <random>

#include "companion_files.h"
#include "viewer_test_support.h"

using namespace velmora;

namespace {

const QByteArray summary_heading =
    "depth_cm,primary,primary_sd,scatter,scatter_sd,total,total_sd,scatter_to_primary,scatter_to_primary_sd,"
    "mean_kev_primary,mean_kev_primary_sd,mean_kev_scatter,mean_kev_scatter_sd,mean_kev_total,mean_kev_total_sd";

// A summary file as the engine writes it: comment lines, the heading, six rows, LF line ends.
QByteArray summary_text(const QByteArray& first_row_tail = "") {
  QByteArray text = "# conditions: 150 kV\n# histories 785398\n" + summary_heading + '\n';
  const char* depths[] = {"0", "2", "5", "10", "15", "20"};
  for (const char* depth : depths) {
    text += QByteArray(depth) + ",1000,31.6,500,22.4,1500,38.7,0.5,0.0194,60.5,0.3,45.25,0.4,55.4,0.25";
    if (first_row_tail.size() > 0 && QByteArray(depth) == "0") text += first_row_tail;
    text += '\n';
  }
  return text;
}

}  // namespace

class TestCompanionFiles : public QObject {
  Q_OBJECT

 private slots:
  void names_data();
  void names();
  void sigma_file();
  void sigma_file_refused_data();
  void sigma_file_refused();
  void summary_file_reads();
  void summary_of_the_results_file_data();
  void summary_of_the_results_file();
  void summary_file_errors_data();
  void summary_file_errors();
  void summary_from_counts_by_hand();
  void mean_energy_spread_matches_sampling();
  void tab_text_and_display();
  void dosimetry_columns_and_beam_file();
  void beam_file_errors_data();
  void beam_file_errors();

 private:
  QTemporaryDir scratch_;
};

void TestCompanionFiles::names_data() {
  QTest::addColumn<QString>("results");
  QTest::addColumn<QString>("sigma");
  QTest::addColumn<bool>("results_is_companion");
  QTest::newRow("plain") << "/w/run1.csv"
                         << "/w/run1_sigma.csv" << false;
  QTest::newRow("upper case") << "/w/RUN300.CSV"
                              << "/w/RUN300_sigma.csv" << false;
  QTest::newRow("no ending") << "/w.d/run"
                             << "/w.d/run_sigma.csv" << false;
  QTest::newRow("a sigma file") << "/w/run1_SIGMA.csv"
                                << "/w/run1_SIGMA_sigma.csv" << true;
  QTest::newRow("a summary file") << "/w/run1_summary.CSV"
                                  << "/w/run1_summary_sigma.csv" << true;
  QTest::newRow("summary in the middle") << "/w/summary_run.csv"
                                         << "/w/summary_run_sigma.csv" << false;
}

void TestCompanionFiles::names() {
  QFETCH(QString, results);
  QFETCH(QString, sigma);
  QFETCH(bool, results_is_companion);
  QCOMPARE(companion_path(results, drevik::common::kSigmaSuffix), sigma);
  QCOMPARE(is_companion_file_name(results.section('/', -1)), results_is_companion);
  QVERIFY(is_companion_file_name(sigma.section('/', -1)));
}

void TestCompanionFiles::sigma_file() {
  const QString results_path = scratch_.filePath("run.csv");
  QVERIFY(viewer_test::write_file(results_path, viewer_test::results_file_text(150)));
  const auto results = read_results_file(results_path);
  QVERIFY(results);
  QString problem = "left over";
  QVERIFY(!read_sigma_file(scratch_.filePath("absent_sigma.csv"), *results, &problem));
  QVERIFY(problem.isEmpty());  // absent is no problem: the counts give the bands

  const QString path = scratch_.filePath("run_sigma.csv");
  QVERIFY(viewer_test::write_file(path, viewer_test::results_file_text(150)));
  const auto sigma = read_sigma_file(path, *results, &problem);
  QVERIFY2(sigma, qPrintable(problem));
  QCOMPARE(sigma->rows.loaded_row_count, 300);
}

// A _sigma.csv that is not the results file's own, or holds no uncertainties, is refused with
// the reason; the bands then come from the counts.
void TestCompanionFiles::sigma_file_refused_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("reason");
  const QByteArray own = viewer_test::results_file_text(150);
  // The file with the incident field of the 1 keV row replaced.
  auto with_field = [&own](const QByteArray& field) {
    const qsizetype start = own.indexOf("\r\n   1.0,") + 9;
    return QByteArray(own).replace(start, own.indexOf(',', start) - start, field);
  };
  QTest::newRow("another run's conditions")
      << QByteArray(own).replace("Tube potential =  150.0", "Tube potential =   80.0")
      << "states other conditions than the results file (line 2: \" Tube potential =   80.0 [kV]\")";
  QTest::newRow("another row count") << viewer_test::results_file_text(150, 160)
                                     << "has 160 rows, the results file 300";
  QTest::newRow("cut short") << own.chopped(20) << "cannot be read";
  QTest::newRow("huge") << with_field("1e308") << "holds \"1e308\"";
  QTest::newRow("beyond a double") << with_field("1e999") << "holds \"1e999\"";
  QTest::newRow("not a number") << with_field("nan") << "holds \"nan\"";
  QTest::newRow("negative") << with_field("-1") << "holds \"-1\"";
}

void TestCompanionFiles::sigma_file_refused() {
  QFETCH(QByteArray, text);
  QFETCH(QString, reason);
  const QString results_path = scratch_.filePath("run.csv");
  QVERIFY(viewer_test::write_file(results_path, viewer_test::results_file_text(150)));
  const auto results = read_results_file(results_path);
  const QString path = scratch_.filePath("run_sigma.csv");
  QVERIFY(viewer_test::write_file(path, text));
  QString problem;
  QVERIFY(!read_sigma_file(path, *results, &problem));
  QVERIFY2(problem.startsWith("run_sigma.csv ") && problem.contains(reason), qPrintable(problem));
}

void TestCompanionFiles::summary_file_reads() {
  const QString path = scratch_.filePath("run_summary.csv");
  // An undefined ratio is an empty field; CR LF is read as well.
  QByteArray text = summary_text();
  text.replace("\n0,1000,31.6,500,22.4,1500,38.7,0.5,0.0194,", "\n0,0,0,500,22.4,500,22.4,,,");
  text.replace("\n", "\r\n");
  QVERIFY(viewer_test::write_file(path, text));
  QString problem;
  const std::optional<SummaryTable> table = read_summary_file(path, &problem);
  QVERIFY2(table, qPrintable(problem));
  QCOMPARE(table->rows[0].depth_cm, 0);
  QCOMPARE(table->rows[0].primary.value, std::optional<double>(0));
  QVERIFY(!table->rows[0].scatter_to_primary.value && !table->rows[0].scatter_to_primary.sd);
  QCOMPARE(table->rows[5].depth_cm, 20);
  QCOMPARE(table->rows[5].scatter_to_primary.sd, std::optional<double>(0.0194));
  QCOMPARE(table->rows[5].mean_kev_scatter.value, std::optional<double>(45.25));
  QCOMPARE(table->rows[5].mean_kev_total.sd, std::optional<double>(0.25));

  // A column added after the known ones is passed over.
  QByteArray later = summary_text().replace(summary_heading, summary_heading + ",added_later");
  later.replace(",0.25\n", ",0.25,7\n");
  QVERIFY(viewer_test::write_file(path, later));
  const std::optional<SummaryTable> wider = read_summary_file(path, &problem);
  QVERIFY2(wider, qPrintable(problem));
  QCOMPARE(wider->rows[5].mean_kev_total.sd, std::optional<double>(0.25));
}

// A summary beside a results file is used only when it is that file's own: the same condition
// lines, and counts that are the sums of the results file's columns.
void TestCompanionFiles::summary_of_the_results_file_data() {
  QTest::addColumn<QString>("estimator");
  QTest::addColumn<QString>("changed_line");   // a condition line replaced, or empty
  QTest::addColumn<double>("primary_offset");  // added to the 10 cm primary count
  QTest::addColumn<QString>("refusal");        // part of the message; empty: accepted
  QTest::newRow("its own") << "counting" << QString() << 0.0 << QString();
  QTest::newRow("other conditions") << "counting"
                                    << " Tube potential =   80.0 [kV]" << 0.0
                                    << "states other conditions than the results file (line 2";
  QTest::newRow("no condition lines") << "counting"
                                      << "drop" << 0.0 << "(line 1";
  QTest::newRow("another seed") << "counting" << QString() << 50.0
                                << "its 10 cm counts (170373) are not the sums of the results file's (170323)";
  QTest::newRow("expected counts rounded") << "expected (exact primaries)" << QString() << 40.0 << QString();
  QTest::newRow("expected counts of another run")
      << "expected (exact primaries)" << QString() << 200.0 << "another seed, estimator or run";
}

void TestCompanionFiles::summary_of_the_results_file() {
  QFETCH(QString, estimator);
  QFETCH(QString, changed_line);
  QFETCH(double, primary_offset);
  QFETCH(QString, refusal);
  const QString results_path = scratch_.filePath("own.csv");
  QVERIFY(viewer_test::write_file(results_path, viewer_test::results_file_text(150, 160)));
  const auto results = read_results_file(results_path);
  QVERIFY(results);
  QByteArray text = viewer_test::summary_file_text(150, 160, estimator.toLatin1());
  if (changed_line == "drop") {
    while (text.contains("# condition:")) {
      const qsizetype start = text.indexOf("# condition:");
      text.remove(start, text.indexOf('\n', start) + 1 - start);
    }
  } else if (!changed_line.isEmpty()) {
    text.replace(" Tube potential =  150.0 [kV]", changed_line.toLatin1());
  }
  // The 10 cm row's primary count moved by the offset.
  const qsizetype row = text.indexOf("\n10,") + 4;
  const qsizetype end = text.indexOf(',', row);
  text.replace(row, end - row, QByteArray::number(text.mid(row, end - row).toDouble() + primary_offset, 'g', 6));
  const QString path = scratch_.filePath("own_summary.csv");
  QVERIFY(viewer_test::write_file(path, text));
  QString problem;
  const std::optional<SummaryTable> table = read_summary_file(path, &problem, results.get());
  QCOMPARE(bool(table), refusal.isEmpty());
  QVERIFY2(problem.contains(refusal) && (refusal.isEmpty() || problem.startsWith("own_summary.csv ")),
           qPrintable(problem));
  // Without a results file to compare with, the same text reads.
  QVERIFY2(read_summary_file(path, &problem), qPrintable(problem));
}

void TestCompanionFiles::summary_file_errors_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("expected");  // part of the message; every message names the file
  QByteArray no_heading = summary_text();
  no_heading.replace(summary_heading, "depth,primary");
  QByteArray wrong_order = summary_text();
  wrong_order.replace("\n5,", "\n6,");
  QTest::newRow("no heading") << no_heading << "line 3: expected the heading line";
  QTest::newRow("a field short") << summary_text().replace(",0.25\n", "\n")
                                 << "line 4: expected 15 comma-separated fields, found 14";
  QTest::newRow("not a number") << summary_text().replace("0,1000,", "0,1e3x,") << "line 4: expected a number";
  QTest::newRow("infinite") << summary_text().replace("0,1000,", "0,inf,") << "line 4: expected a number";
  QTest::newRow("depths out of order") << wrong_order << "line 6: expected the depth 5 cm";
  QTest::newRow("a row missing") << summary_text().left(summary_text().lastIndexOf("20,"))
                                 << "line 9: expected the row of depth 20 cm";
  QTest::newRow("a row too many") << summary_text() + "25,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n"
                                  << "line 10: expected the end of the file";
  QTest::newRow("empty") << QByteArray() << "line 1: expected the heading line";
}

// Writes the row's text as the file name and reads it with reader, which must fail with a message that names the
// file and contains the row's expected text.
template <class Reader>
void expect_read_failure(const QTemporaryDir& scratch, const QString& name, Reader reader) {
  QFETCH(QByteArray, text);
  QFETCH(QString, expected);
  const QString path = scratch.filePath(name);
  QVERIFY(viewer_test::write_file(path, text));
  QString problem;
  QVERIFY(!reader(path, &problem));
  QVERIFY2(problem.startsWith(name + ", ") && problem.contains(expected), qPrintable(problem));
}

void TestCompanionFiles::summary_file_errors() {
  expect_read_failure(scratch_, "bad_summary.csv",
                      [](const QString& path, QString* problem) { return read_summary_file(path, problem); });
}

// Three bins at 0.5, 1.0 and 1.5 keV; the expected values are worked out by hand.
void TestCompanionFiles::summary_from_counts_by_hand() {
  LoadedResults data;
  data.loaded_row_count = 3;
  const double primary[] = {4, 0, 5}, scatter[] = {0, 16, 0};
  for (int n = 1; n <= 3; ++n) {
    data.loaded_tally[1][1][n] = primary[n - 1];
    data.loaded_tally[1][2][n] = scatter[n - 1];
    data.loaded_tally[1][3][n] = primary[n - 1] + scatter[n - 1];
  }
  data.loaded_tally[2][2][1] = 1;  // 2 cm: one scattered photon, no primaries
  data.loaded_tally[2][3][1] = 1;
  data.loaded_tally[3][3][4] = 99;  // beyond the loaded rows: not counted

  const SummaryTable table = summary_from_counts(data);
  const SummaryRow& at_0 = table.rows[0];
  auto near = [](const std::optional<double>& value, double expected) {
    return value && std::abs(*value - expected) < 1e-12 * std::max(1.0, std::abs(expected));
  };
  // Sums 9, 16, 25 with Poisson uncertainties 3, 4, 5.
  QVERIFY(near(at_0.primary.value, 9) && near(at_0.primary.sd, 3));
  QVERIFY(near(at_0.scatter.value, 16) && near(at_0.scatter.sd, 4));
  QVERIFY(near(at_0.total.value, 25) && near(at_0.total.sd, 5));
  // S/P = 16/9; var = S/P^2 + S^2/P^3 = 400/729, sd = 20/27.
  QVERIFY(near(at_0.scatter_to_primary.value, 16.0 / 9) && near(at_0.scatter_to_primary.sd, 20.0 / 27));
  // Primary mean (0.5*4 + 1.5*5)/9 = 19/18 keV; sum of (E - M)^2 c = 20/9, sd = sqrt(20/9)/9.
  QVERIFY(near(at_0.mean_kev_primary.value, 19.0 / 18) && near(at_0.mean_kev_primary.sd, std::sqrt(20.0) / 27));
  // All scatter in one bin: 1.0 keV exactly.
  QVERIFY(near(at_0.mean_kev_scatter.value, 1.0) && near(at_0.mean_kev_scatter.sd, 0));
  // Total mean 25.5/25 = 1.02 keV; sum of (E - M)^2 c = 2.24, sd = sqrt(2.24)/25.
  QVERIFY(near(at_0.mean_kev_total.value, 1.02) && near(at_0.mean_kev_total.sd, std::sqrt(2.24) / 25));

  // No primaries: ratio and primary mean undefined.
  const SummaryRow& at_2 = table.rows[1];
  QCOMPARE(at_2.depth_cm, 2);
  QVERIFY(near(at_2.scatter.value, 1) && near(at_2.scatter.sd, 1));
  QVERIFY(!at_2.scatter_to_primary.value && !at_2.scatter_to_primary.sd);
  QVERIFY(!at_2.mean_kev_primary.value);
  QVERIFY(near(at_2.mean_kev_total.value, 0.5));
  // Nothing at all at 5 cm within the rows.
  QVERIFY(near(table.rows[2].total.value, 0) && !table.rows[2].mean_kev_total.value);
  QCOMPARE(table.rows[5].depth_cm, 20);
}

// The propagated uncertainty of the mean energy and of the ratio against their spread over
// Poisson-sampled spectra.
void TestCompanionFiles::mean_energy_spread_matches_sampling() {
  const double means[] = {400, 900, 250, 60};
  LoadedResults expected;
  expected.loaded_row_count = 4;
  for (int n = 1; n <= 4; ++n) {
    expected.loaded_tally[1][1][n] = means[n - 1];
    expected.loaded_tally[1][2][n] = means[4 - n] / 2;
    expected.loaded_tally[1][3][n] = means[n - 1] + means[4 - n] / 2;
  }
  const SummaryRow propagated = summary_from_counts(expected).rows[0];

  std::mt19937 generator(12345);
  constexpr int samples = 4000;
  double sum_mean = 0, sum_mean2 = 0, sum_ratio = 0, sum_ratio2 = 0;
  for (int s = 0; s < samples; ++s) {
    LoadedResults sampled = expected;
    for (int n = 1; n <= 4; ++n) {
      for (int kind = 1; kind <= 2; ++kind) {
        sampled.loaded_tally[1][kind][n] = std::poisson_distribution<int>(expected.loaded_tally[1][kind][n])(generator);
      }
    }
    const SummaryRow row = summary_from_counts(sampled).rows[0];
    sum_mean += *row.mean_kev_primary.value;
    sum_mean2 += *row.mean_kev_primary.value * *row.mean_kev_primary.value;
    sum_ratio += *row.scatter_to_primary.value;
    sum_ratio2 += *row.scatter_to_primary.value * *row.scatter_to_primary.value;
  }
  auto spread = [](double sum, double sum2) { return std::sqrt(sum2 / samples - (sum / samples) * (sum / samples)); };
  // 4000 samples estimate a standard deviation to about 1.1 %; allow 5 %.
  QVERIFY(std::abs(spread(sum_mean, sum_mean2) / *propagated.mean_kev_primary.sd - 1) < 0.05);
  QVERIFY(std::abs(spread(sum_ratio, sum_ratio2) / *propagated.scatter_to_primary.sd - 1) < 0.05);
}

void TestCompanionFiles::tab_text_and_display() {
  SummaryTable table;
  table.rows[0].depth_cm = 0;
  table.rows[0].primary = {9.0, 3.0};
  table.rows[0].scatter_to_primary = {16.0 / 9, 20.0 / 27};
  const QStringList lines = summary_tab_text(table).split('\n');
  QCOMPARE(lines.size(), 8);  // heading, six rows, nothing after the last line end
  QCOMPARE(lines[0], QString(summary_heading).replace(',', '\t'));
  const QStringList fields = lines[1].split('\t');
  QCOMPARE(fields.size(), 15);
  QCOMPARE(fields.mid(0, 3), (QStringList{"0", "9", "3"}));
  QCOMPARE(fields[3], QString());  // undefined: empty
  QVERIFY(std::abs(fields[7].toDouble() - 16.0 / 9) < 1e-10);

  QCOMPARE(format_measured({16.0 / 9, 20.0 / 27}), QString("1.78 ± 0.74"));
  QCOMPARE(format_measured({78500000.0, 8860.02}), QString("78500000 ± 8860"));
  QCOMPARE(format_measured({1.0, 0.0}), QString("1 ± 0"));
  QCOMPARE(format_measured({std::nullopt, std::nullopt}), QString("–"));
  // Beyond six decimals or from 1e12 on: powers of ten, never hundreds of digits.
  QCOMPARE(format_measured({0.5, 4.9e-324}), QString("5.00000000000e-01 ± 4.9e-324"));
  QCOMPARE(format_measured({1234.5678, 1.2e-7}), QString("1.23456780000e+03 ± 1.2e-07"));
  QCOMPARE(format_measured({3.0e15, 2.0e13}), QString("3.000e+15 ± 2.0e+13"));
  QCOMPARE(format_measured({2.0, 1e308}), QString("2.0e+00 ± 1.0e+308"));
}

namespace {

const QByteArray beam_text =
    "quantity,value,sd,unit\nhvl1_al,9.2,0,mm Al\nhvl2_al,11,0,mm Al\nhomogeneity_coefficient,0.84,0,1\n"
    "hvl1_cu,0.57,0,mm Cu\nmean_energy,71.6,0,keV\neffective_energy,60,0,keV\nair_kerma_free_in_air,,,uGy\n"
    "backscatter_factor,1.45,0.01,1\n";

}  // namespace

void TestCompanionFiles::dosimetry_columns_and_beam_file() {
  // The dosimetry columns follow the known ones, found by name; an older summary without them
  // reads with them undefined.
  QByteArray text = summary_text().replace(summary_heading, summary_heading +
                                                                ",air_kerma_total_ugy,dose_total_ugy,"
                                                                "dose_total_ugy_sd,added_later");
  text.replace(",0.25\n", ",0.25,8,4,0.2,1\n");
  text.replace("\n20,1000,31.6,500,22.4,1500,38.7,0.5,0.0194,60.5,0.3,45.25,0.4,55.4,0.25,8,4,0.2,",
               "\n20,1000,31.6,500,22.4,1500,38.7,0.5,0.0194,60.5,0.3,45.25,0.4,55.4,0.25,2,1,0.1,");
  const QString path = scratch_.filePath("dose_summary.csv");
  QVERIFY(viewer_test::write_file(path, text));
  QString problem;
  const std::optional<SummaryTable> table = read_summary_file(path, &problem);
  QVERIFY2(table, qPrintable(problem));
  QVERIFY(table->has_dosimetry());
  QCOMPARE(table->rows[0].dose_total.value, std::optional<double>(4));
  QCOMPARE(table->rows[5].dose_total.sd, std::optional<double>(0.1));
  QCOMPARE(table->rows[5].air_kerma_total.value, std::optional<double>(2));
  QVERIFY(!table->rows[5].air_kerma_total.sd && !table->rows[5].kerma_scatter_to_primary.value);
  QVERIFY(viewer_test::write_file(scratch_.filePath("old_summary.csv"), summary_text()));
  QVERIFY(!read_summary_file(scratch_.filePath("old_summary.csv"), &problem)->has_dosimetry());

  // 20 cm of 0 cm: 1 / 4 = 25 %, uncertainties 10 % and 5 % relative: 25 x sqrt(0.01 + 0.0025).
  const Measured percent = percent_of(table->rows[5].dose_total, table->rows[0].dose_total);
  QVERIFY(std::abs(*percent.value - 25) < 1e-12);
  QVERIFY(std::abs(*percent.sd - 25 * std::sqrt(0.0125)) < 1e-12);
  QVERIFY(!percent_of({1.0, 0.1}, {0.0, 0.0}).value);

  // The beam file; none beside a results file is no problem.
  const QString beam_path = scratch_.filePath("run_beam.csv");
  QVERIFY(viewer_test::write_file(beam_path, QByteArray(beam_text).replace("\n", "\r\n")));
  const std::optional<BeamTable> beam = read_beam_file(beam_path, &problem);
  QVERIFY2(beam, qPrintable(problem));
  QCOMPARE(beam->quantities[0].value, std::optional<double>(9.2));
  QVERIFY(!beam->quantities[6].value);
  QCOMPARE(beam->quantities[7].sd, std::optional<double>(0.01));
  QVERIFY(!read_beam_file(scratch_.filePath("absent_beam.csv"), &problem) && problem.isEmpty());

  // Copy: the summary with its dosimetry columns, a blank line, the beam file's rows.
  SummaryTable with_beam = *table;
  with_beam.beam = beam;
  const QStringList lines = summary_tab_text(with_beam).split('\n');
  QCOMPARE(lines[0].split('\t').size(), 15 + 14);
  QCOMPARE(lines[7], QString());
  QCOMPARE(lines[8], QString("quantity\tvalue\tsd\tunit"));
  QCOMPARE(lines[16], QString("backscatter_factor\t1.45\t0.01\t1"));
  QCOMPARE(lines[15], QString("air_kerma_free_in_air\t\t\tuGy"));
}

void TestCompanionFiles::beam_file_errors_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty") << QByteArray() << "line 1: expected the heading line";
  QTest::newRow("rows out of order") << QByteArray(beam_text).replace("hvl1_al,9.2", "hvl2_al,9.2")
                                     << "line 2: expected the row of hvl1_al";
  QTest::newRow("a row missing") << QByteArray(beam_text).replace("backscatter_factor,1.45,0.01,1\n", "")
                                 << "line 9: expected the row of backscatter_factor, found the end of the file";
  QTest::newRow("not a number") << QByteArray(beam_text).replace("0.57", "0.5x")
                                << "line 5: expected numbers or nothing";
  QTest::newRow("wrong unit") << QByteArray(beam_text).replace("mm Cu", "mm Al")
                              << "line 5: expected the row of hvl1_cu";
  QTest::newRow("more after") << QByteArray(beam_text) + "extra,1,0,1\n"
                              << "line 10: expected the end of the file";
}

void TestCompanionFiles::beam_file_errors() { expect_read_failure(scratch_, "bad_beam.csv", read_beam_file); }

QTEST_MAIN(TestCompanionFiles)
#include "test_companion_files.moc"

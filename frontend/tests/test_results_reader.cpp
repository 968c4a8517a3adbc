// Reading results files: the preview's ten lines, the full read and its failures.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "regular_file.h"
#include "results_reader.h"
#include "viewer_test_support.h"

using namespace velmora;

// The slots share scratch_, a temporary folder. only_regular_files_of_bounded_size makes its
// special files on its first data row and reuses them on the rows after.
class TestResultsReader : public QObject {
  Q_OBJECT

 private slots:
  void full_read_data();
  void full_read();
  void row_over_two_lines_reads_like_one();
  void field_values_data();
  void field_values();
  void header_lines_for_preview();
  void only_regular_files_of_bounded_size_data();
  void only_regular_files_of_bounded_size();

 private:
  // The fixtures come from the directory that the build passes in as VELMORA_TEST_DATA_DIR.
  QString fixture(const QString& name) { return QString(VELMORA_TEST_DATA_DIR) + '/' + name; }
  QTemporaryDir scratch_;
};

// Each row gives a file's text, whether it should read, the rows expected and the voltage from
// which the expected values are regenerated.
void TestResultsReader::full_read_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("readable");
  QTest::addColumn<int>("rows");
  QTest::addColumn<double>("kv");

  using viewer_test::results_file_text;
  // A second argument of 0 gives the ten condition lines and the heading with no rows.
  const QByteArray conditions = results_file_text(150, 0);
  // Two rows per kV: 300 kV gives 600 rows, the most a file may hold.
  QTest::newRow("300 kV, 600 rows") << results_file_text(300) << true << 600 << 300.0;
  QTest::newRow("150 kV, 300 rows") << results_file_text(150) << true << 300 << 150.0;
  QTest::newRow("headings only, 0 rows") << conditions << true << 0 << 150.0;
  // At 1 kV there are 2 rows. Converting CRLF to LF and dropping the last character leaves LF ends
  // and no final line end.
  QTest::newRow("LF line ends, no final line end")
      << QByteArray(results_file_text(1).replace("\r\n", "\n").chopped(1)) << true << 2 << 1.0;
  // A 601st row, even only begun, makes the whole file unreadable rather than cut at 600.
  QTest::newRow("601st row begins") << results_file_text(300) + " 300.5,1" << false << 0 << 0.0;
  // 300.5 kV gives 601 whole rows, one over the limit.
  QTest::newRow("601 whole rows") << results_file_text(300.5) << false << 0 << 0.0;
  // Dropping the last 30 bytes leaves the final row short of its fields.
  QTest::newRow("file ends inside a row") << results_file_text(150, 3).chopped(30) << false << 0 << 0.0;
  // A blank line after the last row is not ignored; it makes the file unreadable.
  QTest::newRow("blank line after the last row") << results_file_text(150, 3) + "\r\n" << false << 0 << 0.0;
  // Cutting at the heading's " keV" leaves only the ten condition lines.
  QTest::newRow("ten lines only") << conditions.left(conditions.lastIndexOf(" keV")) << false << 0 << 0.0;
  QTest::newRow("empty file") << QByteArray() << false << 0 << 0.0;
}

void TestResultsReader::full_read() {
  QFETCH(QByteArray, text);
  QFETCH(bool, readable);
  QFETCH(int, rows);
  QFETCH(double, kv);
  const QString path = scratch_.filePath("run.csv");
  QVERIFY(viewer_test::write_file(path, text));

  // An unreadable file gives a null pointer rather than partial content.
  const std::unique_ptr<ResultsFileContent> content = read_results_file(path);
  QCOMPARE(bool(content), readable);
  if (!readable) return;
  QCOMPARE(content->rows.loaded_row_count, rows);
  QCOMPARE(content->header_lines.size(), drevik::common::kConditionLineCount);
  QCOMPARE(content->header_lines[0], QString(" Constant potential rectification"));
  QCOMPARE(content->heading_line, QString(viewer_test::heading_line()));

  // Every field in its place, and the largest total over all depths and rows.
  double largest_total = 0;
  for (int n = 1; n <= rows; ++n) {
    const viewer_test::Row expected = viewer_test::synthetic_row(n, kv);
    // The first column steps by 0.5 keV: row n holds 0.5 n.
    QCOMPARE(content->rows.loaded_first_column[n], 0.5 * n);
    QCOMPARE(content->rows.loaded_incident[n], expected.incident);
    // The depths run from 1 to 6 and the kinds 1, 2 and 3 are primary, scattered and their sum,
    // both indexed from 1 as in the file.
    for (int d = 1; d <= 6; ++d) {
      QCOMPARE(content->rows.loaded_tally[d][1][n], expected.primary[d - 1]);
      QCOMPARE(content->rows.loaded_tally[d][2][n], expected.scatter[d - 1]);
      QCOMPARE(content->rows.loaded_tally[d][3][n], expected.primary[d - 1] + expected.scatter[d - 1]);
      largest_total = std::max(largest_total, content->rows.loaded_tally[d][3][n]);
    }
  }
  QCOMPARE(content->max_total_all_depths, largest_total);
  // Nothing is left above the rows of this file.
  if (rows < max_loaded_rows) QCOMPARE(content->rows.loaded_tally[1][3][rows + 1], 0.0);
}

void TestResultsReader::row_over_two_lines_reads_like_one() {
  const auto one_line = read_results_file(fixture("two_rows.csv"));
  const auto split = read_results_file(fixture("two_rows_split.csv"));
  QVERIFY(one_line && split);
  QCOMPARE(split->rows.loaded_row_count, 2);
  QCOMPARE(split->rows.loaded_incident[1], 101.0);
  QCOMPARE(split->rows.loaded_tally[6][3][1], 119.0);
  QCOMPARE(split->rows.loaded_tally[6][3][2], 219.0);
  QCOMPARE(split->max_total_all_depths, 219.0);
  // The two reads match byte for byte over the whole LoadedResults, unused slots included.
  QVERIFY(std::memcmp(&one_line->rows, &split->rows, sizeof(LoadedResults)) == 0);

  // A last row of 19 fields is refused, and so is a file that does not exist.
  QVERIFY(!read_results_file(fixture("last_row_19_fields.csv")));
  QVERIFY(!read_results_file(fixture("no_such_file.csv")));
}

void TestResultsReader::field_values_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<double>("value");
  // field_value reads the leading number and skips spaces; forms such as ".5" and "123." are
  // accepted.
  QTest::newRow("energy without leading zero") << "    .5" << 0.5;
  QTest::newRow("count with trailing point") << "      123." << 123.0;
  QTest::newRow("zero count") << "        0." << 0.0;
  QTest::newRow("exponent") << " 1.5E2" << 150.0;
  QTest::newRow("sign") << " -3.25" << -3.25;
  // Text after the number is ignored.
  QTest::newRow("number then text") << "12 keV" << 12.0;
  QTest::newRow("text") << "abc" << 0.0;
  QTest::newRow("empty") << "" << 0.0;
  // Text, an empty field and a value beyond a double's range all give 0.
  QTest::newRow("out of range") << "1e999" << 0.0;
}

void TestResultsReader::field_values() {
  QFETCH(QString, field);
  QFETCH(double, value);
  QCOMPARE(field_value(field), value);
}

void TestResultsReader::header_lines_for_preview() {
  QStringList lines{"kept"};
  // On failure read_header_lines returns false and leaves the list as it was.
  QVERIFY(!read_header_lines(fixture("nine_lines.csv"), lines));
  QVERIFY(!read_header_lines(fixture("no_such_file.csv"), lines));
  QCOMPARE(lines, QStringList{"kept"});

  // On success it replaces the list's content with the ten condition lines.
  QVERIFY(read_header_lines(fixture("two_rows.csv"), lines));
  QCOMPARE(lines, viewer_test::condition_lines(150));
}

void TestResultsReader::only_regular_files_of_bounded_size_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("readable");
  QTest::addColumn<bool>("previewable");
  // Made in the test: each would hang or exhaust a reader that simply opened and read it.
  QTest::newRow("link to /dev/zero") << "zero.csv" << false << false;
  QTest::newRow("FIFO without a writer") << "fifo.csv" << false << false;
  QTest::newRow("link to a FIFO") << "fifo_link.csv" << false << false;
  QTest::newRow("folder") << "folder.csv" << false << false;
  QTest::newRow("one byte over the bound") << "over.csv" << false << false;
  // A file of exactly the bound has its ten lines; its rows (zero bytes) are no rows.
  QTest::newRow("exactly the bound") << "bound.csv" << false << true;
  QTest::newRow("link to a results file") << "link.csv" << true << true;
}

void TestResultsReader::only_regular_files_of_bounded_size() {
  QFETCH(QString, name);
  QFETCH(bool, readable);
  QFETCH(bool, previewable);
  const QDir dir(scratch_.path());
  // The special files are made on the first data row only; real.csv already being there marks the
  // rows after.
  if (!QFileInfo::exists(dir.filePath("real.csv"))) {
    const QByteArray results = viewer_test::results_file_text(150);
    QVERIFY(viewer_test::write_file(dir.filePath("real.csv"), results));
    QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.csv")));
    // Nothing writes to this FIFO, so a plain open for reading would block.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.csv")).constData(), 0600), 0);
    QVERIFY(QFile::link(dir.filePath("fifo.csv"), dir.filePath("fifo_link.csv")));
    QVERIFY(dir.mkdir("folder.csv"));
    QVERIFY(QFile::link(dir.filePath("real.csv"), dir.filePath("link.csv")));
    for (const auto& [file_name, size] :
         {std::pair{"over.csv", max_results_file_bytes + 1}, std::pair{"bound.csv", max_results_file_bytes}}) {
      QVERIFY(viewer_test::write_file(dir.filePath(file_name), results));
      QVERIFY(QFile::resize(dir.filePath(file_name), size));  // sparse: zero bytes after the text
    }
  }
  const QString path = dir.filePath(name);
  QCOMPARE(bool(read_results_file(path)), readable);
  QStringList lines{"kept"};
  QCOMPARE(read_header_lines(path, lines), previewable);
  // A refused preview must leave the caller's list untouched.
  QCOMPARE(lines, previewable ? viewer_test::condition_lines(150) : QStringList{"kept"});
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestResultsReader)
#include "test_results_reader.moc"

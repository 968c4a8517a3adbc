// The counters' window through its controls: the quantities of the summary, the axis and the
// percentage redraw at once, and its figures are saved with their plotted numbers.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "counter_test_support.h"
#include "counter_window.h"
#include "ui_counter_window.h"

using namespace velmora;

// Drives a CounterWindow only through its widgets and its figure saver, so each check sees what a
// user's change of control leaves on the chart.
class TestCounterWindow : public QObject {
  Q_OBJECT

 private slots:
  void choices_redraw_and_figures_are_saved();
};

void TestCounterWindow::choices_redraw_and_figures_are_saved() {
  QTemporaryDir folder;
  // Settings go to an INI file inside the temporary folder, so the window reads and writes nothing
  // outside it and all is removed with the folder.
  QSettings settings(QDir(folder.path()).filePath("velmora.ini"), QSettings::IniFormat);
  QString problem;
  const std::optional<CounterTable> table =
      parse_counters_summary(counter_test::summary_text(), "run1_counters_summary.csv", &problem);
  QVERIFY2(table, qPrintable(problem));
  CounterWindow window(settings);
  window.show_table(*table);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Ui::CounterWindow* ui = window.ui();
  // One combo entry per quantity column of the table; the first shown is the absorbed dose under
  // its display label.
  QCOMPARE(ui->quantity_choice->count(), table->quantities.size());
  QCOMPARE(ui->quantity_choice->currentText(), QString::fromUtf8("Absorbed dose (\u00b5Gy)"));
  QVERIFY(ui->source_label->text().contains("9 counter"));
  // Reads the chart's items again on each call, so every check right after a control change sees a
  // redraw done at once, with no waiting.
  auto texts = [&window] {
    QStringList all;
    for (const ChartItem& item : window.chart().items()) {
      if (item.kind == ChartItem::Kind::text) all << item.text;
    }
    return all;
  };
  QVERIFY(texts().contains("Depth (cm)"));
  ui->axis_choice->setCurrentIndex(3);
  QVERIFY(texts().contains("Distance from the beam axis (cm)"));
  ui->percent_check->setChecked(true);
  QVERIFY(texts().contains("Absorbed dose (% of the largest)"));
  // Looks the entry up by the column name kept as item data, not by its shown label.
  ui->quantity_choice->setCurrentIndex(ui->quantity_choice->findData("air_kerma_scatter_ugy"));
  QVERIFY(texts().contains("Air kerma, scatter (% of the largest)"));
  // Another table keeps the quantity chosen.
  window.show_table(*table);
  QCOMPARE(window.choice().quantity, QString("air_kerma_scatter_ugy"));

  // "Save as PNG": the figure of the chart shown, and its plotted numbers beside it.
  const QString png = QDir(folder.path()).filePath("off_axis.png");
  window.figures().set_save_dialog([&png](QWidget*, const QString&, const QString& start, const QString&) {
    if (!start.endsWith("run1_counters_summary_air_kerma_scatter_ugy_off-axis.png")) return QString();
    return png;
  });
  window.figures().save_as(FigureFormat::png);
  QVERIFY(QFile::exists(png));
  // Both sides doubled: a 885×581 surface gives a 1770×1162 image.
  QCOMPARE(QImage(png).size(), window.chart().surface_size() * 2);
  // The plotted numbers sit beside the image under the same base name with .csv.
  QFile numbers(QDir(folder.path()).filePath("off_axis.csv"));
  QVERIFY(numbers.open(QIODevice::ReadOnly));
  QCOMPARE(numbers.readLine().trimmed(), QByteArray(counter_numbers_heading));
}

QTEST_MAIN(TestCounterWindow)
#include "test_counter_window.moc"

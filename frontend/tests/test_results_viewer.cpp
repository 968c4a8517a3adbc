// Form2 through its controls: the lists, preview, full read, options, reset, the draw states
// and the mouse read-out.
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "companion_files.h"
#include "counter_test_support.h"
#include "counter_window.h"
#include "message_box_catcher.h"
#include "results_reader.h"
#include "results_viewer.h"
#include "spectrum_chart.h"
#include "spectrum_plot.h"
#include "summary_window.h"
#include "ui_counter_window.h"
#include "ui_summary_window.h"
#include "viewer_test_support.h"
#include "volume_list.h"

using namespace velmora;

namespace {

const QString no_file_chosen = QStringLiteral("ファイルを選んで下さい");
const QString file_unreadable = QStringLiteral("ファイルが正しく読み込めません");

// The pixels of a light shade of red, as a band around the total leaves on white.
int band_pixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() == 255 && c.green() > 150 && c.green() < 240 && c.blue() == c.green()) ++count;
    }
  }
  return count;
}

// Whether every non-white pixel of `part` is non-white in `whole` as well.
bool drawn_over(const QImage& part, const QImage& whole) {
  for (int y = 0; y < part.height(); ++y) {
    for (int x = 0; x < part.width(); ++x) {
      if (part.pixelColor(x, y) != Qt::white && whole.pixelColor(x, y) == Qt::white) return false;
    }
  }
  return true;
}

}  // namespace

class TestResultsViewer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void folder_and_file_lists();
  void lists_and_reads_only_regular_files();
  void drive_change_goes_to_the_drives_current_folder();
  void full_read_and_its_failures();
  void preview();
  void options_and_reset();
  void keys_follow_the_focus();
  void draw_states();
  void magnification_keeps_text3_unmagnified();
  void mouse_read_out();
  void bands_and_summary_with_companions();
  void bands_and_summary_without_companions();
  void figures_through_keys_and_menu();
  void overlay_from_the_file_list();
  void energy_axis_choice();
  void changes_show_at_once();
  void non_results_files_are_refused();
  void runs_of_a_spectrum_file_show_its_lines();
  void counters_from_their_summary();

 private:
  template <typename T>
  T* control(const char* name) {
    T* found = viewer_->findChild<T*>(name);
    if (!found) qFatal("no control %s", name);
    return found;
  }
  SpectrumPlot* picture() { return control<SpectrumPlot>("Picture1"); }
  void click_file(const QString& name);
  QList<SeenMessage> read_file(const QString& name);
  void choose_depth(const char* option) { control<QRadioButton>(option)->click(); }
  void draw() { control<QPushButton>("Command2")->click(); }
  void move_mouse(double x, double y);
  static void double_click(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  QTemporaryDir root_;
  QTemporaryDir settings_folder_;  // the tests' own settings, never the user's
  QString working_folder_before_;
  std::unique_ptr<LoadedData> loaded_;
  PlotSettings plot_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<ResultsViewer> viewer_;
};

void TestResultsViewer::initTestCase() {
  QVERIFY(root_.isValid());
  const QDir root(root_.path());
  QVERIFY(root.mkpath("sub/deeper"));
  using viewer_test::write_file;
  QVERIFY(write_file(root.filePath("run150.csv"), viewer_test::results_file_text(150)));
  QVERIFY(write_file(root.filePath("RUN300.CSV"), viewer_test::results_file_text(300)));
  QVERIFY(write_file(root.filePath("notes.txt"), "not a results file\r\n"));
  QVERIFY(QFile::copy(QString(VELMORA_TEST_DATA_DIR) + "/last_row_19_fields.csv", root.filePath("broken.csv")));
  QVERIFY(QFile::copy(QString(VELMORA_TEST_DATA_DIR) + "/nine_lines.csv", root.filePath("short.csv")));
  QVERIFY(write_file(root.filePath("sub/inner.csv"), viewer_test::results_file_text(80)));
  // Companions: run150.csv has both (not listed as results files); RUN300.CSV has none; the
  // standard deviations beside inner.csv are of other conditions.
  QVERIFY(write_file(root.filePath("run150_sigma.csv"), viewer_test::sigma_file_text(150, 0.2)));
  QVERIFY(write_file(root.filePath("run150_summary.csv"), viewer_test::summary_file_text(150)));
  QVERIFY(write_file(root.filePath("OTHER_SIGMA.CSV"), viewer_test::sigma_file_text(10, 0.1)));
  QVERIFY(write_file(root.filePath("sub/inner_sigma.csv"), viewer_test::sigma_file_text(5, 0.1)));
  // Two drives: the machine's top and the test's folder, which holds the working folder.
  set_volume_provider([this] { return QStringList{"/", root_.path()}; });
  working_folder_before_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(root.filePath("sub")));
}

void TestResultsViewer::init() {
  loaded_ = std::make_unique<LoadedData>();
  plot_ = PlotSettings();
  settings_ = std::make_unique<QSettings>(settings_folder_.filePath("velmora.ini"), QSettings::IniFormat);
  settings_->clear();
  viewer_ = std::make_unique<ResultsViewer>(*loaded_, plot_, *settings_);
  viewer_->viewer_reset();
  viewer_->show();
  QVERIFY(QTest::qWaitForWindowExposed(viewer_.get()));
  viewer_->set_folder_path(root_.path());
}

void TestResultsViewer::cleanupTestCase() {
  QDir::setCurrent(working_folder_before_);
  set_volume_provider({});
}

void TestResultsViewer::cleanup() { viewer_.reset(); }

void TestResultsViewer::click_file(const QString& name) {
  QListWidget* files = control<QListWidget>("File1");
  const QList<QListWidgetItem*> items = files->findItems(name, Qt::MatchExactly);
  QVERIFY2(items.size() == 1, qPrintable(name));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(items[0]).center());
}

QList<SeenMessage> TestResultsViewer::read_file(const QString& name) {
  return run_dismissing_messages([&] {
    if (!name.isEmpty()) click_file(name);
    control<QPushButton>("Command1")->click();
  });
}

void TestResultsViewer::move_mouse(double x, double y) {
  SpectrumPlot* plot = picture();
  const QPointF local = plot->chart().to_pixel(x, y) + QPointF(plot->contentsRect().topLeft()) + QPointF(0.5, 0.5);
  QMouseEvent move(QEvent::MouseMove, local, plot->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
}

void TestResultsViewer::folder_and_file_lists() {
  QListWidget* folders = control<QListWidget>("Dir1");
  QListWidget* files = control<QListWidget>("File1");
  auto texts = [](QListWidget* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i) all.append(list->item(i)->text().trimmed());
    return all;
  };
  // "*.csv" in any case, no other files.
  QCOMPARE(texts(files), (QStringList{"broken.csv", "run150.csv", "RUN300.CSV", "short.csv"}));
  QCOMPARE(texts(folders), (QStringList{root_.path(), "sub"}));

  // A double-click enters a subfolder; the file list follows.
  double_click(folders, 1);
  QCOMPARE(viewer_->folder_path(), root_.filePath("sub"));
  QCOMPARE(texts(folders), (QStringList{root_.path(), "sub", "deeper"}));
  QCOMPARE(texts(files), QStringList{"inner.csv"});
  // And one on the way back up leaves it.
  double_click(folders, 0);
  QCOMPARE(viewer_->folder_path(), root_.path());
}

void TestResultsViewer::lists_and_reads_only_regular_files() {
  // A link to /dev/zero, a FIFO and a folder named *.csv are not listed (a preview of the
  // link used to read for ever); a link to a results file is; one too large for a results
  // file is listed but refused with the usual message.
  QTemporaryDir special;
  QVERIFY(special.isValid());
  const QDir dir(special.path());
  QVERIFY(viewer_test::write_file(dir.filePath("real.csv"), viewer_test::results_file_text(150)));
  QVERIFY(QFile::link(dir.filePath("real.csv"), dir.filePath("link.csv")));
  QVERIFY(QFile::link("/dev/zero", dir.filePath("z.csv")));
  QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.csv")).constData(), 0600), 0);
  QVERIFY(dir.mkdir("folder.csv"));
  QVERIFY(viewer_test::write_file(dir.filePath("huge.csv"), viewer_test::results_file_text(300)));
  QVERIFY(QFile::resize(dir.filePath("huge.csv"), 64 * 1024 * 1024));  // sparse
  viewer_->set_folder_path(special.path());
  QListWidget* files = control<QListWidget>("File1");
  QStringList listed;
  for (int i = 0; i < files->count(); ++i) listed.append(files->item(i)->text());
  QCOMPARE(listed, (QStringList{"huge.csv", "link.csv", "real.csv"}));

  QVERIFY(read_file("link.csv").isEmpty());
  QCOMPARE(loaded_->results.loaded_row_count, 300);
  // The preview and the read each give the message once; the data read before stay.
  const QList<SeenMessage> seen = read_file("huge.csv");
  QCOMPARE(seen.size(), 2);
  for (const SeenMessage& message : seen) QCOMPARE(message.text, file_unreadable);
  QCOMPARE(loaded_->results.loaded_row_count, 300);
  QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(150));
}

void TestResultsViewer::drive_change_goes_to_the_drives_current_folder() {
  QComboBox* drives = control<QComboBox>("Drive1");
  QCOMPARE(drives->count(), 2);
  viewer_->viewer_reset();
  QCOMPARE(drives->currentText(), root_.path());
  QCOMPARE(viewer_->folder_path(), root_.filePath("sub"));  // the working folder

  drives->setCurrentIndex(0);
  QCOMPARE(viewer_->folder_path(), QString("/"));
  drives->setCurrentIndex(1);
  QCOMPARE(viewer_->folder_path(), root_.filePath("sub"));
  QCOMPARE(control<QListWidget>("File1")->item(0)->text(), QString("inner.csv"));
}

void TestResultsViewer::full_read_and_its_failures() {
  QPushButton* graph_draw = control<QPushButton>("Command2");
  QList<SeenMessage> seen = read_file(QString());
  QCOMPARE(seen.size(), 1);
  QCOMPARE(seen[0].text, no_file_chosen);
  QCOMPARE(seen[0].icon, QMessageBox::Warning);
  QVERIFY(seen[0].ok_button && seen[0].button_count == 1 && seen[0].modal);
  QVERIFY(!graph_draw->isEnabled());

  // Clicks into the empty part of the list or with Ctrl held keep the chosen file.
  click_file("run150.csv");
  QListWidget* files = control<QListWidget>("File1");
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, QPoint(10, files->viewport()->height() - 5));
  QVERIFY(read_file(QString()).isEmpty());
  QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    files->visualItemRect(files->currentItem()).center());
  QVERIFY(read_file(QString()).isEmpty());
  QVERIFY(graph_draw->isEnabled());
  QCOMPARE(loaded_->results.loaded_row_count, 300);
  QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(150));
  choose_depth("Option5");
  draw();
  const QString normaliser = control<QLineEdit>("Text3")->text();
  const QImage good_graph = picture()->image();

  // A failed read, during its rows or before them, leaves the last good read whole.
  const auto before = std::make_unique<LoadedResults>(loaded_->results);
  // short.csv fails in its preview as well.
  for (const auto& [name, messages] : {std::pair{"broken.csv", 1}, std::pair{"short.csv", 2}}) {
    seen = read_file(name);
    QCOMPARE(seen.size(), messages);
    for (const SeenMessage& message : seen) QCOMPARE(message.text, file_unreadable);
    QVERIFY(std::memcmp(&loaded_->results, before.get(), sizeof(LoadedResults)) == 0);
    QVERIFY(graph_draw->isEnabled());
  }
  // The header is that of broken.csv's preview (the same conditions); the data are run150.csv's.
  QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(150));
  draw();
  QCOMPARE(control<QLineEdit>("Text3")->text(), normaliser);
  QCOMPARE(picture()->image(), good_graph);
}

void TestResultsViewer::preview() {
  QVERIFY(read_file("run150.csv").isEmpty());
  choose_depth("Option2");
  draw();
  QCOMPARE(plot_.plot_drawn, 1);
  QVERIFY(!control<QLineEdit>("Text3")->text().isEmpty());

  click_file("RUN300.CSV");
  QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(300));
  QVERIFY(control<QLineEdit>("Text3")->text().isEmpty());
  QVERIFY(control<QPushButton>("Command1")->hasFocus());
  // The graph is gone; only the ten lines are on the surface, from the frame's top down.
  const QImage& image = picture()->image();
  int coloured = 0, dark_rows_from = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() != c.green() || c.green() != c.blue()) ++coloured;
      if (dark_rows_from < 0 && c.lightness() < 100) dark_rows_from = y;
    }
  }
  QCOMPARE(coloured, 0);
  QVERIFY(qAbs(dark_rows_from - picture()->chart().to_pixel(0, 1000).y()) < 8);
  // The loaded data and the draw state stay.
  QCOMPARE(loaded_->results.loaded_row_count, 300);
  QCOMPARE(plot_.plot_drawn, 1);
  QVERIFY(control<QPushButton>("Command2")->isEnabled());

  // Moving through the list with the keys previews as well.
  QListWidget* files = control<QListWidget>("File1");
  files->setFocus();
  QTest::keyClick(files, Qt::Key_Up);
  QCOMPARE(files->currentItem()->text(), QString("run150.csv"));
  QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(150));
  QTest::keyClick(files, Qt::Key_Down);
  QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(300));

  // A file without ten lines: a message and nothing else.
  const QImage shown = image;
  const QList<SeenMessage> seen = run_dismissing_messages([&] { click_file("short.csv"); });
  QCOMPARE(seen.size(), 1);
  QCOMPARE(seen[0].text, file_unreadable);
  QCOMPARE(picture()->image(), shown);
  QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(300));
}

void TestResultsViewer::options_and_reset() {
  QVERIFY(read_file("run150.csv").isEmpty());
  control<QRadioButton>("Option8")->click();
  QCOMPARE(plot_.normalize_on, 1);
  control<QRadioButton>("Option9")->click();
  QCOMPARE(plot_.normalize_on, 0);
  control<QRadioButton>("Option8")->click();
  for (const auto& [name, factor] : {std::pair{"Option11", 0.5}, std::pair{"Option12", 0.25}}) {
    control<QRadioButton>(name)->click();
    QCOMPARE(plot_.vertical_factor, factor);
  }
  control<QCheckBox>("Check2")->setChecked(false);
  choose_depth("Option6");
  QVERIFY(control<QPushButton>("Command2")->hasFocus());
  draw();
  move_mouse(1000, 500);
  QVERIFY(!control<QLineEdit>("Text1")->text().isEmpty());

  viewer_->viewer_reset();
  QVERIFY(!control<QPushButton>("Command2")->isEnabled());
  for (const char* box : {"Check1", "Check2", "Check3"}) QVERIFY(control<QCheckBox>(box)->isChecked());
  QVERIFY(control<QRadioButton>("Option9")->isChecked());
  QVERIFY(control<QRadioButton>("Option10")->isChecked());
  QVERIFY(control<QRadioButton>("Option6")->isChecked());  // the depth choice stays
  QCOMPARE(plot_.plot_drawn, 0);
  QCOMPARE(plot_.normalize_on, 0);
  QCOMPARE(plot_.vertical_factor, 1.0);
  for (const char* box : {"Text1", "Text2", "Text3"}) QVERIFY(control<QLineEdit>(box)->text().isEmpty());
  QVERIFY(picture()->line1()->isHidden() && picture()->line2()->isHidden());
  QImage blank(picture()->image().size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  QCOMPARE(picture()->image(), blank);
  QCOMPARE(viewer_->folder_path(), root_.filePath("sub"));

  // A depth option while "Graph draw" is disabled changes nothing.
  choose_depth("Option2");
  QCOMPARE(picture()->image(), blank);
}

void TestResultsViewer::keys_follow_the_focus() {
  auto press = [](Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, key);
    QCoreApplication::processEvents();
  };
  // Enter on the focused button after a preview reads the file, and after the read draws.
  click_file("run150.csv");
  QVERIFY(control<QPushButton>("Command1")->hasFocus());
  press(Qt::Key_Return);
  QCOMPARE(loaded_->results.loaded_row_count, 300);
  QVERIFY(control<QPushButton>("Command2")->hasFocus());
  // A depth chosen with the arrow keys hands the focus on to "Graph draw" as a click does.
  control<QRadioButton>("Option4")->setChecked(true);
  control<QRadioButton>("Option4")->setFocus();
  press(Qt::Key_Down);
  QVERIFY(control<QRadioButton>("Option5")->isChecked());
  QVERIFY(control<QPushButton>("Command2")->hasFocus());
  press(Qt::Key_Enter);
  QCOMPARE(plot_.plot_drawn, 1);
  QCOMPARE(viewer_->plot_values().plot_depth_index, 4);
}

void TestResultsViewer::draw_states() {
  QVERIFY(read_file("run150.csv").isEmpty());
  // Normalisation off: every draw starts a fresh chart.
  choose_depth("Option2");
  draw();
  choose_depth("Option7");
  draw();
  const QImage after_two = picture()->image();
  control<QPushButton>("Command6")->click();
  QVERIFY(control<QLineEdit>("Text3")->text().isEmpty());
  QCOMPARE(plot_.plot_drawn, 0);
  draw();
  QCOMPARE(picture()->image(), after_two);
  const QString own_maximum = control<QLineEdit>("Text3")->text();

  // Normalisation on: the graphs pile up on the common scale of the file's largest total.
  control<QRadioButton>("Option8")->click();
  control<QPushButton>("Command6")->click();
  choose_depth("Option2");
  draw();
  const QImage first = picture()->image();
  const QString common = QString::number(viewer_->plot_values().max_total_all_depths, 'f', 0);
  QCOMPARE(control<QLineEdit>("Text3")->text(), common);
  choose_depth("Option7");
  draw();
  const QImage overlaid = picture()->image();
  QCOMPARE(control<QLineEdit>("Text3")->text(), common);
  QVERIFY(own_maximum != common);
  QVERIFY(drawn_over(first, overlaid));
  QVERIFY(overlaid != first);

  // "Graph Clear" starts afresh: the 0 cm curves are gone, the 20 cm ones are the chart's first.
  control<QPushButton>("Command6")->click();
  draw();
  const QImage alone = picture()->image();
  QVERIFY(!drawn_over(first, alone));
  QCOMPARE(picture()->chart().state().entries.size(), size_t(1));
  QCOMPARE(picture()->chart().state().entries[0].label, QString("run150.csv, 20 cm"));
}

void TestResultsViewer::magnification_keeps_text3_unmagnified() {
  QVERIFY(read_file("run150.csv").isEmpty());
  choose_depth("Option5");
  draw();
  const QString unmagnified = control<QLineEdit>("Text3")->text();
  control<QRadioButton>("Option12")->click();
  draw();
  QCOMPARE(control<QLineEdit>("Text3")->text(), unmagnified);
  QCOMPARE(plot_.plot_normaliser, unmagnified.toDouble() * 0.25);
}

void TestResultsViewer::mouse_read_out() {
  // A longer file first: its rows must not show through a shorter one.
  QVERIFY(read_file("RUN300.CSV").isEmpty());
  QVERIFY(read_file("run150.csv").isEmpty());
  move_mouse(1000, 500);  // nothing drawn yet: nothing changes
  QVERIFY(control<QLineEdit>("Text1")->text().isEmpty());
  QVERIFY(picture()->line2()->isHidden());

  choose_depth("Option5");
  draw();
  move_mouse(4000, 500);
  QCOMPARE(control<QLineEdit>("Text1")->text(), QString("200.5"));
  QCOMPARE(control<QLineEdit>("Text2")->text(), QString("0.00000"));
  QVERIFY(picture()->line1()->isVisible() && picture()->line2()->isVisible());
  const int frame_bottom = picture()->contentsRect().top() + int(picture()->chart().to_pixel(0, 0).y());
  QCOMPARE(picture()->line1()->geometry().top(), frame_bottom);
  QCOMPARE(viewer_->cursor().shape(), Qt::CrossCursor);
  const QImage line = picture()->grab(picture()->line2()->geometry()).toImage();
  QCOMPARE(line.pixelColor(0, line.height() / 2), QColor(255, 0, 0));

  move_mouse(2995, 10);
  QCOMPARE(control<QLineEdit>("Text1")->text(), QString("150.0"));
  move_mouse(0, 10);
  QCOMPARE(control<QLineEdit>("Text1")->text(), QString(".5"));

  move_mouse(-100, 500);
  QVERIFY(control<QLineEdit>("Text1")->text().isEmpty() && control<QLineEdit>("Text2")->text().isEmpty());
  QVERIFY(picture()->line1()->isHidden() && picture()->line2()->isHidden());
  QCOMPARE(viewer_->cursor().shape(), Qt::ArrowCursor);
}

void TestResultsViewer::bands_and_summary_with_companions() {
  QVERIFY(read_file("run150.csv").isEmpty());
  QVERIFY(loaded_->sigma);
  QCOMPARE(loaded_->sigma->loaded_tally[4][3][100], 0.2 * loaded_->results.loaded_tally[4][3][100]);
  QLabel* note = control<QLabel>("band_note");
  QVERIFY2(note->text().contains("standard deviation") && note->text().contains("run150_sigma.csv"),
           qPrintable(note->text()));
  choose_depth("Option5");
  draw();
  QVERIFY(band_pixels(picture()->image()) > 1000);

  // The switch, in the window and in the plot's menu, turns the bands off.
  QAction* menu_switch = nullptr;
  for (QAction* action : viewer_->plot_actions()) {
    if (action->text() == "Uncertainty bands") menu_switch = action;
  }
  QVERIFY(menu_switch && menu_switch->isChecked());
  menu_switch->trigger();
  QVERIFY(!control<QCheckBox>("bands_check")->isChecked());
  QCOMPARE(note->text(), QString("Uncertainty bands off"));
  draw();
  control<QCheckBox>("bands_check")->setChecked(true);
  QVERIFY(menu_switch->isChecked());

  // The summary: the engine's file, copied as tab-separated text.
  control<QPushButton>("summary_button")->click();
  SummaryWindow* summary = viewer_->summary_window();
  QVERIFY(summary && summary->isVisible());
  QVERIFY(summary->ui()->source_label->text().contains("run150_summary.csv"));
  QCOMPARE(summary->ui()->summary_table->rowCount(), 6);
  QCOMPARE(summary->ui()->summary_table->item(3, 0)->text(), QString("10"));
  double primary_10 = 0;
  for (int n = 1; n <= 300; ++n) primary_10 += loaded_->results.loaded_tally[4][1][n];
  const double primary_10_sd = QByteArray::number(std::sqrt(primary_10), 'g', 6).toDouble();
  QCOMPARE(summary->ui()->summary_table->item(3, 1)->text(), format_measured({primary_10, primary_10_sd}));
  QCOMPARE(summary->ui()->summary_table->item(3, 4)->text(), QString("0.500 ± 0.019"));
  summary->ui()->copy_button->click();
  const QStringList copied = QApplication::clipboard()->text().split('\n');
  QCOMPARE(copied[4].split('\t').mid(0, 3),
           (QStringList{"10", QString::number(primary_10, 'g', 12), QString::number(primary_10_sd, 'g', 12)}));
  QCOMPARE(copied[4].split('\t').mid(7), (QStringList{"0.5", "0.0194", "60.5", "0.3", "45.25", "0.4", "55.4", "0.25"}));
  // The summary goes with the viewer.
  viewer_->hide();
  QVERIFY(!summary->isVisible());
}

void TestResultsViewer::bands_and_summary_without_companions() {
  QVERIFY(read_file("RUN300.CSV").isEmpty());
  QVERIFY(!loaded_->sigma && !loaded_->summary_file);
  QLabel* note = control<QLabel>("band_note");
  QVERIFY2(note->text().contains("Poisson") && note->text().contains("RUN300_sigma.csv"), qPrintable(note->text()));
  viewer_->show_summary();
  SummaryWindow* summary = viewer_->summary_window();
  QVERIFY(summary->ui()->source_label->text().contains("Poisson"));
  // The table is the summary of the loaded counts (worked out by hand in the summary's own test).
  QCOMPARE(summary->tab_text(), summary_tab_text(summary_from_counts(loaded_->results)));
  double primary_0 = 0;
  for (int n = 1; n <= 600; ++n) primary_0 += loaded_->results.loaded_tally[1][1][n];
  QCOMPARE(summary->ui()->summary_table->item(0, 1)->text(), format_measured({primary_0, std::sqrt(primary_0)}));

  // Reading another file refreshes the open summary; standard deviations of other conditions
  // are not used, and the note says why.
  QVERIFY(read_file("run150.csv").isEmpty());
  QVERIFY(summary->ui()->source_label->text().contains("run150_summary.csv"));
  viewer_->set_folder_path(root_.filePath("sub"));
  QVERIFY(read_file("inner.csv").isEmpty());
  QVERIFY(!loaded_->sigma);
  QVERIFY2(note->text().contains("inner_sigma.csv states other conditions than the results file (line 2"),
           qPrintable(note->text()));
}

void TestResultsViewer::figures_through_keys_and_menu() {
  QTemporaryDir figures;
  QStringList offered;
  QString answer = figures.filePath("graph.png");
  viewer_->figures().set_save_dialog([&](QWidget*, const QString&, const QString& start, const QString&) {
    offered.append(start);
    return answer;
  });
  viewer_->figures().set_width_dialog([](QWidget*, int suggested) {
    [&] { QCOMPARE(suggested, 1770); }();
    return std::optional<int>(1000);
  });
  QVERIFY(read_file("run150.csv").isEmpty());
  choose_depth("Option5");
  draw();
  QApplication::setActiveWindow(viewer_.get());
  QVERIFY(QTest::qWaitForWindowActive(viewer_.get()));

  // Ctrl+S: the first dialog starts in the working folder with a name after the file and depth.
  QTest::keyClick(viewer_.get(), Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(offered, QStringList{root_.filePath("sub/run150_10cm.png")});
  QCOMPARE(QImage(answer).size(), picture()->chart().surface_size() * 2);
  // The plotted numbers beside it.
  QFile numbers(figures.filePath("graph.csv"));
  QVERIFY(numbers.open(QIODevice::ReadOnly));
  QCOMPARE(numbers.readLine().trimmed(), QByteArray("file,depth_cm,kind,kev,value,sd"));
  numbers.close();

  // The menu's entries: the folder is remembered, and the ending follows the format.
  auto trigger = [&](const QString& text) {
    for (QAction* action : viewer_->plot_actions()) {
      if (action->text() == text) return action->trigger();
    }
    QFAIL(qPrintable("no action " + text));
  };
  answer = figures.filePath("graph");
  trigger("Save as SVG...");
  QCOMPARE(offered.last(), figures.filePath("run150_10cm.svg"));
  QVERIFY(QFile::exists(figures.filePath("graph.svg")));
  trigger("Save as PDF...");
  QVERIFY(QFile::exists(figures.filePath("graph.pdf")));
  trigger("Save as PNG at a chosen width...");
  QCOMPARE(QImage(figures.filePath("graph.png")).size(), QSize(1000, 656));
  QCOMPARE(settings_->value("figures/folder").toString(), figures.path());

  // A folder that cannot be written: a message, nothing else.
  answer = root_.filePath("no/such/folder/graph.svg");
  const QList<SeenMessage> seen = run_dismissing_messages([&] { trigger("Save as SVG..."); });
  QCOMPARE(seen.size(), 1);
  QVERIFY(seen[0].text.contains("graph.svg"));
  QCOMPARE(settings_->value("figures/folder").toString(), figures.path());

  // The publication style, remembered: one column wide.
  answer = figures.filePath("paper.png");
  trigger("Publication style for figures");
  QCOMPARE(settings_->value("figures/style").toString(), QString("publication"));
  trigger("Save as PNG (2x)...");
  QCOMPARE(QImage(answer).width(), 2008);
  trigger("Publication style for figures");

  // Ctrl+C: the picture at twice the resolution on the clipboard.
  QApplication::clipboard()->clear();
  QApplication::setActiveWindow(viewer_.get());
  QVERIFY(QTest::qWaitForWindowActive(viewer_.get()));
  QTest::keyClick(viewer_.get(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->image().size(), picture()->chart().surface_size() * 2);
}

void TestResultsViewer::overlay_from_the_file_list() {
  QVERIFY(read_file("run150.csv").isEmpty());
  choose_depth("Option2");
  draw();
  viewer_->overlay_file("RUN300.CSV");
  QVERIFY(control<QRadioButton>("Option8")->isChecked());
  QCOMPARE(plot_.normalize_on, 1);
  QCOMPARE(QFileInfo(loaded_->file_path).fileName(), QString("RUN300.CSV"));
  QStringList labels;
  for (const ComparisonEntry& entry : picture()->chart().state().entries) labels << entry.label;
  QCOMPARE(labels, (QStringList{"run150.csv, 0 cm", "RUN300.CSV, 0 cm"}));
  QCOMPARE(control<QListWidget>("File1")->currentItem()->text(), QString("RUN300.CSV"));
  // Both files on one rule: each divided by its own largest total, the first as well.
  const ChartContent& content = *picture()->chart().state().content;
  for (const ChartGraph& graph : content.graphs) QVERIFY(graph.normalized);
  QCOMPARE(graph_scale(content, content.graphs[0]).divisor,
           content.graphs[0].file->max_total_all_depths * plot_.vertical_factor);

  // On the axis of the tube voltage, the axis reaches the higher of the two, whichever came first.
  viewer_->set_folder_path(root_.filePath("sub"));
  QVERIFY(read_file("inner.csv").isEmpty());
  control<QComboBox>("energy_axis_choice")->setCurrentIndex(1);
  control<QRadioButton>("Option9")->click();
  draw();
  QCOMPARE(picture()->chart().state().axis_kev, 80.0);
  viewer_->set_folder_path(root_.path());
  viewer_->overlay_file("run150.csv");
  QCOMPARE(picture()->chart().state().axis_kev, 150.0);
  QCOMPARE(control<QComboBox>("energy_axis_choice")->itemText(1), QString("Tube voltage (150 keV)"));
}

void TestResultsViewer::energy_axis_choice() {
  viewer_->set_folder_path(root_.filePath("sub"));
  QVERIFY(read_file("inner.csv").isEmpty());
  QComboBox* axis = control<QComboBox>("energy_axis_choice");
  QCOMPARE(axis->itemText(1), QString("Tube voltage (80 keV)"));
  choose_depth("Option5");
  draw();
  QCOMPARE(picture()->chart().state().axis_kev, 300.0);
  axis->setCurrentIndex(1);
  draw();
  QCOMPARE(picture()->chart().state().axis_kev, 80.0);
  move_mouse(3000, 500);
  QCOMPARE(control<QLineEdit>("Text1")->text(), QString("40.5"));
}

void TestResultsViewer::changes_show_at_once() {
  QVERIFY(read_file("run150.csv").isEmpty());
  choose_depth("Option5");
  draw();
  move_mouse(3000, 500);
  QCOMPARE(control<QLineEdit>("Text1")->text(), QString("150.5"));
  const int column = picture()->line2()->geometry().left();
  const QPointF mouse_pixel = picture()->chart().to_pixel(3000, 500) + QPointF(0.5, 0.5);
  const QString normaliser = control<QLineEdit>("Text3")->text();
  QVERIFY(band_pixels(picture()->image()) > 100);

  // The energy axis: the chart and the read-out at the mouse's place follow without "Graph draw".
  control<QComboBox>("energy_axis_choice")->setCurrentIndex(1);
  QCOMPARE(picture()->chart().state().axis_kev, 150.0);
  const QString energy = control<QLineEdit>("Text1")->text();
  const ReadOut expected = velmora::read_out(picture()->chart().to_user(mouse_pixel).x(), 500, loaded_->results, plot_,
                                             viewer_->plot_values(), false, 150);
  QCOMPARE(energy, expected.energy_text);
  QVERIFY(energy.toDouble() < 150);
  QCOMPARE(picture()->line2()->geometry().left(), column);

  // The bands: off is off on the chart as in the note, and on again.
  control<QCheckBox>("bands_check")->setChecked(false);
  QCOMPARE(control<QLabel>("band_note")->text(), QString("Uncertainty bands off"));
  QCOMPARE(band_pixels(picture()->image()), 0);
  control<QCheckBox>("bands_check")->setChecked(true);
  QVERIFY(band_pixels(picture()->image()) > 100);

  // The vertical scale: curves twice as tall at once, the normaliser box unmagnified.
  const QImage before = picture()->image();
  control<QRadioButton>("Option11")->click();
  QVERIFY(picture()->image() != before);
  QCOMPARE(picture()->chart().state().content->display.vertical_factor, 0.5);
  QCOMPARE(control<QLineEdit>("Text3")->text(), normaliser);

  // The values plotted: the fluence per keV per incident fluence, on the box and the read-out.
  control<QComboBox>("scale_choice")->setCurrentIndex(1);
  QCOMPARE(picture()->chart().state().content->display.scale, ValueScale::fluence);
  QVERIFY(plot_.fluence_at_top > 0);
  QCOMPARE(control<QLineEdit>("Text3")->text(), QString::number(plot_.fluence_at_top / 0.5, 'g', 3));
  move_mouse(3000, 500);
  const double value = control<QLineEdit>("Text2")->text().toDouble();
  const int bin = int(3000 * 150.0 / 300 / 10) + 1;
  const double per_count = 1 / (std::numbers::pi * 0.25 * 0.5 * 1e6);  // the file's 1000000 photons/cm2
  QVERIFY2(qAbs(value / (loaded_->results.loaded_tally[4][3][bin] * per_count) - 1) < 1e-3,
           qPrintable(control<QLineEdit>("Text2")->text()));

  // "Graph Clear": no cross-hair, no read-out.
  control<QPushButton>("Command6")->click();
  QVERIFY(picture()->line1()->isHidden() && picture()->line2()->isHidden());
  QVERIFY(control<QLineEdit>("Text1")->text().isEmpty() && control<QLineEdit>("Text2")->text().isEmpty());
}

void TestResultsViewer::non_results_files_are_refused() {
  QTemporaryDir folder;
  const QDir dir(folder.path());
  QVERIFY(viewer_test::write_file(dir.filePath("run150.csv"), viewer_test::results_file_text(150)));
  // A sweep table of ten rows: eleven lines, as many as a results file without rows has.
  QVERIFY(viewer_test::write_file(
      dir.filePath("sweep.csv"),
      "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,field_diameter_cm,"
      "photons_per_cm2,formula_code,rectification_code,phantom_code,results_name\n" +
          QByteArray("80,12,2.5,2,0.2,10,30000,2,1,1,s80\n").repeated(10)));
  viewer_->set_folder_path(folder.path());
  QVERIFY(read_file("run150.csv").isEmpty());
  choose_depth("Option5");
  draw();
  viewer_->show_summary();
  const QString summary = viewer_->summary_window()->tab_text();
  const QImage chart = picture()->image();
  const auto before = std::make_unique<LoadedResults>(loaded_->results);

  // The preview, "File Read" and "Read and draw over the chart": a message each, nothing else.
  for (const auto& attempt : std::vector<std::function<void()>>{[&] { click_file("sweep.csv"); },
                                                                [&] { control<QPushButton>("Command1")->click(); },
                                                                [&] { viewer_->overlay_file("sweep.csv"); }}) {
    const QList<SeenMessage> seen = run_dismissing_messages(attempt);
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen[0].text.contains("sweep.csv") && seen[0].text.contains("11"), qPrintable(seen[0].text));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QVERIFY(std::memcmp(&loaded_->results, before.get(), sizeof(LoadedResults)) == 0);
    QCOMPARE(viewer_->plot_values().header_lines, viewer_test::condition_lines(150));
    QCOMPARE(picture()->image(), chart);
    QCOMPARE(viewer_->summary_window()->tab_text(), summary);
  }
  QCOMPARE(QFileInfo(loaded_->file_path).fileName(), QString("run150.csv"));
}

void TestResultsViewer::runs_of_a_spectrum_file_show_its_lines() {
  // The condition lines of a run whose spectrum came from a file stand as written; the tube
  // potential they state (the spectrum's top) sets the energy axis.
  namespace common = drevik::common;
  auto latin1 = [](std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); };
  QStringList lines = viewer_test::condition_lines(100);
  lines[0] = latin1(common::kSpectrumFileLine);
  int line = 2;  // the target angle and the three filters
  for (const std::string_view label :
       {common::kTargetAngleLabel, common::kInherentFiltrationLabel, common::kAlFilterLabel, common::kCuFilterLabel}) {
    lines[line++] = latin1(label) + latin1(common::kNotAppliedText);
  }
  lines[8] = latin1(common::kSpectrumFileNamePrefix) + "measured 100kV.txt";
  QByteArray text = viewer_test::results_file_text(100);
  for (int skipped = 0; skipped < lines.size(); ++skipped) text.remove(0, text.indexOf("\r\n") + 2);
  text.prepend(lines.join("\r\n").toLatin1() + "\r\n");
  const QString folder = QDir(root_.path()).filePath("sub/deeper");
  QVERIFY(viewer_test::write_file(QDir(folder).filePath("beam.csv"), text));
  viewer_->set_folder_path(folder);
  QVERIFY(read_file("beam.csv").isEmpty());
  QCOMPARE(viewer_->plot_values().header_lines, lines);
  QComboBox* axis = control<QComboBox>("energy_axis_choice");
  QCOMPARE(axis->itemText(1), QString("Tube voltage (100 keV)"));
  QVERIFY(QFile::remove(QDir(folder).filePath("beam.csv")));
}

void TestResultsViewer::counters_from_their_summary() {
  const QDir root(root_.path());
  QPushButton* button = control<QPushButton>("counters_button");
  QVERIFY(!button->isEnabled());
  // Without a counters' summary beside it the results file has no counters to show.
  QVERIFY(read_file("RUN300.CSV").isEmpty());
  QVERIFY(!button->isEnabled());
  QVERIFY(viewer_test::write_file(root.filePath("run150_counters_summary.csv"), counter_test::summary_text()));
  QVERIFY(read_file("run150.csv").isEmpty());
  QVERIFY(button->isEnabled());
  QVERIFY(loaded_->counters && loaded_->counters->rows.size() == counter_test::places().size());
  button->click();
  CounterWindow* window = viewer_->counter_window();
  QVERIFY(window && window->isVisible());
  QCOMPARE(window->choice().quantity, QString("dose_total_ugy"));
  auto data_items = [window] {
    return std::count_if(window->chart().items().begin(), window->chart().items().end(),
                         [](const ChartItem& item) { return item.role == ChartItem::Role::data; });
  };
  const auto along_depth = data_items();
  QVERIFY(along_depth > 0);
  // Another axis is drawn at once.
  window->ui()->axis_choice->setCurrentIndex(1);
  QCOMPARE(window->choice().axis, CounterAxis::x);
  QVERIFY(data_items() > 0 && data_items() != along_depth);
  // The counters' chart goes with the viewer; reading a file without counters leaves it closed.
  viewer_->hide();
  QVERIFY(!window->isVisible());
  viewer_->show();
  QVERIFY(read_file("RUN300.CSV").isEmpty());
  QVERIFY(!button->isEnabled());
  // A summary that cannot be read is named when the counters are asked for.
  QVERIFY(viewer_test::write_file(root.filePath("run150_counters_summary.csv"), "counter,x_cm\n"));
  QVERIFY(read_file("run150.csv").isEmpty());
  QVERIFY(button->isEnabled());
  const QList<SeenMessage> seen = run_dismissing_messages([button] { button->click(); });
  QCOMPARE(seen.size(), 1);
  QVERIFY2(seen[0].text.contains("run150_counters_summary.csv, line 1: expected the heading line"),
           qPrintable(seen[0].text));
  QVERIFY(QFile::remove(root.filePath("run150_counters_summary.csv")));
}

QTEST_MAIN(TestResultsViewer)
#include "test_results_viewer.moc"

/*
 * A window for choosing, reading and plotting results files. The drive box, the folder list and
 * the file list lead to one chosen file: a click or a key move previews its condition lines,
 * "Command1" reads it whole into the shared `loaded_` data together with its companion files, and
 * "Command2", enabled only after such a read, draws the chosen depth and curves on Picture1.
 * `loaded_` and `plot_settings_` are references held by the caller and shared beyond this window,
 * while `values_` keeps this window's header lines, legend and maximum. `refreshing_` is set while
 * lists are rebuilt or moved from code, so the list signals do not start a preview or a folder
 * change in the middle.
 */
#include "results_viewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include "companion_files.h"
#include "counter_window.h"
#include "file_names.h"
#include "regular_file.h"
#include "results_name.h"
#include "results_reader.h"
#include "spectrum_plot.h"
#include "summary_window.h"
#include "ui_results_viewer.h"
#include "volume_list.h"
#include "window_setup.h"

using namespace velmora;

namespace {

// Folder list items show an indented name, so each item carries its full folder path under this
// role; `folder_activated` reads the path from here and never from the text.
constexpr int path_role = Qt::UserRole;

}  // namespace

ResultsViewer::ResultsViewer(LoadedData& loaded, PlotSettings& plot_settings, QSettings& settings, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::Form2>()),
      loaded_(loaded),
      plot_settings_(plot_settings),
      settings_(settings) {
  ui_->setupUi(this);
  setObjectName("Form2");
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  ensure_velmora_resources();
  setWindowIcon(QIcon(QStringLiteral(":/resources/form2.png")));

  // Sizes the layout format cannot hold.
  QFont label_font = ui_->Label1->font();
  // The fonts are raised after `setupUi`, so they replace the sizes the form set.
  label_font.setPointSizeF(15.75);
  ui_->Label1->setFont(label_font);
  for (QWidget* widget : {static_cast<QWidget*>(ui_->Command1), static_cast<QWidget*>(ui_->Text1),
                          static_cast<QWidget*>(ui_->Text2), static_cast<QWidget*>(ui_->Text3)}) {
    QFont font = widget->font();
    font.setPointSizeF(14.25);
    widget->setFont(font);
  }
  ui_->Command3->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  ui_->Command3->setIconSize(QSize(28, 28));

  make_fixed_window(this, WindowBorder::FixedSingle);

  // `refresh_drives` clears and refills this box, and each change of index fires this signal; the
  // guard keeps `drive_changed` from re-listing folders during that rebuild.
  connect(ui_->Drive1, &QComboBox::currentIndexChanged, this, [this] {
    if (!refreshing_) drive_changed();
  });
  connect(ui_->Dir1, &QListWidget::itemActivated, this, &ResultsViewer::folder_activated);
  connect(ui_->File1, &QListWidget::itemClicked, this, [this] { preview(); });
  // A file once chosen stays chosen: a click into the empty part of the list or a click with
  // Ctrl held does not take the choice back.
  connect(ui_->File1, &QListWidget::itemSelectionChanged, this, [this] {
    QListWidgetItem* current = ui_->File1->currentItem();
    // Selects the current item again when a deselecting click has emptied the selection, so
    // `chosen_file_name` still finds a file.
    if (current && ui_->File1->selectedItems().isEmpty()) current->setSelected(true);
  });
  // Moving through the file list with the keys previews like a click.
  ui_->File1->installEventFilter(this);
  connect(ui_->File1, &QListWidget::currentRowChanged, this, [this](int row) {
    // This signal also fires on clicks, which `itemClicked` previews already, and on rows set from
    // code such as -1 in `refresh_files`. The key flag, the guard and `row >= 0` limit the preview
    // here to key moves onto a real row.
    if (moving_by_key_ && !refreshing_ && row >= 0) preview();
  });
  connect(ui_->Command1, &QPushButton::clicked, this, &ResultsViewer::full_read);
  // A depth option hands the focus on to "Graph draw" (nothing happens while it is disabled).
  // An option reached with the arrow keys takes the focus itself right after its click, so the
  // focus is handed on once more when that is done.
  for (QRadioButton* option :
       {ui_->Option1, ui_->Option2, ui_->Option3, ui_->Option4, ui_->Option5, ui_->Option6, ui_->Option7}) {
    connect(option, &QRadioButton::clicked, this, [this] {
      ui_->Command2->setFocus();
      // Using the button as the context object drops the deferred call if the button is gone
      // before it runs.
      QTimer::singleShot(0, ui_->Command2, [this] { ui_->Command2->setFocus(); });
    });
  }
  // Unlike the vertical scale options, these two only store the choice as 1 or 0 and do not call
  // `redisplay`.
  connect(ui_->Option8, &QRadioButton::clicked, this, [this] { plot_settings_.normalize_on = 1; });
  connect(ui_->Option9, &QRadioButton::clicked, this, [this] { plot_settings_.normalize_on = 0; });
  // The vertical scale, the energy axis, the values plotted and the bands show at once on a chart
  // drawn; a new "Graph draw" is not needed for them.
  for (const auto& [option, factor] :
       {std::pair{ui_->Option10, 1.0}, std::pair{ui_->Option11, 0.5}, std::pair{ui_->Option12, 0.25}}) {
    // The init-capture copies the pair's factor into each lambda, so the three options set 1.0,
    // 0.5 and 0.25.
    connect(option, &QRadioButton::clicked, this, [this, factor = factor] {
      plot_settings_.vertical_factor = factor;
      redisplay();
    });
  }
  connect(ui_->energy_axis_choice, &QComboBox::currentIndexChanged, this, [this] { redisplay(); });
  connect(ui_->scale_choice, &QComboBox::currentIndexChanged, this, &ResultsViewer::scale_changed);
  connect(ui_->Command2, &QPushButton::clicked, this, &ResultsViewer::draw);
  connect(ui_->Command6, &QPushButton::clicked, this, &ResultsViewer::graph_clear);
  connect(ui_->Command3, &QPushButton::clicked, this, &ResultsViewer::back_requested);
  connect(ui_->Picture1, &SpectrumPlot::mouse_moved, this, &ResultsViewer::mouse_moved);
  connect(ui_->summary_button, &QPushButton::clicked, this, &ResultsViewer::show_summary);
  connect(ui_->counters_button, &QPushButton::clicked, this, &ResultsViewer::show_counters);
  // Must come before the `bands_check` connection below, because that handler uses
  // `bands_action_`, which `create_actions` creates.
  create_actions();
  connect(ui_->bands_check, &QCheckBox::toggled, this, [this](bool on) {
    bands_action_->setChecked(on);
    update_band_note();
    redisplay();
  });

  // Drawing needs a completed full read, and the counters button waits for a read that finds a
  // counters file or a problem with one (`update_counters`).
  ui_->Command2->setEnabled(false);
  ui_->counters_button->setEnabled(false);
  refresh_drives();
  // `refresh_drives` changes the drive box under the guard, so the first folder listing has to be
  // started here.
  set_folder_path(current_folder_of(volumes_, ui_->Drive1->currentText()));
}

ResultsViewer::~ResultsViewer() = default;

bool ResultsViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->File1 && event->type() == QEvent::KeyPress) {
    // The key is handled right after this filter; the flag lasts until the event loop runs again.
    moving_by_key_ = true;
    // The zero-delay timer runs after the key has been handled and clears the flag. The filter
    // returns the base result, so the key still reaches the list.
    QTimer::singleShot(0, this, [this] { moving_by_key_ = false; });
  }
  return QWidget::eventFilter(watched, event);
}

void ResultsViewer::show_message(const QString& text) { show_exclamation(this, text); }

void ResultsViewer::refresh_drives() {
  const QString chosen = ui_->Drive1->currentText();
  volumes_ = volume_list();
  refreshing_ = true;
  ui_->Drive1->clear();
  ui_->Drive1->addItems(volumes_);
  // Keeps the drive chosen before when it is still listed; otherwise it takes the volume holding
  // the working directory, and `std::max` turns a -1 from both lookups into index 0.
  int index = volumes_.indexOf(chosen);
  if (index < 0) index = volumes_.indexOf(volume_of(volumes_, QDir::currentPath()));
  ui_->Drive1->setCurrentIndex(std::max(index, 0));
  refreshing_ = false;
}

void ResultsViewer::drive_changed() { set_folder_path(current_folder_of(volumes_, ui_->Drive1->currentText())); }

void ResultsViewer::set_folder_path(const QString& path) {
  // Relative paths and ".." parts are resolved first, so the prefix test against the volume below
  // works on a clean absolute path.
  folder_path_ = QDir::cleanPath(QDir(path).absolutePath());
  QString top = volume_of(volumes_, folder_path_);
  if (top.isEmpty()) top = "/";

  // The folder's way down from the drive's top, then its subfolders one level deeper.
  QStringList way{top};
  // Example: top "/" and folder "/home/x/runs" give below "home/x/runs", so the way is {"/",
  // "home", "x", "runs"}. The items are indented by 0, 2, 4 and 6 spaces, and each stores the path
  // walked so far.
  const QString below = folder_path_.mid(top.size());
  for (const QString& part : below.split('/', Qt::SkipEmptyParts)) way.append(part);
  QListWidget* list = ui_->Dir1;
  list->clear();
  const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QString walked;
  for (int level = 0; level < way.size(); ++level) {
    walked = level == 0 ? top : QDir(walked).filePath(way[level]);
    auto* item = new QListWidgetItem(open_icon, QString(level * 2, ' ') + way[level], list);
    item->setData(path_role, walked);
  }
  // The folder itself, the last step of the way, becomes current before its subfolders are added
  // one indent level deeper.
  list->setCurrentRow(list->count() - 1);
  const QStringList subfolders =
      QDir(folder_path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : subfolders) {
    auto* item = new QListWidgetItem(closed_icon, QString(way.size() * 2, ' ') + name, list);
    item->setData(path_role, QDir(folder_path_).filePath(name));
  }

  // The file list follows the folder list.
  file_list_path_ = folder_path_;
  refresh_files();
}

void ResultsViewer::folder_activated(QListWidgetItem* item) {
  if (item) set_folder_path(item->data(path_role).toString());
}

void ResultsViewer::refresh_files() {
  // The guard keeps `currentRowChanged` from previewing while the list is cleared and refilled.
  refreshing_ = true;
  ui_->File1->clear();
  QDir folder(file_list_path_);
  folder.setNameFilters({"*" + results_extension()});  // name filters ignore case unless told otherwise
  folder.setFilter(QDir::Files);
  folder.setSorting(QDir::Name | QDir::IgnoreCase);
  // Only regular files, links followed: a link to /dev/zero or a FIFO named *.csv is no results file.
  // The engine's companion files are not results files of their own.
  QStringList names = folder.entryList();
  names.removeIf([&folder](const QString& name) {
    return is_companion_file_name(name) || !is_regular_file(folder.filePath(name));
  });
  ui_->File1->addItems(names);
  // After a re-listing no file is chosen until the user clicks or moves to one.
  ui_->File1->setCurrentRow(-1);
  refreshing_ = false;
}

QString ResultsViewer::chosen_file_name() const {
  const QListWidgetItem* item = ui_->File1->currentItem();
  // A file counts as chosen only when its item is both current and selected. The empty string
  // means no choice, which `preview` ignores and `full_read` reports.
  return item && item->isSelected() ? item->text() : QString();
}

void ResultsViewer::preview() {
  const QString name = chosen_file_name();
  if (name.isEmpty()) return;
  QStringList lines;
  ReadFailure failure = ReadFailure::none;
  // On failure `read_header_lines` leaves `lines` as it was, and `values_` is not touched either,
  // so the earlier preview data stays.
  if (!read_header_lines(QDir(file_list_path_).filePath(name), lines, &failure)) {
    show_read_failure(name, failure);
    return;
  }
  values_.header_lines = lines;
  // Pending events other than user input are run first, so clicks and keys made meanwhile are not
  // handled in the middle of the preview.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  print_preview(ui_->Picture1->chart_to_draw(), values_.header_lines);
  ui_->Text3->clear();
  update_axis_choice_text();
  // The read-out under the pointer is refreshed for what the chart now shows.
  ui_->Picture1->repeat_mouse_move();
  // Focus moves to the full-read button, so reading the previewed file takes one key.
  ui_->Command1->setFocus();
}

void ResultsViewer::show_read_failure(const QString& name, ReadFailure failure) {
  // Only a file whose eleventh line is not the results heading gets its own message naming the
  // file; every other failure gets the general one.
  if (failure != ReadFailure::not_results) {
    show_message(tr("ファイルが正しく読み込めません"));
    return;
  }
  show_message(tr("%1 は結果ファイルではありません。\n"
                  "11 行目が結果ファイルの見出し行 (\" keV,incident,0cm P,...\") ではありません。")
                   .arg(name));
}

void ResultsViewer::full_read() {
  const QString name = chosen_file_name();
  if (name.isEmpty()) {
    show_message(tr("ファイルを選んで下さい"));
    return;
  }
  if (!read_whole_file(QDir(file_list_path_).filePath(name))) return;
  // A new read clears the shared drawn flag, and "Graph draw" becomes available for the new file.
  plot_settings_.plot_drawn = 0;
  ui_->Command2->setEnabled(true);
  ui_->Command2->setFocus();
}

// The full read without its effect on the chart: the file and its companions become the loaded data.
bool ResultsViewer::read_whole_file(const QString& path) {
  // A failed read leaves everything as it was: the file goes into a fresh buffer first.
  ReadFailure failure = ReadFailure::none;
  std::unique_ptr<ResultsFileContent> content = read_results_file(path, &failure);
  if (!content) {
    show_read_failure(QFileInfo(path).fileName(), failure);
    return false;
  }
  // The shared data is replaced only after `read_results_file` has succeeded, so a failed read
  // returns above with nothing changed.
  loaded_.results = content->rows;
  loaded_.file_path = path;
  // A file whose condition lines state no positive voltage gets half its row count: 300 rows give
  // 150 kV.
  loaded_.tube_voltage_kv = tube_voltage_kv(content->header_lines).value_or(content->rows.loaded_row_count / 2.0);
  std::unique_ptr<ResultsFileContent> sigma =
      read_sigma_file(companion_path(path, drevik::common::kSigmaSuffix), *content, &loaded_.sigma_problem);
  loaded_.sigma = sigma ? std::make_unique<LoadedResults>(sigma->rows) : nullptr;
  const QString summary_path = companion_path(path, drevik::common::kSummarySuffix);
  // Summary and counters are cleared before their files are looked for, so a file without them
  // never shows the previous file's ones. A companion that does not exist is not a problem; only
  // one that exists is read.
  loaded_.summary_file.reset();
  loaded_.summary_problem.clear();
  if (QFileInfo::exists(summary_path)) {
    loaded_.summary_file = read_summary_file(summary_path, &loaded_.summary_problem, content.get());
  }
  loaded_.beam_file = read_beam_file(companion_path(path, drevik::common::kBeamSuffix), &loaded_.beam_problem);
  const QString counters_path = companion_path(path, drevik::common::kCountersSummarySuffix);
  loaded_.counters.reset();
  loaded_.counters_problem.clear();
  if (QFileInfo::exists(counters_path))
    loaded_.counters = read_counters_summary(counters_path, &loaded_.counters_problem);
  // The beam file states no conditions of its own: it goes with the summary beside it, and not
  // when that summary is another run's.
  if (loaded_.beam_file && !loaded_.summary_problem.isEmpty()) {
    loaded_.beam_file.reset();
    loaded_.beam_problem =
        QFileInfo(companion_path(path, drevik::common::kBeamSuffix)).fileName() + " goes with the summary not used";
  }
  // So do the counters' summary and its run.
  if (loaded_.counters && !loaded_.summary_problem.isEmpty()) {
    loaded_.counters.reset();
    loaded_.counters_problem = QFileInfo(counters_path).fileName() + " goes with the summary not used";
  }

  // Built after `loaded_.sigma` is set, because the plotted file takes the sigma rows with it.
  loaded_.plotted = plotted_file(QFileInfo(path).fileName(), *content, loaded_.sigma.get());

  values_.header_lines = content->header_lines;
  values_.legend_title = content->heading_line;
  values_.max_total_all_depths = content->max_total_all_depths;
  // Axis name, band note, open summary and counters button all follow the file just read.
  update_axis_choice_text();
  update_band_note();
  update_summary();
  update_counters();
  return true;
}

void ResultsViewer::overlay_file(const QString& file_name) {
  // The name must match a list entry exactly; a file that is not listed is ignored.
  const QList<QListWidgetItem*> items = ui_->File1->findItems(file_name, Qt::MatchExactly);
  if (items.isEmpty()) return;
  // Choosing the item from code must not start a preview, so the guard is set; the read below then
  // uses the name given, not the selection.
  refreshing_ = true;
  ui_->File1->setCurrentItem(items.first());
  refreshing_ = false;
  if (!read_whole_file(QDir(file_list_path_).filePath(file_name))) return;
  // Comparisons are drawn on the common scale: normalisation on, for the graphs drawn before as well.
  ui_->Option8->setChecked(true);
  plot_settings_.normalize_on = 1;
  normalize_all_graphs(ui_->Picture1->chart_to_draw(), plot_settings_);
  ui_->Command2->setEnabled(true);
  // Draws straight away, without waiting for a press of "Graph draw".
  draw();
  ui_->Command2->setFocus();
}

ChartDisplay ResultsViewer::chart_display() const {
  ChartDisplay display;
  // Index 1 of each combo box picks the tube voltage axis and the fluence scale; any other index
  // picks the full axis and the relative scale.
  display.axis = ui_->energy_axis_choice->currentIndex() == 1 ? EnergyAxis::tube_voltage : EnergyAxis::full;
  display.scale = ui_->scale_choice->currentIndex() == 1 ? ValueScale::fluence : ValueScale::relative;
  display.bands = ui_->bands_check->isChecked();
  display.vertical_factor = plot_settings_.vertical_factor;
  return display;
}

void ResultsViewer::redisplay() {
  // When `redraw_chart` returns false, the normaliser text and the read-out are left as they are.
  if (!redraw_chart(ui_->Picture1->chart_to_draw(), chart_display(), plot_settings_)) return;
  after_drawing();
}

void ResultsViewer::after_drawing() {
  ui_->Text3->setText(normaliser_text(plot_settings_));
  update_axis_choice_text();
  ui_->Picture1->repeat_mouse_move();
}

// Collects, once each, the names of the files on the chart, plus `also` when it is given, whose
// conditions yield no `fluence_per_count`. It returns true only when none are missing and
// otherwise names them all in one message.
bool ResultsViewer::fluence_known_for(const PlottedFile* also) {
  QStringList unknown;
  auto check = [&](const PlottedFile& file) {
    if (!fluence_per_count(file) && !unknown.contains(file.name)) unknown << file.name;
  };
  if (const std::shared_ptr<ChartContent> content = ui_->Picture1->chart().state().content) {
    for (const ChartGraph& graph : content->graphs) check(*graph.file);
  }
  if (also != nullptr) check(*also);
  if (unknown.isEmpty()) return true;
  show_message(tr("%1 の条件行に入射光子数 (photons/cm2) がないため、フルエンスの目盛りでは描けません。")
                   .arg(unknown.join(", ")));
  return false;
}

void ResultsViewer::scale_changed() {
  // Going back to the relative scale is done with signals blocked, so this handler is not run
  // again; the chart was not changed, so nothing is redrawn.
  if (ui_->scale_choice->currentIndex() == 1 && !fluence_known_for(nullptr)) {
    const QSignalBlocker blocker(ui_->scale_choice);
    ui_->scale_choice->setCurrentIndex(0);
    return;
  }
  redisplay();
}

void ResultsViewer::update_axis_choice_text() {
  // Starts from the loaded file's voltage, but once the chart holds graphs the largest voltage
  // among them is named instead: graphs at 100 and 150 kV give 150, even when a 120 kV file is
  // loaded.
  double kv = loaded_.tube_voltage_kv;
  if (const std::shared_ptr<ChartContent> content = ui_->Picture1->chart().state().content) {
    if (!content->graphs.empty()) {
      kv = 0;
      for (const ChartGraph& graph : content->graphs) kv = std::max(kv, graph.file->tube_voltage_kv);
    }
  }
  // Without a file there is no tube voltage to name.
  ui_->energy_axis_choice->setItemText(
      1, kv > 0 ? tr("Tube voltage (%1 keV)").arg(axis_for_tube_voltage(kv), 0, 'f', 0) : tr("Tube voltage"));
}

void ResultsViewer::draw() {
  if (!loaded_.plotted) return;
  // The fluence check covers the file about to be drawn as well as the graphs already on the
  // chart.
  if (ui_->scale_choice->currentIndex() == 1 && !fluence_known_for(loaded_.plotted.get())) return;
  GraphChoice choice;
  const QRadioButton* depths[] = {ui_->Option1, ui_->Option2, ui_->Option3, ui_->Option4,
                                  ui_->Option5, ui_->Option6, ui_->Option7};
  // The index of the checked depth option, 0 to 6, becomes `depth_option`; when none is checked,
  // `choice` keeps its default.
  for (int option = 0; option < 7; ++option) {
    if (depths[option]->isChecked()) choice.depth_option = option;
  }
  choice.primary = ui_->Check1->isChecked();
  choice.scatter = ui_->Check2->isChecked();
  choice.total = ui_->Check3->isChecked();
  const ChartDisplay display = chart_display();
  choice.file = loaded_.plotted;
  choice.bands = display.bands;
  choice.axis = display.axis;
  choice.scale = display.scale;
  draw_graph(ui_->Picture1->chart_to_draw(), plot_settings_, values_, choice);
  after_drawing();
}

void ResultsViewer::graph_clear() {
  ui_->Picture1->chart_to_draw().clear();
  ui_->Text3->clear();
  plot_settings_.plot_drawn = 0;
  // Nothing is drawn: no cross-hair and no read-out until the next graph.
  ui_->Picture1->hide_crosshair();
  ui_->Text1->clear();
  ui_->Text2->clear();
  unsetCursor();
  update_axis_choice_text();
}

void ResultsViewer::mouse_moved(double x, double y) {
  // The read-out uses the rows of the last full read and whether the incident option (Option1) is
  // checked. A result of kind `none` leaves cursor, cross-hair and texts as they were.
  const ReadOut result = read_out(x, y, loaded_.results, plot_settings_, values_, ui_->Option1->isChecked(),
                                  ui_->Picture1->chart().state().axis_kev);
  switch (result.kind) {
    case ReadOut::Kind::none:
      return;
    case ReadOut::Kind::inside:
      setCursor(Qt::CrossCursor);
      ui_->Picture1->show_crosshair(x, result.height);
      // Without a normaliser there is no value to mark.
      if (!result.has_value) ui_->Picture1->line1()->hide();
      ui_->Text1->setText(result.energy_text);
      ui_->Text2->setText(result.value_text);
      return;
    case ReadOut::Kind::outside:
      unsetCursor();
      ui_->Picture1->hide_crosshair();
      ui_->Text1->clear();
      ui_->Text2->clear();
      return;
  }
}

// Drives may have come or gone since the last showing, so they are listed afresh. The loaded data
// is kept, but drawing stays disabled until a new full read.
void ResultsViewer::viewer_reset() {
  refresh_drives();
  set_folder_path(current_folder_of(volumes_, ui_->Drive1->currentText()));
  ui_->Picture1->chart_to_draw().clear();
  ui_->Picture1->hide_crosshair();
  ui_->Text1->clear();
  ui_->Text2->clear();
  ui_->Text3->clear();
  unsetCursor();
  ui_->Command2->setEnabled(false);
  // Checking from code does not emit `clicked`, so each option's setting is written directly next
  // to it: all curves on, normalisation off, full vertical scale.
  ui_->Check1->setChecked(true);
  ui_->Check2->setChecked(true);
  ui_->Check3->setChecked(true);
  PlotSettings& settings = plot_settings_;
  settings.plot_drawn = 0;
  ui_->Option9->setChecked(true);
  settings.normalize_on = 0;
  ui_->Option10->setChecked(true);
  settings.vertical_factor = 1.0;
}

void ResultsViewer::closeEvent(QCloseEvent* event) {
  // The close is accepted, and `closed` lets the owner react to it.
  event->accept();
  emit closed();
}

void ResultsViewer::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // The translated form texts, the action texts, the axis item, the band note and an open
    // summary are renewed before the base class sees the event.
    ui_->retranslateUi(this);
    retranslate_actions();
    update_axis_choice_text();
    update_band_note();
    update_summary();
  }
  QWidget::changeEvent(event);
}

void ResultsViewer::hideEvent(QHideEvent* event) {
  // The summary and the counters' chart belong to the viewer: they go when the viewer goes.
  if (summary_ != nullptr) summary_->hide();
  if (counters_ != nullptr) counters_->hide();
  QWidget::hideEvent(event);
}

void ResultsViewer::create_actions() {
  // The base name is asked for only when a figure is saved, so it follows the file and depth of
  // that moment.
  figures_ = new FigureCommands(this, settings_, ui_->Picture1->chart(), [this] { return figure_base_name(); });
  plot_actions_ = figures_->actions();
  auto make = [this](const QString& text, auto slot) {
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, slot);
    plot_actions_.append(action);
    return action;
  };
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  plot_actions_.append(separator);
  // Checkbox and action keep each other in step; `setChecked` with an unchanged state emits
  // nothing, so the two do not call each other without end.
  bands_action_ = make(QString(), [this](bool on) { ui_->bands_check->setChecked(on); });
  bands_action_->setCheckable(true);
  bands_action_->setChecked(ui_->bands_check->isChecked());
  summary_action_ = make(QString(), [this] { show_summary(); });
  counters_action_ = make(QString(), [this] { show_counters(); });
  // The three new actions are created with no text; it comes from `retranslate_actions`, which a
  // language change runs again.
  retranslate_actions();
  // Window context lets the keys of these actions work anywhere in the viewer, not only when the
  // plot has focus.
  for (QAction* action : plot_actions_) action->setShortcutContext(Qt::WindowShortcut);
  ui_->Picture1->addActions(plot_actions_);
  ui_->Picture1->setContextMenuPolicy(Qt::ActionsContextMenu);

  // A file of the list can be drawn over the chart, for comparisons.
  ui_->File1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ui_->File1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QListWidgetItem* item = ui_->File1->itemAt(at);
    // Outside an item no menu opens. The name is copied into the action's lambda, so the menu does
    // not depend on the item afterwards.
    if (item == nullptr) return;
    const QString name = item->text();
    QMenu menu(this);
    connect(menu.addAction(tr("Read and draw over the chart")), &QAction::triggered, this,
            [this, name] { overlay_file(name); });
    menu.exec(ui_->File1->viewport()->mapToGlobal(at));
  });
}

void ResultsViewer::retranslate_actions() {
  figures_->retranslate();
  bands_action_->setText(tr("Uncertainty bands"));
  summary_action_->setText(tr("Summary..."));
  counters_action_->setText(tr("Counters..."));
}

void ResultsViewer::update_band_note() {
  QString note;
  // Four notes: bands off; a sigma file in use; a sigma file refused with its reason; no sigma
  // file. With bands on and no file read yet, the note stays empty.
  if (!ui_->bands_check->isChecked()) {
    note = tr("Uncertainty bands off");
  } else if (!loaded_.file_path.isEmpty()) {
    const QString sigma_name = QFileInfo(companion_path(loaded_.file_path, drevik::common::kSigmaSuffix)).fileName();
    if (loaded_.sigma) {
      note = tr("Bands: ±1 standard deviation from %1").arg(sigma_name);
    } else if (!loaded_.sigma_problem.isEmpty()) {
      note = tr("Bands: ±√count (Poisson); not used: %1").arg(loaded_.sigma_problem);
    } else {
      note = tr("Bands: ±√count (Poisson), no %1").arg(sigma_name);
    }
  }
  ui_->band_note->setText(note);
  ui_->band_note->setToolTip(note);
}

void ResultsViewer::show_summary() {
  // The window is created on first use as the viewer's child and reused from then on.
  if (summary_ == nullptr) {
    summary_ = new SummaryWindow(this);
    summary_->setWindowIcon(windowIcon());
  }
  update_summary();
  summary_->show();
  summary_->raise();
}

void ResultsViewer::update_summary() {
  // Nothing is done while no summary window exists; `show_summary` calls this after creating one.
  if (summary_ == nullptr) return;
  const QString name = QFileInfo(loaded_.file_path).fileName();
  const QString beam_note =
      loaded_.beam_problem.isEmpty() ? QString() : "\n" + tr("Not used: %1").arg(loaded_.beam_problem);
  // The engine's summary file is shown when one was accepted; otherwise the table is computed from
  // the loaded counts, and the reason the file was refused is added to the source text.
  if (loaded_.summary_file) {
    // A copy gets the beam file attached, so the stored summary is left unchanged.
    SummaryTable table = *loaded_.summary_file;
    table.beam = loaded_.beam_file;
    summary_->show_table(
        table,
        tr("%1: from %2, as the engine wrote it (± one standard uncertainty).")
                .arg(name, QFileInfo(companion_path(loaded_.file_path, drevik::common::kSummarySuffix)).fileName()) +
            beam_note);
    return;
  }
  QString source =
      name.isEmpty()
          ? tr("No results file read yet.")
          : tr("%1: computed from the counts with Poisson uncertainties (every bin count taken as an independent "
               "Poisson count; the ratio's and the mean energies' uncertainties by error propagation).")
                .arg(name);
  if (!loaded_.summary_problem.isEmpty()) source += "\n" + tr("Not used: %1").arg(loaded_.summary_problem);
  SummaryTable table = summary_from_counts(loaded_.results);
  table.beam = loaded_.beam_file;
  summary_->show_table(table, source + beam_note);
}

void ResultsViewer::show_counters() {
  // A counters file that exists but could not be read is reported first; a missing file gets its
  // own message, and only after both checks is the window shown.
  if (!loaded_.counters_problem.isEmpty()) {
    show_message(tr("%1\nを読み込めません").arg(loaded_.counters_problem));
    return;
  }
  if (!loaded_.counters) {
    show_message(tr("%1 には計数器ファイル (_counters_summary.csv) がありません")
                     .arg(loaded_.file_path.isEmpty() ? tr("結果ファイル") : QFileInfo(loaded_.file_path).fileName()));
    return;
  }
  if (counters_ == nullptr) {
    counters_ = new CounterWindow(settings_, this);
    counters_->setWindowIcon(windowIcon());
  }
  counters_->show_table(*loaded_.counters);
  counters_->show();
  counters_->raise();
}

// The button follows the file read; an open chart shows the new file's counters, or goes.
void ResultsViewer::update_counters() {
  // The button is also enabled when only a problem was found, so pressing it reports that problem.
  const bool present = loaded_.counters.has_value() || !loaded_.counters_problem.isEmpty();
  ui_->counters_button->setEnabled(present);
  // Only an open counters window is updated; when the new file has no counters, it is hidden.
  if (counters_ == nullptr || !counters_->isVisible()) return;
  if (loaded_.counters) {
    counters_->show_table(*loaded_.counters);
  } else {
    counters_->hide();
  }
}

QString ResultsViewer::figure_base_name() const {
  // `completeBaseName` drops only the last suffix; an empty path falls back to "spectrum".
  QString base = QFileInfo(loaded_.file_path).completeBaseName();
  if (base.isEmpty()) base = "spectrum";
  const int depth = values_.plot_depth_index;
  // The incident option wins over the depth index. Otherwise index 3, for example, adds the third
  // entry of `kDepthsCm`, and an index outside 1 to `kDepthCount` leaves the base name bare.
  if (ui_->Option1->isChecked()) return base + "_incident";
  if (depth >= 1 && depth <= drevik::common::kDepthCount) {
    return base + QString("_%1cm").arg(drevik::common::kDepthsCm[size_t(depth - 1)]);
  }
  return base;
}

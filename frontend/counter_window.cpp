/*
 * Shows a counters' table as a chart. The quantity and axis boxes and the percent check each
 * redraw it, and so does every resize of the plot, through the event filter. choice() reads the
 * three controls into one CounterChoice, shared by the redraw, the figure commands and the saved
 * file's name, so a saved figure and its numbers match what is shown. show_table replaces the
 * table and refills the quantity list, keeping the previous pick wherever the new table has it.
 */
#include "counter_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <QSignalBlocker>

#include "spectrum_plot.h"
#include "ui_counter_window.h"
#include "window_setup.h"

using namespace velmora;

namespace {

// The axis box's items are added in this order, so an item's index is its place here; choice()
// maps back by index.
constexpr CounterAxis axes[] = {CounterAxis::depth, CounterAxis::x, CounterAxis::y, CounterAxis::off_axis};

}  // namespace

CounterWindow::CounterWindow(QSettings& settings, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CounterWindow>()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  make_fixed_window(this, WindowBorder::FixedSingle);
  for (const CounterAxis axis : axes) ui_->axis_choice->addItem(counter_axis_title(axis));
  connect(ui_->quantity_choice, &QComboBox::currentIndexChanged, this, &CounterWindow::redraw);
  connect(ui_->axis_choice, &QComboBox::currentIndexChanged, this, &CounterWindow::redraw);
  connect(ui_->percent_check, &QCheckBox::toggled, this, &CounterWindow::redraw);

  FigureMaker maker;
  // Figures are built at save time from the current table and controls; the screen style takes the
  // plot's present surface size.
  maker.figure = [this](FigureStyle style) {
    return counter_figure(table_, choice(), style, ui_->counter_plot->chart().surface_size());
  };
  maker.numbers = [this](const Chart& /*figure*/) { return counter_numbers_text(table_, choice()); };
  figures_ = new FigureCommands(this, settings, std::move(maker), [this] { return figure_base_name(); });
  // Window context lets the figure shortcuts fire anywhere in this window, not only while the plot
  // has focus.
  for (QAction* action : figures_->actions()) action->setShortcutContext(Qt::WindowShortcut);
  ui_->counter_plot->addActions(figures_->actions());
  ui_->counter_plot->setContextMenuPolicy(Qt::ActionsContextMenu);
  ui_->counter_plot->installEventFilter(this);
}

bool CounterWindow::eventFilter(QObject* watched, QEvent* event) {
  // Each resize redraws for the new size; the event is still passed on.
  if (watched == ui_->counter_plot && event->type() == QEvent::Resize) redraw();
  return QWidget::eventFilter(watched, event);
}

CounterWindow::~CounterWindow() = default;

void CounterWindow::show_table(const CounterTable& table) {
  table_ = table;
  {
    // Blocking stops clear() and the refill from redrawing with a half-built list; a single redraw
    // follows at the end.
    const QSignalBlocker blocker(ui_->quantity_choice);
    // Read before clear(). On the first table it is empty and the default quantity is sought;
    // findData gives -1 when absent, so the first item is taken.
    const QString chosen = ui_->quantity_choice->currentData().toString();
    ui_->quantity_choice->clear();
    for (const QString& quantity : table_.quantities)
      ui_->quantity_choice->addItem(quantity_label(quantity, false), quantity);
    int index = ui_->quantity_choice->findData(chosen.isEmpty() ? CounterChoice().quantity : chosen);
    ui_->quantity_choice->setCurrentIndex(std::max(index, 0));
  }
  ui_->source_label->setText(
      tr("%1: %n counter(s) besides the six on the axis; the counters that differ only along the chosen axis make "
         "one series.",
         "", int(table_.rows.size()))
          .arg(table_.file_name));
  redraw();
}

CounterChoice CounterWindow::choice() const {
  CounterChoice choice;
  choice.quantity = ui_->quantity_choice->currentData().toString();
  // The clamp covers index -1, which an empty box reports.
  choice.axis = axes[std::clamp(ui_->axis_choice->currentIndex(), 0, int(std::size(axes)) - 1)];
  choice.percent = ui_->percent_check->isChecked();
  return choice;
}

const Chart& CounterWindow::chart() const { return ui_->counter_plot->chart(); }

void CounterWindow::redraw() {
  // The surface the plot has now, also before it is first shown or while it takes a new size.
  Chart& chart = ui_->counter_plot->chart_to_draw();
  chart.set_surface(ui_->counter_plot->contentsRect().size(), chart.font());
  // fit_height is false: the surface is the widget's size, and the frame takes what the panel
  // leaves of it.
  draw_counter_chart(chart, table_, choice(), chart_look(FigureStyle::screen, chart.font(), chart.dots_per_inch()),
                     false);
}

QString CounterWindow::figure_base_name() const {
  QString base = QFileInfo(table_.file_name).completeBaseName();
  // For example, "run_counters_summary.csv" with the dose against depth gives
  // "run_counters_summary_dose_total_ugy_depth".
  if (base.isEmpty()) base = "counters";
  const CounterChoice chosen = choice();
  return base + '_' + chosen.quantity + '_' + counter_axis_key(chosen.axis);
}

/*
 * Fills the window's three tables from one SummaryTable: the per-depth photon sums and mean
 * energies, the dose and air kerma per depth with percentages of the first row, and the beam's
 * quality quantities when the table has a beam. show_table keeps a copy of the table, so tab_text,
 * the Copy button and the standard Copy shortcut all give the text of the table shown last. Every
 * cell is made by set_row as a right-aligned item that can be selected but not edited.
 */
#include "summary_window.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QTableWidget>

#include "ui_summary_window.h"

using namespace velmora;

SummaryWindow::SummaryWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::SummaryWindow>()) {
  ui_->setupUi(this);
  // CustomizeWindowHint with only the title and close hints leaves a separate top-level window
  // with no minimise or maximise buttons.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui_->summary_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ui_->summary_table->verticalHeader()->setVisible(false);
  for (QTableWidget* view : {ui_->dosimetry_table, ui_->beam_table}) {
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->verticalHeader()->setVisible(false);
  }
  connect(ui_->copy_button, &QPushButton::clicked, this, &SummaryWindow::copy_to_clipboard);
  // WindowShortcut context lets the platform's Copy keys work anywhere in this window, through the
  // same slot as the button.
  auto* copy = new QAction(this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WindowShortcut);
  addAction(copy);
  connect(copy, &QAction::triggered, this, &SummaryWindow::copy_to_clipboard);
}

SummaryWindow::~SummaryWindow() = default;

void SummaryWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}

namespace {

// Fills one row from column 0 rightwards, one new item per cell, in place of any item already at
// that cell. The row must already exist, so callers set the row count first. The items have no
// ItemIsEditable flag.
void set_row(QTableWidget* view, int r, std::initializer_list<QString> cells) {
  int c = 0;
  for (const QString& cell : cells) {
    auto* item = new QTableWidgetItem(cell);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    view->setItem(r, c++, item);
  }
}

}  // namespace

void SummaryWindow::show_table(const SummaryTable& table, const QString& source) {
  table_ = table;
  ui_->source_label->setText(source);
  QTableWidget* view = ui_->summary_table;
  // Setting the row count before the items gives setItem its rows; a shorter table drops the rows
  // left from the previous one.
  view->setRowCount(int(table.rows.size()));
  for (int r = 0; r < int(table.rows.size()); ++r) {
    const SummaryRow& row = table.rows[size_t(r)];
    set_row(view, r,
            {QString::number(row.depth_cm), format_measured(row.primary), format_measured(row.scatter),
             format_measured(row.total), format_measured(row.scatter_to_primary), format_measured(row.mean_kev_primary),
             format_measured(row.mean_kev_scatter), format_measured(row.mean_kev_total)});
  }
  // Dose and air kerma per depth, also as a percentage of the 0 cm value.
  const bool dosimetry = table.has_dosimetry();
  ui_->dosimetry_table->setVisible(dosimetry);
  ui_->dosimetry_label->setText(
      dosimetry ? tr("Air kerma and absorbed dose in the phantom material at each counter, in µGy for the run's "
                     "simulated fluence (± one standard uncertainty; the percentages' uncertainties treat the two "
                     "depths as independent). The 0 cm counter straddles the surface.")
                : tr("No dose or air kerma: the summary file has no such columns."));
  // A table with no dose columns leaves zero rows and a hidden view. The loop guard below also
  // tests dosimetry, so rows[0] is only read when there is at least one row.
  ui_->dosimetry_table->setRowCount(dosimetry ? int(table.rows.size()) : 0);
  for (int r = 0; dosimetry && r < int(table.rows.size()); ++r) {
    const SummaryRow& row = table.rows[size_t(r)];
    // The first row is the reference for every percentage in the table.
    const SummaryRow& surface = table.rows[0];
    // The 0 cm row is its own reference: exactly 100 %.
    auto percent = [r](const Measured& value, const Measured& reference) {
      // For example, a dose of 0.8 beside a first-row dose of 1.0 shows 80 %, with the uncertainty
      // given by percent_of.
      return r == 0 ? Measured{100.0, 0.0} : percent_of(value, reference);
    };
    set_row(ui_->dosimetry_table, r,
            {QString::number(row.depth_cm), format_measured(row.air_kerma_total),
             format_measured(percent(row.air_kerma_total, surface.air_kerma_total)), format_measured(row.dose_total),
             format_measured(percent(row.dose_total, surface.dose_total)), format_measured(row.dose_primary),
             format_measured(row.dose_scatter), format_measured(row.kerma_scatter_to_primary)});
  }
  // The beam's quality, from the beam file.
  ui_->beam_table->setVisible(table.beam.has_value());
  // Names and units come from kBeamQuantities at the same index q, so the quantities must be
  // stored in that list's order.
  ui_->beam_table->setRowCount(table.beam ? int(table.beam->quantities.size()) : 0);
  for (int q = 0; table.beam && q < int(table.beam->quantities.size()); ++q) {
    const auto& quantity = drevik::common::kBeamQuantities[size_t(q)];
    // The length is passed explicitly because a string_view need not end in a null character.
    set_row(ui_->beam_table, q,
            {QString::fromLatin1(quantity.name.data(), qsizetype(quantity.name.size())),
             format_measured(table.beam->quantities[size_t(q)]),
             QString::fromLatin1(quantity.unit.data(), qsizetype(quantity.unit.size()))});
  }
}

// Uses tab_text, so the clipboard gets exactly the text that tab_text returns.
void SummaryWindow::copy_to_clipboard() const { QGuiApplication::clipboard()->setText(tab_text()); }

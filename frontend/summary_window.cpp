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
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui_->summary_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ui_->summary_table->verticalHeader()->setVisible(false);
  connect(ui_->copy_button, &QPushButton::clicked, this, &SummaryWindow::copy_to_clipboard);
  auto* copy = new QAction(this);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WindowShortcut);
  addAction(copy);
  connect(copy, &QAction::triggered, this, &SummaryWindow::copy_to_clipboard);
}

SummaryWindow::~SummaryWindow() = default;

void SummaryWindow::show_table(const SummaryTable& table, const QString& source) {
  table_ = table;
  ui_->source_label->setText(source);
  QTableWidget* view = ui_->summary_table;
  view->setRowCount(int(table.rows.size()));
  for (int r = 0; r < int(table.rows.size()); ++r) {
    const SummaryRow& row = table.rows[size_t(r)];
    const QString cells[] = {QString::number(row.depth_cm),
                             format_measured(row.primary),
                             format_measured(row.scatter),
                             format_measured(row.total),
                             format_measured(row.scatter_to_primary),
                             format_measured(row.mean_kev_primary),
                             format_measured(row.mean_kev_scatter),
                             format_measured(row.mean_kev_total)};
    for (int c = 0; c < int(std::size(cells)); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      view->setItem(r, c, item);
    }
  }
}

void SummaryWindow::copy_to_clipboard() const { QGuiApplication::clipboard()->setText(tab_text()); }

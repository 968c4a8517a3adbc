#include "intro_window.h"

#include <QAction>
#include <QCloseEvent>

#include "ui_intro_window.h"
#include "window_setup.h"

IntroWindow::IntroWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::IntroWindow>()) {
  ensure_velmora_resources();
  ui_->setupUi(this);
  make_fixed_window(this, WindowBorder::FixedDialogOffTaskbar);
  connect(ui_->Command1, &QPushButton::clicked, this, &IntroWindow::ok_clicked);
  connect(ui_->Command2, &QPushButton::clicked, this, &IntroWindow::end_requested);

  // The run settings: a small button in the free top corner, and the window's context menu.
  connect(ui_->settings_button, &QToolButton::clicked, this, &IntroWindow::settings_requested);
  auto* settings_action = new QAction("設定...", this);
  connect(settings_action, &QAction::triggered, this, &IntroWindow::settings_requested);
  addAction(settings_action);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

IntroWindow::~IntroWindow() = default;

void IntroWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit end_requested();
}

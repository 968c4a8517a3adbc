/*
 * Builds the title window from its form, fixes its border and keeps it off the taskbar. It turns
 * its two buttons, its settings entry and its close box into signals for its owner. A language
 * change retranslates the form and the settings entry's text.
 */
#include "intro_window.h"

#include <QCloseEvent>

#include "ui_intro_window.h"
#include "window_setup.h"

IntroWindow::IntroWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::IntroWindow>()) {
  ensure_velmora_resources();
  ui_->setupUi(this);
  make_fixed_window(this, WindowBorder::FixedDialogOffTaskbar);
  connect(ui_->Command1, &QPushButton::clicked, this, &IntroWindow::ok_clicked);
  connect(ui_->Command2, &QPushButton::clicked, this, &IntroWindow::end_requested);

  settings_action_ = connect_settings_entry(this, ui_->settings_button, [this] { emit settings_requested(); });
}

IntroWindow::~IntroWindow() = default;

void IntroWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    settings_action_->setText(settings_entry_text());
  }
  QWidget::changeEvent(event);
}

void IntroWindow::closeEvent(QCloseEvent* event) {
  // Closing is always accepted; ending the program is left to whoever handles end_requested.
  event->accept();
  emit end_requested();
}

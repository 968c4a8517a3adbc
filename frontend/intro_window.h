// Form3: the intro window, the program's title screen.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class IntroWindow;
}
class QAction;
class QCloseEvent;

class IntroWindow : public QWidget {
  Q_OBJECT

 public:
  explicit IntroWindow(QWidget* parent = nullptr);
  ~IntroWindow() override;

  Ui::IntroWindow* ui() const { return ui_.get(); }

 signals:
  void ok_clicked();          // Command1 "OK": on to the conditions window
  void end_requested();       // Command2 "Cancel" or the close box: the program ends
  void settings_requested();  // the settings button or the window's context menu

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A language change retranslates the window.
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<Ui::IntroWindow> ui_;
  QAction* settings_action_ = nullptr;
};

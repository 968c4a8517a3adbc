// The window flow: one window visible at a time, every way between them, the program's end.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app_flow.h"
#include "message_box_catcher.h"
#include "settings_dialog.h"
#include "ui_conditions_window.h"
#include "ui_intro_window.h"
#include "ui_settings_dialog.h"

// Each test gets a new AppFlow over cleared INI settings in a temporary folder, with the working
// folder reset to work_, so no window, file or remembered setting carries over from one test to
// the next.
class TestAppFlow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void opens_on_intro();
  void windows_are_fixed_and_captioned();
  void ok_loads_conditions();
  void closing_conditions_returns_to_intro_with_defaults();
  void quit_deletes_file_and_ends_data();
  void quit_deletes_file_and_ends();
  void intro_ends_program_data();
  void intro_ends_program();
  void viewer_back_and_close();
  void settings_move_runs_and_pass_options();
  void settings_dialog_shows_and_refuses();

 private:
  // Command1 of the intro window is the way into the conditions window.
  void press_ok() { QTest::mouseClick(flow_->intro_window()->ui()->Command1, Qt::LeftButton); }
  // Needs an open conditions window. Confirming with a name must show no message box and must
  // write B2F.dat. A failed QVERIFY here returns only from this helper; QtTest still records the
  // failure.
  void write_conditions() {
    ConditionsWindow* conditions = flow_->conditions_window();
    conditions->ui()->Text8->setText("run1");
    QVERIFY(run_dismissing_messages([conditions] {
              QTest::mouseClick(conditions->ui()->Command1, Qt::LeftButton);
            }).isEmpty());
    // The current folder is checked rather than b2f_path, because the settings test moves the
    // working folder away from work_.
    QVERIFY(QFile::exists(QDir::current().filePath("B2F.dat")));  // in the working folder
  }
  // Tests compare this list with a single window to show that exactly one window is visible.
  QList<QWidget*> visible_windows() const {
    QList<QWidget*> visible;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) visible.append(window);
    }
    return visible;
  }
  // Always inside work_, the start folder, wherever the current folder is.
  QString b2f_path() const { return work_.filePath("B2F.dat"); }

  QTemporaryDir work_;
  QTemporaryDir settings_folder_;  // the tests' own settings, never the user's
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<AppFlow> flow_;
};

void TestAppFlow::initTestCase() { QVERIFY(QDir::setCurrent(work_.path())); }

void TestAppFlow::init() {
  // Set again for every test because the settings test changes the current folder. A B2F.dat left
  // by an earlier test is removed.
  QVERIFY(QDir::setCurrent(work_.path()));
  QFile::remove(b2f_path());
  settings_ = std::make_unique<QSettings>(settings_folder_.filePath("velmora.ini"), QSettings::IniFormat);
  // Clearing drops any folder or option that an earlier test saved.
  settings_->clear();
  flow_ = std::make_unique<AppFlow>(*settings_);
  flow_->start();
  QVERIFY(QTest::qWaitForWindowExposed(flow_->intro_window()));
}

void TestAppFlow::cleanup() {
  // Destroying the flow and then delivering posted DeferredDelete events lets windows scheduled
  // for deletion go before the next init counts top-level windows.
  flow_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestAppFlow::opens_on_intro() {
  QWidget* intro = flow_->intro_window();
  QCOMPARE(visible_windows(), QList<QWidget*>{intro});
  QCOMPARE(intro->objectName(), QString("Form3"));
  QVERIFY(flow_->conditions_window() == nullptr);
  const QPoint screen_centre = intro->screen()->availableGeometry().center();
  // Centred on the screen, give or take the frame.
  const QSize frame = intro->frameGeometry().size() - intro->size();
  // The allowed distance is the frame's width plus its height plus 2 pixels. For example, a frame
  // 2 pixels wide and 30 high allows 34.
  QVERIFY((intro->geometry().center() - screen_centre).manhattanLength() <= frame.width() + frame.height() + 2);
}

void TestAppFlow::windows_are_fixed_and_captioned() {
  press_ok();
  ConditionsWindow* conditions = flow_->conditions_window();
  // Opens the viewer straight from a new conditions window, without writing B2F.dat first.
  QMetaObject::invokeMethod(conditions->ui()->Command4, "click");
  QWidget* viewer = flow_->results_viewer();
  QVERIFY(viewer != nullptr);
  // Client areas: 10860 x 7020 and 9180 x 8955 twips at 15 twips per pixel.
  QCOMPARE(flow_->intro_window()->size(), QSize(724, 468));
  QCOMPARE(conditions->size(), QSize(612, 597));
  QList<QImage> icons;
  for (QWidget* window : {static_cast<QWidget*>(flow_->intro_window()), static_cast<QWidget*>(conditions), viewer}) {
    QCOMPARE(window->windowTitle(), QString("Velmora"));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint) && !(flags & Qt::WindowMaximizeButtonHint));
    // Only the intro and conditions windows must have a close button and a fixed size; the viewer
    // is exempt from both checks.
    if (window != viewer) {
      QVERIFY(flags & Qt::WindowCloseButtonHint);
      QCOMPARE(window->minimumSize(), window->maximumSize());
    }
    QVERIFY(!window->windowIcon().isNull());
    icons.append(window->windowIcon().pixmap(32, 32).toImage());
  }
  // Each of the three windows must have an icon of its own.
  QVERIFY(icons[0] != icons[1] && icons[1] != icons[2] && icons[0] != icons[2]);
  // Both windows show the same 32 x 32 picture.
  const QImage picture = flow_->intro_window()->ui()->Picture1->pixmap().toImage();
  QCOMPARE(picture.size(), QSize(32, 32));
  QCOMPARE(conditions->ui()->Picture1->pixmap().toImage(), picture);
}

void TestAppFlow::ok_loads_conditions() {
  press_ok();
  ConditionsWindow* conditions = flow_->conditions_window();
  QVERIFY(conditions != nullptr);
  QCOMPARE(conditions->objectName(), QString("Form1"));
  QCOMPARE(visible_windows(), QList<QWidget*>{conditions});
  QCOMPARE(flow_->selection_codes().formula_code, 2);
  QVERIFY(!flow_->has_ended());
}

void TestAppFlow::closing_conditions_returns_to_intro_with_defaults() {
  press_ok();
  QPointer<ConditionsWindow> first = flow_->conditions_window();
  write_conditions();
  first->ui()->Text1->setText("80");
  // The click at x = 6 lands near the radio button's left edge, at its vertical middle, and must
  // switch the formula code from 2 to 1.
  QTest::mouseClick(first->ui()->Option1, Qt::LeftButton, {}, QPoint(6, first->ui()->Option1->height() / 2));
  QCOMPARE(flow_->selection_codes().formula_code, 1);

  // Closing after a confirm must show no message, delete the written B2F.dat and bring back the
  // intro window.
  QVERIFY(run_dismissing_messages([&first] { first->close(); }).isEmpty());
  QVERIFY(!QFile::exists(b2f_path()));
  QCOMPARE(visible_windows(), QList<QWidget*>{flow_->intro_window()});
  QVERIFY(flow_->conditions_window() == nullptr);
  // The QPointer is checked only after posted deferred deletions have been delivered.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(first.isNull());
  QVERIFY(!flow_->has_ended());

  // Closing without a file: no message, same way back.
  press_ok();
  QVERIFY(run_dismissing_messages([this] { flow_->conditions_window()->close(); }).isEmpty());
  QCOMPARE(visible_windows(), QList<QWidget*>{flow_->intro_window()});

  // A new conditions window starts from the defaults (150, no name, Option2) whatever the last one
  // held. Command2 stays disabled until a new confirm.
  press_ok();
  ConditionsWindow* second = flow_->conditions_window();
  QCOMPARE(second->ui()->Text1->text(), QString("150"));
  QCOMPARE(second->ui()->Text8->text(), QString());
  QVERIFY(second->ui()->Option2->isChecked());
  QCOMPARE(flow_->selection_codes().formula_code, 2);
  QVERIFY(!second->ui()->Command2->isEnabled());
  QCOMPARE(visible_windows(), QList<QWidget*>{second});
}

void TestAppFlow::quit_deletes_file_and_ends_data() {
  // Quitting must end the program and leave no B2F.dat, whether or not a file was written.
  QTest::addColumn<bool>("file_written");
  QTest::newRow("after a confirm") << true;
  QTest::newRow("no file ever written") << false;
}

void TestAppFlow::quit_deletes_file_and_ends() {
  QFETCH(bool, file_written);
  press_ok();
  if (file_written) write_conditions();
  QSignalSpy ended(flow_.get(), &AppFlow::program_ended);
  // Command3 is the quit button: no message, exactly one program_ended, and no window left.
  QVERIFY(run_dismissing_messages([this] {
            QTest::mouseClick(flow_->conditions_window()->ui()->Command3, Qt::LeftButton);
          }).isEmpty());
  QCOMPARE(ended.size(), 1);
  QVERIFY(!QFile::exists(b2f_path()));
  QVERIFY(visible_windows().isEmpty());
}

void TestAppFlow::intro_ends_program_data() {
  QTest::addColumn<bool>("close_box");
  QTest::newRow("Cancel") << false;
  QTest::newRow("close box") << true;
}

void TestAppFlow::intro_ends_program() {
  QFETCH(bool, close_box);
  // A file left from elsewhere is not the intro's business.
  QFile file(b2f_path());
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  QSignalSpy ended(flow_.get(), &AppFlow::program_ended);
  // Both the close box and Command2 must end the program once.
  if (close_box) {
    flow_->intro_window()->close();
  } else {
    QTest::mouseClick(flow_->intro_window()->ui()->Command2, Qt::LeftButton);
  }
  QCOMPARE(ended.size(), 1);
  QVERIFY(visible_windows().isEmpty());
  QVERIFY(QFile::exists(b2f_path()));
}

void TestAppFlow::viewer_back_and_close() {
  press_ok();
  ConditionsWindow* conditions = flow_->conditions_window();
  conditions->ui()->Text1->setText("120");
  write_conditions();

  QTest::mouseClick(conditions->ui()->Command4, Qt::LeftButton);
  QPointer<ResultsViewer> viewer = flow_->results_viewer();
  QVERIFY(viewer != nullptr);
  QCOMPARE(viewer->objectName(), QString("Form2"));
  QCOMPARE(visible_windows(), QList<QWidget*>{viewer});

  // Back: the conditions window as it was, the viewer loaded and hidden.
  emit viewer->back_requested();
  QCOMPARE(visible_windows(), QList<QWidget*>{conditions});
  // Back must return the same window object, with its text unchanged and Command2 still enabled
  // because the confirmed file is kept.
  QCOMPARE(flow_->conditions_window(), conditions);
  QCOMPARE(conditions->ui()->Text1->text(), QString("120"));
  QVERIFY(conditions->ui()->Command2->isEnabled());
  QCOMPARE(flow_->results_viewer(), viewer.data());
  QVERIFY(QFile::exists(b2f_path()));

  // A second Command4 shows the hidden viewer again instead of making a new one.
  QTest::mouseClick(conditions->ui()->Command4, Qt::LeftButton);
  QCOMPARE(flow_->results_viewer(), viewer.data());
  QCOMPARE(visible_windows(), QList<QWidget*>{viewer});

  // Close box: the viewer is unloaded, the conditions window comes back unchanged.
  viewer->close();
  QCOMPARE(visible_windows(), QList<QWidget*>{conditions});
  QVERIFY(flow_->results_viewer() == nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(viewer.isNull());
  QCOMPARE(conditions->ui()->Text1->text(), QString("120"));

  // After a close, Command4 builds a new viewer.
  QTest::mouseClick(conditions->ui()->Command4, Qt::LeftButton);
  QVERIFY(flow_->results_viewer() != nullptr);
  QCOMPARE(visible_windows(), QList<QWidget*>{flow_->results_viewer()});
}

void TestAppFlow::settings_move_runs_and_pass_options() {
  QTemporaryDir runs;
  QList<QWidget*> asked_over;
  RunSettings answer{runs.path(), true, false, false, {}};
  // Stands in for the settings dialog: it records the parent and returns the current value of
  // answer. answer is captured by reference, so the reassignment further down changes what the
  // next call returns.
  flow_->set_settings_runner([&](const RunSettings&, const QString& start_folder, QWidget* parent) {
    asked_over.append(parent);
    // The QCOMPARE is wrapped in a void lambda because QCOMPARE returns from its function on
    // failure, and the outer lambda must return an optional.
    [&] { QCOMPARE(start_folder, work_.path()); }();
    return std::optional<RunSettings>(answer);
  });
  QList<LaunchCommand> launched;
  // Records the command instead of starting a process, and reports success.
  flow_->launcher().starter = [&launched](const LaunchCommand& command) {
    launched.append(command);
    return true;
  };
  flow_->launcher().engine_name = "sh";  // any program on PATH stands in for the engine
  flow_->launcher().terminal_name = "sh";
  // Fake help text that lists --threads and --estimator, so the flow treats both options as
  // offered by the engine.
  flow_->launcher().help_reader = [](const QString&) { return QString("--threads N  --estimator counting|expected"); };

  // From the intro window's button: the working folder moves and is remembered.
  QTest::mouseClick(flow_->intro_window()->ui()->settings_button, Qt::LeftButton);
  QCOMPARE(asked_over, QList<QWidget*>{flow_->intro_window()});
  QCOMPARE(QDir::currentPath(), runs.path());
  QCOMPARE(load_run_settings(*settings_), answer);

  // B2F.dat and the engine's start go to that folder, with the option, in a terminal kept open.
  press_ok();
  write_conditions();
  QVERIFY(QFile::exists(QDir(runs.path()).filePath("B2F.dat")));
  QVERIFY(!QFile::exists(b2f_path()));
  QTest::mouseClick(flow_->conditions_window()->ui()->Command2, Qt::LeftButton);
  QCOMPARE(launched.size(), 1);
  QCOMPARE(launched[0].working_directory, runs.path());
  QVERIFY(launched[0].arguments.contains("-hold"));
  // indexOf("-e") + 2 skips "-e" and the entry after it. With the first option on in answer, the
  // remaining arguments are "--threads auto".
  QCOMPARE(launched[0].arguments.mid(launched[0].arguments.indexOf("-e") + 2), (QStringList{"--threads", "auto"}));

  // From the conditions window's context menu, back to the start folder: the B2F.dat written in
  // the other folder goes, and a new confirm is needed.
  write_conditions();
  QVERIFY(flow_->conditions_window()->ui()->Command2->isEnabled());
  // An empty RunSettings has no working folder, which the flow treats as the start folder, so the
  // next trigger moves back to work_.
  answer = RunSettings{};
  // The context menu: the settings, then the live spectrum.
  const QList<QAction*> actions = flow_->conditions_window()->actions();
  QCOMPARE(actions.size(), 2);
  actions[0]->trigger();
  QCOMPARE(asked_over.last(), flow_->conditions_window());
  QCOMPARE(QDir::currentPath(), work_.path());
  // Leaving a folder removes the B2F.dat written there and disables Command2 until a new confirm.
  QVERIFY(!QFile::exists(QDir(runs.path()).filePath("B2F.dat")));
  QVERIFY(!flow_->conditions_window()->ui()->Command2->isEnabled());

  // A remembered folder is the working folder of the next session.
  const RunSettings remembered{runs.path(), false, true, true, "/data/s.txt"};
  save_run_settings(*settings_, remembered);
  QCOMPARE(load_run_settings(*settings_), remembered);
  // Constructing the flow applies the remembered folder at once, while start_folder stays the
  // folder that was current before.
  AppFlow next(*settings_);
  QCOMPARE(QDir::currentPath(), runs.path());
  QCOMPARE(next.start_folder(), work_.path());
  // Restores the working folder for the tests that follow; init also does this.
  QVERIFY(QDir::setCurrent(work_.path()));
}

void TestAppFlow::settings_dialog_shows_and_refuses() {
  QTemporaryDir other;
  // Default settings with work_ as start folder and {} as options. The last case passes {true,
  // false, false} and two of the choices become disabled.
  SettingsDialog dialog(RunSettings{}, work_.path(), {});
  Ui::SettingsDialog* ui = dialog.ui();
  // Defaults: the start folder, no options.
  QCOMPARE(QDir::fromNativeSeparators(ui->working_folder_edit->text()), work_.path());
  QVERIFY(!ui->all_cores_check->isChecked() && !ui->low_noise_check->isChecked());
  QCOMPARE(dialog.chosen(), RunSettings{});

  ui->working_folder_edit->setText(other.path());
  ui->low_noise_check->setChecked(true);
  QCOMPARE(dialog.chosen(), (RunSettings{other.path(), false, true, false, {}}));
  ui->start_folder_button->click();
  // The start-folder button clears the folder, which means the start folder.
  QCOMPARE(dialog.chosen().working_folder, QString());

  // A folder that does not exist: a message, and the dialog stays open.
  ui->working_folder_edit->setText(other.filePath("missing"));
  dialog.show();
  const QList<SeenMessage> seen =
      run_dismissing_messages([&] { ui->button_box->button(QDialogButtonBox::Ok)->click(); });
  QCOMPARE(seen.size(), 1);
  QVERIFY(seen[0].text.contains("missing"));
  QVERIFY(dialog.isVisible());
  // The refused OK leaves the result Rejected and the dialog open.
  QCOMPARE(dialog.result(), int(QDialog::Rejected));

  // A spectrum file: its row is usable only with the choice on; a missing file is refused, one
  // named relative to the working folder is found there.
  ui->start_folder_button->click();
  QVERIFY(!ui->spectrum_file_edit->isEnabled());
  ui->spectrum_file_check->setChecked(true);
  QVERIFY(ui->spectrum_file_edit->isEnabled() && ui->spectrum_browse_button->isEnabled());
  // An empty name and a missing file are each refused with a message naming the spectrum, and the
  // dialog stays open.
  for (const QString& name : {QString(), QString("missing.txt")}) {
    ui->spectrum_file_edit->setText(name);
    const QList<SeenMessage> refused =
        run_dismissing_messages([&] { ui->button_box->button(QDialogButtonBox::Ok)->click(); });
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused[0].text.contains("スペクトル"));
    QVERIFY(dialog.isVisible());
  }
  QFile spectrum(QDir(work_.path()).filePath("s.txt"));
  QVERIFY(spectrum.open(QIODevice::WriteOnly));
  spectrum.write("10 1\n50 0\n");
  spectrum.close();
  // With no working folder set, the relative name is looked up in work_, where s.txt was just
  // written. chosen keeps the name exactly as typed.
  ui->spectrum_file_edit->setText("s.txt");
  // The third field is still on from the earlier setChecked(true).
  QCOMPARE(dialog.chosen(), (RunSettings{{}, false, true, true, "s.txt"}));
  QVERIFY(run_dismissing_messages([&] { ui->button_box->button(QDialogButtonBox::Ok)->click(); }).isEmpty());
  QCOMPARE(dialog.result(), int(QDialog::Accepted));

  // An option the engine does not have cannot be chosen.
  SettingsDialog without_estimator(RunSettings{{}, true, true, true, "s.txt"}, work_.path(), {true, false, false});
  QVERIFY(without_estimator.ui()->all_cores_check->isChecked());
  QVERIFY(!without_estimator.ui()->low_noise_check->isEnabled());
  QVERIFY(!without_estimator.ui()->spectrum_file_check->isEnabled());
  QCOMPARE(without_estimator.chosen(), (RunSettings{{}, true, false, false, "s.txt"}));
}

QTEST_MAIN(TestAppFlow)
#include "test_app_flow.moc"

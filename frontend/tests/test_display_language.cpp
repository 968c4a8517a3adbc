// The two languages of the windows: which one the system gives, the choice in the run settings,
// English windows and messages without a Japanese character and without a clipped text, a change
// of language on the windows shown, and the engine's console following the windows.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app_flow.h"
#include "display_language.h"
#include "message_box_catcher.h"
#include "results_viewer.h"
#include "settings_dialog.h"
#include "summary_window.h"
#include "ui_conditions_window.h"
#include "ui_intro_window.h"
#include "ui_settings_dialog.h"
#include "window_setup.h"
#include "window_texts.h"

// Passes when the list is empty, else fails showing it.
#define EXPECT_NONE(list)                                           \
  do {                                                              \
    const QStringList found = (list);                               \
    QVERIFY2(found.isEmpty(), qPrintable("\n" + found.join('\n'))); \
  } while (false)

// The texts with a Japanese character but the name of the language in the settings' list of
// languages: each language is named in its own script there, so that whoever reads it finds it.
QStringList japanese_but_language_names(const QStringList& texts) {
  QStringList found = japanese_texts(texts);
  found.removeAll(QString::fromUtf8("language_choice: 日本語"));
  return found;
}

class TestDisplayLanguage : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void system_language_data();
  void system_language();
  void choice_is_remembered();
  void english_windows_and_messages();
  void language_changes_on_the_windows_shown();
  void nothing_is_clipped_data();
  void nothing_is_clipped();

 private:
  // A flow whose remembered choice is `choice`, on the intro window, with an engine whose --help
  // says `help`.
  void start_flow(LanguageChoice choice, const QString& help = "--threads N  --language ja|en") {
    RunSettings remembered;
    remembered.language = choice;
    save_run_settings(*settings_, remembered);
    flow_ = std::make_unique<AppFlow>(*settings_);
    flow_->launcher().starter = [this](const LaunchCommand& command) {
      launched_.append(command);
      return true;
    };
    flow_->launcher().engine_name = "sh";  // any program on PATH stands in for the engine
    flow_->launcher().terminal_name = "sh";
    flow_->launcher().help_reader = [help](const QString&) { return help; };
    flow_->start();
  }
  ConditionsWindow* open_conditions() {
    QTest::mouseClick(flow_->intro_window()->ui()->Command1, Qt::LeftButton);
    return flow_->conditions_window();
  }
  QList<SeenMessage> confirm(ConditionsWindow* conditions) {
    return run_dismissing_messages([conditions] { QTest::mouseClick(conditions->ui()->Command1, Qt::LeftButton); });
  }
  // Confirms the conditions under a new name and starts the engine: the engine's arguments.
  QStringList start_engine(ConditionsWindow* conditions) {
    launched_.clear();
    conditions->ui()->Text8->setText("run2");
    if (!confirm(conditions).isEmpty()) return {"refused"};
    QTest::mouseClick(conditions->ui()->Command2, Qt::LeftButton);
    if (launched_.size() != 1) return {"not started"};
    const QStringList arguments = launched_[0].arguments;
    return arguments.mid(arguments.indexOf("-e") + 2);
  }
  // Every window of the flow, the viewer and its summary made first.
  QList<QWidget*> all_windows() {
    ConditionsWindow* conditions = flow_->conditions_window();
    if (flow_->results_viewer() == nullptr) {
      QMetaObject::invokeMethod(conditions->ui()->Command4, "click");
      flow_->results_viewer()->show_summary();
      flow_->results_viewer()->summary_window()->hide();
      QMetaObject::invokeMethod(flow_->results_viewer(), "back_requested");
    }
    return {flow_->intro_window(), conditions, flow_->results_viewer(), flow_->results_viewer()->summary_window()};
  }

  QTemporaryDir work_;
  QTemporaryDir settings_folder_;
  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<AppFlow> flow_;
  QList<LaunchCommand> launched_;
};

void TestDisplayLanguage::initTestCase() {
  install_font_substitutions();
  QVERIFY(QDir::setCurrent(work_.path()));
}

void TestDisplayLanguage::init() {
  QVERIFY(QDir::setCurrent(work_.path()));
  settings_ = std::make_unique<QSettings>(settings_folder_.filePath("velmora.ini"), QSettings::IniFormat);
  settings_->clear();
  launched_.clear();
}

void TestDisplayLanguage::cleanup() {
  flow_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QFile::remove(work_.filePath("B2F.dat"));
}

void TestDisplayLanguage::system_language_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("language_list");
  QTest::addColumn<bool>("japanese");
  // A bare machine: no locale, C or POSIX, whatever LANGUAGE says (gettext ignores it there too).
  QTest::newRow("none") << ""
                        << "" << true;
  QTest::newRow("C") << "C"
                     << "en" << true;
  QTest::newRow("C.UTF-8") << "C.UTF-8"
                           << "en" << true;
  QTest::newRow("POSIX") << "POSIX"
                         << "" << true;
  QTest::newRow("ja UTF-8") << "ja_JP.UTF-8"
                            << "" << true;
  QTest::newRow("ja Shift-JIS") << "ja_JP.SJIS"
                                << "" << true;
  QTest::newRow("ja bare") << "ja"
                           << "" << true;
  QTest::newRow("en") << "en_US.UTF-8"
                      << "" << false;
  QTest::newRow("de with modifier") << "de_DE@euro"
                                    << "" << false;
  QTest::newRow("LANGUAGE first") << "ja_JP.UTF-8"
                                  << "en:ja" << false;
  QTest::newRow("LANGUAGE ja") << "en_GB.UTF-8"
                               << "ja:en" << true;
}

void TestDisplayLanguage::system_language() {
  QFETCH(QString, locale);
  QFETCH(QString, language_list);
  QFETCH(bool, japanese);
  QCOMPARE(system_ui_language(locale, language_list) == UiLanguage::japanese, japanese);
}

void TestDisplayLanguage::choice_is_remembered() {
  for (const LanguageChoice choice : {LanguageChoice::system, LanguageChoice::japanese, LanguageChoice::english}) {
    RunSettings chosen;
    chosen.language = choice;
    save_run_settings(*settings_, chosen);
    QCOMPARE(load_run_settings(*settings_), chosen);
  }
  settings_->setValue("ui/language", "klingon");
  QCOMPARE(load_run_settings(*settings_).language, LanguageChoice::system);

  // The dialog shows the choice and gives it back.
  RunSettings current;
  current.language = LanguageChoice::english;
  SettingsDialog dialog(current, work_.path(), {});
  QCOMPARE(dialog.ui()->language_choice->currentIndex(), 2);
  dialog.ui()->language_choice->setCurrentIndex(1);
  QCOMPARE(dialog.chosen().language, LanguageChoice::japanese);
}

void TestDisplayLanguage::english_windows_and_messages() {
  start_flow(LanguageChoice::english);
  QCOMPARE(flow_->ui_language(), UiLanguage::english);
  ConditionsWindow* conditions = open_conditions();
  RunSettings current;
  current.language = LanguageChoice::english;
  SettingsDialog dialog(current, work_.path(), {});
  const QList<QWidget*> windows = all_windows() << &dialog;
  for (QWidget* window : windows) EXPECT_NONE(japanese_but_language_names(shown_texts(window)));
  QCOMPARE(conditions->ui()->Label2->text(), QString::fromUtf8("Voltage (≤300)"));

  // Every message of the conditions window in English.
  Ui::ConditionsWindow& ui = *conditions->ui();
  const struct {
    QLineEdit* field;
    QString text;
    QString expected;
  } refusals[] = {{ui.Text1, "350", "The tube voltage is above its maximum of 300 kV"},
                  {ui.Text6, "61", "The field is wider than the phantom"},
                  {ui.Text8, QString(40, 'n'), "The results file name is too long"},
                  {ui.Text2, "4e38", "The target angle is too large"},
                  {ui.Text7, "1e38", "Too many incident photons"},
                  {ui.Text8, "", "Some fields are empty"}};
  for (const auto& refusal : refusals) {
    const QString kept = refusal.field->text();
    refusal.field->setText(refusal.text);
    ui.Text8->setText(refusal.field == ui.Text8 ? refusal.text : QString("run1"));
    const QList<SeenMessage> seen = confirm(conditions);
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen[0].text.contains(refusal.expected), qPrintable(seen[0].text));
    EXPECT_NONE(japanese_texts({seen[0].text}));
    refusal.field->setText(kept);
  }

  // The overwrite question, then the engine with an English console and its waits for Enter.
  ui.Text8->setText("run1");
  QVERIFY(confirm(conditions).isEmpty());
  QFile existing(work_.filePath("run1.csv"));
  QVERIFY(existing.open(QIODevice::WriteOnly));
  existing.close();
  const QList<SeenMessage> asked =
      run_dismissing_messages([&] { QTest::mouseClick(ui.Command2, Qt::LeftButton); }, QMessageBox::Yes);
  QCOMPARE(asked.size(), 1);
  QCOMPARE(asked[0].text, QString("The results file run1.csv exists already.\nOverwrite it?"));
  QCOMPARE(launched_.size(), 1);
  const QStringList arguments = launched_[0].arguments;
  QCOMPARE(arguments.mid(arguments.indexOf("-e") + 2), (QStringList{"--language", "en"}));
  QVERIFY(!arguments.contains("-hold"));
  QFile::remove(work_.filePath("run1.csv"));

  // An engine without the option starts as it always did.
  flow_.reset();
  start_flow(LanguageChoice::english, "--threads N");
  QCOMPARE(start_engine(open_conditions()), QStringList());
}

void TestDisplayLanguage::language_changes_on_the_windows_shown() {
  start_flow(LanguageChoice::japanese);
  ConditionsWindow* conditions = open_conditions();
  conditions->ui()->Text1->setText("80");
  conditions->ui()->Text8->setText("typed");
  const QList<QWidget*> windows = all_windows();
  QList<QStringList> japanese;
  QList<QList<QRect>> designed;
  for (QWidget* window : windows) {
    japanese << shown_texts(window);
    designed << geometries(window);
  }
  QVERIFY(!japanese_texts(japanese[0]).isEmpty() && !japanese_texts(japanese[1]).isEmpty());

  // English from the settings, on the windows as they are: what was typed stays.
  RunSettings chosen = flow_->run_settings();
  chosen.language = LanguageChoice::english;
  QVERIFY(flow_->apply_run_settings(chosen, conditions));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  QCOMPARE(flow_->ui_language(), UiLanguage::english);
  for (QWidget* window : windows) EXPECT_NONE(japanese_but_language_names(shown_texts(window)));
  QCOMPARE(conditions->actions()[0]->text(), QString("Setup..."));
  QCOMPARE(conditions->ui()->Text1->text(), QString("80"));
  QCOMPARE(conditions->ui()->Text8->text(), QString("typed"));
  QCOMPARE(load_run_settings(*settings_).language, LanguageChoice::english);

  // And back: every text and every place as it was, the viewer's included.
  chosen.language = LanguageChoice::japanese;
  QVERIFY(flow_->apply_run_settings(chosen, conditions));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  for (qsizetype i = 0; i < windows.size(); ++i) {
    QCOMPARE(shown_texts(windows[i]), japanese[i]);
    QCOMPARE(geometries(windows[i]), designed[i]);
  }

  // The engine then keeps its Japanese console: no option passed.
  QCOMPARE(start_engine(conditions), QStringList());
}

void TestDisplayLanguage::nothing_is_clipped_data() {
  QTest::addColumn<int>("choice");
  QTest::newRow("Japanese") << int(LanguageChoice::japanese);
  QTest::newRow("English") << int(LanguageChoice::english);
}

void TestDisplayLanguage::nothing_is_clipped() {
  QFETCH(int, choice);
  start_flow(LanguageChoice(choice));
  open_conditions();
  RunSettings current;
  current.use_spectrum_file = true;
  current.spectrum_file = "/home/user/spectra/measured_100kV.txt";
  SettingsDialog dialog(current, work_.path(), {});
  dialog.show();
  const QList<QWidget*> windows = all_windows() << &dialog;
  QStringList clipped;
  for (QWidget* window : windows) {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    clipped << clipped_texts(window);
    window->hide();
  }
  EXPECT_NONE(clipped);
}

QTEST_MAIN(TestDisplayLanguage)
#include "test_display_language.moc"

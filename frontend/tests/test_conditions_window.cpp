// The conditions window driven through its real widgets, in a scratch working folder.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "conditions_file.h"
#include "conditions_window.h"
#include "engine_launcher.h"
#include "message_box_catcher.h"
#include "results_name.h"
#include "ui_conditions_window.h"

namespace {

// Expected message texts. The long-name and companion-name texts are compared only as prefixes,
// because the box adds the byte count or the clashing file name after them.
const QString kTubeMessage = QString::fromUtf8(" 管電圧が最大値を超えています ");
const QString kFieldMessage = QString::fromUtf8(" 照射野がファントムサイズを超えています ");
const QString kEmptyMessage = QString::fromUtf8("入力されていない項目があります");
const QString kLongNameMessage = QString::fromUtf8("結果保存ファイル名が長すぎます");
const QString kCompanionNameMessage = QString::fromUtf8("結果保存ファイル名 ");

// Returns an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to the comparisons.
QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a shell script that exits at once and makes it executable for its owner, so a PATH search
// and the launcher's folder lookup find it as a program.
void make_executable(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\nexit 0\n");
  file.close();
  QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Clicks a radio button on its indicator, near the left edge.
void click_option(QRadioButton* option) {
  // Clicking at x = 6 hits the indicator whatever the label's width; a click in the middle could
  // fall outside the button's active area.
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

}  // namespace

// Drives ConditionsWindow through mouse and key events in a temporary working folder. Processes
// are never really started: the launcher's starter records each command instead.
class TestConditionsWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void load_actions_set_defaults();
  void confirm_writes_defaults();
  void confirm_cases_data();
  void confirm_cases();
  void enter_walks_to_confirm();
  void option_clicks_set_codes();
  void one_confirm_allows_one_start();
  void engine_start_failures_data();
  void engine_start_failures();
  void engine_found_on_path();
  void terminal_follows_the_locale_charset();
  void write_failure_changes_nothing();
  void name_bytes_at_the_boundary_data();
  void name_bytes_at_the_boundary();
  void japanese_name_at_the_boundary();
  void overwrite_question_data();
  void overwrite_question();
  void run_options_reach_the_engine();

 private:
  // Clicks the confirm button while run_dismissing_messages records and closes any message box it
  // opens; an empty list means no box appeared.
  QList<SeenMessage> confirm() {
    return run_dismissing_messages([this] { QTest::mouseClick(window_->ui()->Command1, Qt::LeftButton); });
  }
  // Same as confirm(), for the start button.
  QList<SeenMessage> start() {
    return run_dismissing_messages([this] { QTest::mouseClick(window_->ui()->Command2, Qt::LeftButton); });
  }
  // Relative to work_, which initTestCase makes the current folder, so the file the window writes
  // in the current folder is the one read here.
  QString b2f_path() const { return work_.filePath("B2F.dat"); }

  QTemporaryDir work_;
  QTemporaryDir tools_;  // a stand-in xterm on PATH and a stand-in engine beside it
  QTemporaryDir empty_;
  QString old_cwd_;
  QByteArray old_path_;
  // The window writes the selected codes into this object, which is why the option tests read
  // codes_ directly.
  SelectionCodes codes_;
  // Changes made here after the window is built, such as engine_name in engine_start_failures,
  // still reach the window's start step.
  EngineLauncher launcher_;
  RunSettings run_settings_;
  std::unique_ptr<ConditionsWindow> window_;
  // Each command handed to the starter, in order; the size shows whether a start was attempted.
  QList<LaunchCommand> launched_;
  // What the starter returns; false makes a start fail after the program and engine were found.
  bool starter_result_ = true;
};

// The current folder and PATH are saved so cleanupTestCase can restore them. Both scripts are made
// once and kept for every test.
void TestConditionsWindow::initTestCase() {
  old_cwd_ = QDir::currentPath();
  old_path_ = qgetenv("PATH");
  QVERIFY(QDir::setCurrent(work_.path()));
  make_executable(tools_.filePath("xterm"));
  make_executable(tools_.filePath("Drevik"));
}

// Every test begins with no B2F.dat, a fresh PATH and launcher hooks, default run settings and a
// new window.
void TestConditionsWindow::init() {
  QFile::remove(b2f_path());
  // tools_ comes first so the terminal is found there; /usr/bin and /bin stay so the scripts'
  // /bin/sh is still reachable.
  qputenv("PATH", tools_.path().toLocal8Bit() + ":/usr/bin:/bin");
  EngineLauncher& launcher = launcher_;
  launcher.engine_folder = tools_.path();
  launcher.engine_name = "Drevik";
  launcher.terminal_name = "xterm";
  launched_.clear();
  starter_result_ = true;
  // Canned help text that lists all four run options, so every option counts as supported unless a
  // test replaces this reader.
  launcher.help_reader = [](const QString&) {
    return QString("--seed N\n--threads N|auto\n--estimator counting|expected\n--spectrum FILE");
  };
  launcher.starter = [this](const LaunchCommand& command) {
    launched_.append(command);
    return starter_result_;
  };
  // Codes are set to 7 before the window is built, so load_actions_set_defaults can show that
  // loading resets them to 2, 1 and 1.
  codes_ = SelectionCodes{7, 7, 7};
  run_settings_ = RunSettings();
  window_ = std::make_unique<ConditionsWindow>(codes_, launcher_, run_settings_);
  window_->show();
  // Clicks and focus checks need a window that is mapped on screen.
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// The window is destroyed before the next init, while codes_, launcher_ and run_settings_ still
// exist.
void TestConditionsWindow::cleanup() { window_.reset(); }

// Restores the starting folder and PATH. work_ is removed only after this, when the test object is
// destroyed.
void TestConditionsWindow::cleanupTestCase() {
  QDir::setCurrent(old_cwd_);
  qputenv("PATH", old_path_);
}

void TestConditionsWindow::load_actions_set_defaults() {
  const Ui::ConditionsWindow* ui = window_->ui();
  const QStringList texts{ui->Text1->text(), ui->Text2->text(), ui->Text3->text(), ui->Text4->text(),
                          ui->Text5->text(), ui->Text6->text(), ui->Text7->text(), ui->Text8->text()};
  QCOMPARE(texts, (QStringList{"150", "12", "2.5", "2", "0.2", "10", "1000000", ""}));
  QVERIFY(ui->Option2->isChecked() && !ui->Option1->isChecked());
  QVERIFY(ui->Option3->isChecked() && ui->Option7->isChecked());
  QCOMPARE(codes_.formula_code, 2);
  QCOMPARE(codes_.rectification_code, 1);
  QCOMPARE(codes_.phantom_code, 1);
  // Start is disabled until a confirm succeeds.
  QVERIFY(!ui->Command2->isEnabled());
  QCOMPARE(ui->Command3->toolTip(), QString(" bye "));
}

// The name "run1" gains ".csv" on the last line, and after a successful confirm focus moves to the
// now-enabled start button.
void TestConditionsWindow::confirm_writes_defaults() {
  window_->ui()->Text8->setText("run1");
  QVERIFY(confirm().isEmpty());
  QCOMPARE(read_file(b2f_path()),
           QByteArray("0150.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n0001000000.\r\n02\r\n01\r\n01\r\n"
                      "run1.csv\r\n"));
  QVERIFY(window_->ui()->Command2->isEnabled());
  QVERIFY(window_->ui()->Command2->hasFocus());
}

// line is a 0-based index into B2F.dat, where 0 is the voltage, 5 the field diameter and 10 the
// name. The limits shown are 300 kV for the voltage and 60 cm for the field, and text that does
// not read as a number is written as zero rather than refused.
void TestConditionsWindow::confirm_cases_data() {
  QTest::addColumn<QString>("field");  // the field to change
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("text6");  // the field diameter alongside
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("line");  // the line of B2F.dat to look at when it passes
  QTest::addColumn<QByteArray>("written");
  QTest::newRow("300 kV passes") << "Text1"
                                 << "300"
                                 << "10"
                                 << "" << 0 << QByteArray("0300.0");
  QTest::newRow("300.5 kV refused") << "Text1"
                                    << "300.5"
                                    << "10" << kTubeMessage << 0 << QByteArray();
  QTest::newRow("abc kV writes zero") << "Text1"
                                      << "abc"
                                      << "10"
                                      << "" << 0 << QByteArray("0000.0");
  QTest::newRow("60 cm passes") << "Text6"
                                << "60"
                                << "60"
                                << "" << 5 << QByteArray("0060.0");
  QTest::newRow("60.1 cm refused") << "Text6"
                                   << "60.1"
                                   << "60.1" << kFieldMessage << 0 << QByteArray();
  // Both the voltage and the field are out of range, but only the voltage message appears, so the
  // checks stop at the first failure.
  QTest::newRow("400 kV and 80 cm: voltage only") << "Text1"
                                                  << "400"
                                                  << "80" << kTubeMessage << 0 << QByteArray();
  QTest::newRow("fluence 1e38 refused") << "Text7"
                                        << "1e38"
                                        << "10" << QString::fromUtf8(" 入射光子数が多すぎます ") << 0 << QByteArray();
  QTest::newRow("empty name") << "Text8"
                              << ""
                              << "10" << kEmptyMessage << 0 << QByteArray();
  QTest::newRow("empty filter") << "Text4"
                                << ""
                                << "10" << kEmptyMessage << 0 << QByteArray();
  // A name of blanks is not empty and is written as it is, blanks included.
  QTest::newRow("blank name is not empty") << "Text8"
                                           << "  "
                                           << "10"
                                           << "" << 10 << QByteArray("  .csv");
  QTest::newRow("negative filter") << "Text3"
                                   << "-2.5"
                                   << "10"
                                   << "" << 2 << QByteArray("-02.500");
  // The written name has the CR LF removed, so the file keeps one line per item.
  QTest::newRow("pasted line break dropped") << "Text8"
                                             << "ab\r\ncd"
                                             << "10"
                                             << "" << 10 << QByteArray("abcd.csv");
  // With ".csv" the name must fit the engine's 30-byte field.
  QTest::newRow("name of 30 bytes with .csv") << "Text8" << QString(26, 'n') << "10"
                                              << "" << 10 << QByteArray(26, 'n') + ".csv";
  QTest::newRow("name of 31 bytes with .csv refused")
      << "Text8" << QString(27, 'n') << "10" << kLongNameMessage << 0 << QByteArray();
  // The Japanese part alone has 18 characters, at least 36 bytes even at two bytes each, so the
  // name is too long in either charset.
  QTest::newRow("long Japanese name refused")
      << "Text8" << QString::fromUtf8("ファントム内散乱線スペクトル計算結果_run_0001") << "10" << kLongNameMessage << 0
      << QByteArray();
  // A name ending like a companion file would be taken for another run's companion.
  QTest::newRow("name ending _sigma refused") << "Text8"
                                              << "run1_sigma"
                                              << "10" << kCompanionNameMessage << 0 << QByteArray();
  QTest::newRow("name ending _SUMMARY refused") << "Text8"
                                                << "run1_SUMMARY"
                                                << "10" << kCompanionNameMessage << 0 << QByteArray();
  QTest::newRow("sigma inside a name passes") << "Text8"
                                              << "sigma_run"
                                              << "10"
                                              << "" << 10 << QByteArray("sigma_run.csv");
}

// A first confirm leaves an earlier file to compare against. A refused confirm must leave that
// file unchanged, leave the field's text alone, and keep the start button enabled from the earlier
// confirm.
void TestConditionsWindow::confirm_cases() {
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QString, text6);
  QFETCH(QString, message);
  QFETCH(int, line);
  QFETCH(QByteArray, written);

  // A first confirm leaves an earlier file and an enabled start button.
  window_->ui()->Text8->setText("earlier");
  QVERIFY(confirm().isEmpty());
  const QByteArray earlier = read_file(b2f_path());
  QVERIFY(!earlier.isEmpty());

  // Text6 is set first so that, when Text6 is the field under test, the row's own text is the one
  // that stays.
  window_->findChild<QLineEdit*>("Text6")->setText(text6);
  if (field != "Text8") window_->ui()->Text8->setText("case");
  window_->findChild<QLineEdit*>(field)->setText(text);
  const QList<SeenMessage> seen = confirm();

  QVERIFY(window_->ui()->Command2->isEnabled());
  if (message.isEmpty()) {
    QVERIFY(seen.isEmpty());
    const QList<QByteArray> lines = read_file(b2f_path()).split('\n');
    // Eleven lines ending in CR LF give 12 pieces when split on '\n', the last one empty.
    QCOMPARE(lines.size(), 12);
    // Splitting on '\n' leaves each line's '\r', hence the appended '\r'.
    QCOMPARE(lines[line], written + '\r');
  } else {
    QCOMPARE(seen.size(), 1);
    if (message == kLongNameMessage) {
      // The long-name message must give the 30-byte limit.
      QVERIFY2(seen[0].text.startsWith(message) && seen[0].text.contains("30"), qPrintable(seen[0].text));
    } else if (message == kCompanionNameMessage) {
      // The companion message must quote the whole name with ".csv" and mention a "_sigma.csv"
      // name.
      QVERIFY2(seen[0].text.startsWith(message + text + ".csv ") && seen[0].text.contains("_sigma.csv"),
               qPrintable(seen[0].text));
    } else {
      QCOMPARE(seen[0].text, message);
    }
    // Every refusal is a modal warning with the same title and a single OK button.
    QCOMPARE(seen[0].title, QString("Velmora"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(seen[0].button_count, 1);
    QVERIFY(seen[0].ok_button && seen[0].modal);
    QCOMPARE(read_file(b2f_path()), earlier);
    QCOMPARE(window_->findChild<QLineEdit*>(field)->text(), text);
  }
}

void TestConditionsWindow::enter_walks_to_confirm() {
  // Key events reach the focused widget only while the window is active.
  QApplication::setActiveWindow(window_.get());
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  const Ui::ConditionsWindow* ui = window_->ui();
  const QList<QWidget*> order{ui->Text1, ui->Text2, ui->Text3, ui->Text4,   ui->Text5,
                              ui->Text6, ui->Text7, ui->Text8, ui->Command1};
  ui->Text1->setFocus();
  for (qsizetype i = 0; i + 1 < order.size(); ++i) {
    QVERIFY(order[i]->hasFocus());
    // The keypad's Enter counts as well.
    QTest::keyClick(QApplication::focusWidget(), i == 3 ? Qt::Key_Enter : Qt::Key_Return);
    QVERIFY2(order[i + 1]->hasFocus(), qPrintable(order[i + 1]->objectName()));
  }
  // Other keys stay with the field.
  ui->Text2->setFocus();
  // Typing goes into the field: "5" after the default "12" gives "125", and focus does not move.
  QTest::keyClicks(ui->Text2, "5");
  QCOMPARE(ui->Text2->text(), QString("125"));
  QVERIFY(ui->Text2->hasFocus());
  // Enter on the focused confirm button confirms.
  ui->Text8->setText("run1");
  ui->Command1->setFocus();
  // init removed B2F.dat, so its presence shows that Return on the focused confirm button
  // confirmed.
  QTest::keyClick(ui->Command1, Qt::Key_Return);
  QVERIFY(QFile::exists(b2f_path()));
}

// Option1 and Option2 set the formula code to 1 or 2; Option7, Option6 and Option5 set the
// rectification code to 1, 2 or 3; Option3 and Option4 set the phantom code to 1 or 2. The three
// groups are independent, so a click in one leaves the others checked.
void TestConditionsWindow::option_clicks_set_codes() {
  const Ui::ConditionsWindow* ui = window_->ui();
  click_option(ui->Option1);
  QCOMPARE(codes_.formula_code, 1);
  click_option(ui->Option2);
  QCOMPARE(codes_.formula_code, 2);
  click_option(ui->Option1);
  click_option(ui->Option5);
  QCOMPARE(codes_.rectification_code, 3);
  click_option(ui->Option6);
  QCOMPARE(codes_.rectification_code, 2);
  click_option(ui->Option4);
  QCOMPARE(codes_.phantom_code, 2);
  QVERIFY(ui->Option1->isChecked() && ui->Option6->isChecked() && ui->Option4->isChecked());
  ui->Text8->setText("codes");
  QVERIFY(confirm().isEmpty());
  // The codes chosen by clicks are written as 01, 02 and 02, just before the name line.
  QVERIFY(read_file(b2f_path()).endsWith("\r\n01\r\n02\r\n02\r\ncodes.csv\r\n"));
  // Space on a focused option is a click too.
  ui->Option7->setFocus();
  QTest::keyClick(ui->Option7, Qt::Key_Space);
  QCOMPARE(codes_.rectification_code, 1);
  click_option(ui->Option3);
  QCOMPARE(codes_.phantom_code, 1);
}

// A confirm allows exactly one start. The terminal's full path comes from the PATH search, and the
// engine's full path comes from the launcher's engine folder.
void TestConditionsWindow::one_confirm_allows_one_start() {
  QPushButton* go = window_->ui()->Command2;
  window_->ui()->Text8->setText("run1");
  QVERIFY(confirm().isEmpty());
  QVERIFY(go->isEnabled());
  QVERIFY(start().isEmpty());
  QCOMPARE(launched_.size(), 1);
  QCOMPARE(launched_[0].program, QDir(tools_.path()).filePath("xterm"));
  // With no run options there is no -hold, and the engine path is the last argument.
  QCOMPARE(launched_[0].arguments,
           (QStringList{"-maximized", "+lc", "-u8", "-fa", "DejaVu Sans Mono", "-fd", "IPAGothic", "-fs", "12", "-e",
                        QDir(tools_.path()).filePath("Drevik")}));
  QCOMPARE(launched_[0].working_directory, QDir::currentPath());
  // Start disables itself; editing a field does not enable it again, but the next successful
  // confirm does.
  QVERIFY(!go->isEnabled());
  // Changing a field does not allow another start; the next confirm does.
  window_->ui()->Text1->setText("120");
  QVERIFY(!go->isEnabled());
  QVERIFY(confirm().isEmpty());
  QVERIFY(go->isEnabled());
}

// starts is the starter's return value. named is the text the warning must contain: the missing
// engine, the missing terminal, or the engine when the start fails.
void TestConditionsWindow::engine_start_failures_data() {
  QTest::addColumn<QString>("engine_name");
  QTest::addColumn<QString>("terminal_name");
  QTest::addColumn<bool>("starts");
  QTest::addColumn<QString>("named");
  QTest::newRow("engine missing") << "NoSuchEngine"
                                  << "xterm" << true << "NoSuchEngine";
  QTest::newRow("terminal missing") << "Drevik"
                                    << "no-such-terminal" << true << "no-such-terminal";
  QTest::newRow("start fails") << "Drevik"
                               << "xterm" << false << "Drevik";
}

void TestConditionsWindow::engine_start_failures() {
  QFETCH(QString, engine_name);
  QFETCH(QString, terminal_name);
  QFETCH(bool, starts);
  QFETCH(QString, named);
  launcher_.engine_name = engine_name;
  launcher_.terminal_name = terminal_name;
  starter_result_ = starts;
  window_->ui()->Text8->setText("run1");
  QVERIFY(confirm().isEmpty());
  const QList<SeenMessage> seen = start();
  QCOMPARE(seen.size(), 1);
  QVERIFY2(seen[0].text.contains(named), qPrintable(seen[0].text));
  QCOMPARE(seen[0].icon, QMessageBox::Warning);
  QVERIFY(window_->ui()->Command2->isEnabled());
  // When the engine or terminal is missing, the starter is never called; only the failed-start row
  // records a command.
  QCOMPARE(launched_.size(), starts ? 0 : 1);
}

// The engine folder is empty, so the engine path comes from the PATH search through tools_.
void TestConditionsWindow::engine_found_on_path() {
  launcher_.engine_folder = empty_.path();
  window_->ui()->Text8->setText("run1");
  QVERIFY(confirm().isEmpty());
  QVERIFY(start().isEmpty());
  QCOMPARE(launched_.size(), 1);
  QCOMPARE(launched_[0].arguments.last(), QDir(tools_.path()).filePath("Drevik"));
}

void TestConditionsWindow::write_failure_changes_nothing() {
  // The working folder disappears under the program.
  auto gone = std::make_unique<QTemporaryDir>();
  QVERIFY(QDir::setCurrent(gone->path()));
  // Deleting the temporary folder while it is current leaves the process in a folder that no
  // longer exists, so the write of B2F.dat fails.
  gone.reset();
  window_->ui()->Text8->setText("run1");
  const QList<SeenMessage> seen = confirm();
  // The current folder is restored before any check, since a failing check returns at once and
  // would leave later tests in the deleted folder.
  QVERIFY(QDir::setCurrent(work_.path()));
  QCOMPARE(seen.size(), 1);
  QVERIFY2(seen[0].text.contains("B2F.dat"), qPrintable(seen[0].text));
  // A failed write does not enable start; the field's text and the window stay as they were.
  QVERIFY(!window_->ui()->Command2->isEnabled());
  QCOMPARE(window_->ui()->Text8->text(), QString("run1"));
  QVERIFY(window_->isVisible());
}

// UTF-8 adds "+lc -u8"; Shift-JIS adds "-lc" and no "-u8". The engine argument is passed on as
// given, without a folder lookup.
void TestConditionsWindow::terminal_follows_the_locale_charset() {
  const LaunchCommand utf8 = EngineLauncher::terminal_command("xterm", "Drevik", "/w", TextCharset::Utf8);
  QCOMPARE(utf8.arguments.mid(0, 3), (QStringList{"-maximized", "+lc", "-u8"}));
  const LaunchCommand sjis = EngineLauncher::terminal_command("xterm", "Drevik", "/w", TextCharset::ShiftJis);
  QCOMPARE(sjis.arguments.mid(0, 2), (QStringList{"-maximized", "-lc"}));
  QVERIFY(!sjis.arguments.contains("-u8"));
  QCOMPARE(sjis.arguments.last(), QString("Drevik"));
}

// Byte counts include ".csv". Eight kana and "ab" give 24 + 2 + 4 = 30 in UTF-8 but 16 + 2 + 4 =
// 22 in Shift-JIS. Thirteen kana give 39 + 4 = 43 against 26 + 4 = 30. With the emoji, UTF-8 gives
// 25 + 4 + 4 = 33, while Shift-JIS gives 25 + 1 + 4 = 30 because of the single '?'.
void TestConditionsWindow::name_bytes_at_the_boundary_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("utf8_bytes");
  QTest::addColumn<int>("shift_jis_bytes");
  const QString kana = QString::fromUtf8("ス");  // 3 bytes in UTF-8, 2 in Shift-JIS
  QTest::newRow("ASCII 26") << QString(26, 'a') << 30 << 30;
  QTest::newRow("ASCII 27") << QString(27, 'a') << 31 << 31;
  QTest::newRow("8 kana and 2 letters") << kana.repeated(8) + "ab" << 30 << 22;
  QTest::newRow("9 kana") << kana.repeated(9) << 31 << 22;
  QTest::newRow("13 kana") << kana.repeated(13) << 43 << 30;
  QTest::newRow("13 kana and 1 letter") << kana.repeated(13) + "a" << 44 << 31;
  // A character Shift-JIS lacks is written as one '?'.
  QTest::newRow("outside Shift-JIS") << QString(25, 'a') + QString::fromUtf8("😀") << 33 << 30;
}

// A name fits when its byte count, with ".csv", is at most 30 in the given charset.
void TestConditionsWindow::name_bytes_at_the_boundary() {
  QFETCH(QString, name);
  QFETCH(int, utf8_bytes);
  QFETCH(int, shift_jis_bytes);
  QCOMPARE(results_name_bytes(name, TextCharset::Utf8), utf8_bytes);
  QCOMPARE(results_name_bytes(name, TextCharset::ShiftJis), shift_jis_bytes);
  QCOMPARE(results_name_fits(name, TextCharset::Utf8), utf8_bytes <= 30);
  QCOMPARE(results_name_fits(name, TextCharset::ShiftJis), shift_jis_bytes <= 30);
}

// Through the window, in the character set the conditions file is written in.
void TestConditionsWindow::japanese_name_at_the_boundary() {
  const TextCharset charset = locale_text_charset();
  const QString kana = QString::fromUtf8("ス");
  const int kana_bytes = charset == TextCharset::Utf8 ? 3 : 2;
  const QString fits = kana.repeated(26 / kana_bytes) + QString(26 % kana_bytes, 'a');
  const QString too_long = fits + "a";
  QCOMPARE(encode_text(fits + ".csv", charset).size(), 30);

  window_->ui()->Text8->setText(fits);
  QVERIFY(confirm().isEmpty());
  QVERIFY(read_file(b2f_path()).endsWith("\r\n" + encode_text(fits + ".csv", charset) + "\r\n"));
  const QByteArray written = read_file(b2f_path());
  window_->ui()->Text8->setText(too_long);
  const QList<SeenMessage> seen = confirm();
  QCOMPARE(seen.size(), 1);
  QVERIFY2(seen[0].text.startsWith(kLongNameMessage) && seen[0].text.contains("31"), qPrintable(seen[0].text));
  QCOMPARE(seen[0].icon, QMessageBox::Warning);
  // The refused name leaves the file from the passing confirm in place.
  QCOMPARE(read_file(b2f_path()), written);
}

// answer is the button pressed in the overwrite question, if one appears; with no earlier results
// file the value is not used.
void TestConditionsWindow::overwrite_question_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("exists");
  QTest::addColumn<int>("answer");
  QTest::newRow("no earlier file: no question") << "run1" << false << int(QMessageBox::No);
  QTest::newRow("earlier file, No") << "run1" << true << int(QMessageBox::No);
  QTest::newRow("earlier file, Yes") << "run1" << true << int(QMessageBox::Yes);
  QTest::newRow("Japanese name, No") << QString::fromUtf8("結果１") << true << int(QMessageBox::No);
}

void TestConditionsWindow::overwrite_question() {
  QFETCH(QString, name);
  QFETCH(bool, exists);
  QFETCH(int, answer);
  const QString results = work_.filePath(name + ".csv");
  QFile::remove(results);
  // Opening for writing creates an empty results file, and the temporary QFile closes it at once.
  if (exists) QVERIFY(QFile(results).open(QIODevice::WriteOnly));
  window_->ui()->Text8->setText(name);
  QVERIFY(confirm().isEmpty());
  const QList<SeenMessage> seen = run_dismissing_messages(
      [this] { QTest::mouseClick(window_->ui()->Command2, Qt::LeftButton); }, QMessageBox::StandardButton(answer));
  // A start happens when there is no earlier file, or when the user answers Yes.
  const bool starts = !exists || answer == QMessageBox::Yes;
  QCOMPARE(seen.size(), exists ? 1 : 0);
  if (exists) {
    QCOMPARE(seen[0].icon, QMessageBox::Question);
    QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(seen[0].text.contains(name + ".csv"), qPrintable(seen[0].text));
  }
  QCOMPARE(launched_.size(), starts ? 1 : 0);
  // Start is disabled only after a launch, so answering No leaves it enabled.
  QCOMPARE(window_->ui()->Command2->isEnabled(), !starts);
  QCOMPARE(QFile::exists(results), exists);  // the front end itself never removes it
  // Removed here so the next row decides for itself whether the file exists.
  QFile::remove(results);
}

// The three flags in RunSettings add "--threads auto", "--estimator expected" and "--spectrum"
// with the path, in that order, after the engine path. Any option also adds "-hold" after "-u8".
// The path in the second row is not passed on because its spectrum flag is off.
void TestConditionsWindow::run_options_reach_the_engine() {
  const QString engine = QDir(tools_.path()).filePath("Drevik");
  for (const auto& [settings, options] :
       {std::pair{RunSettings{{}, true, false, false, {}}, QStringList{"--threads", "auto"}},
        std::pair{RunSettings{{}, false, true, false, "/data/a b.txt"}, QStringList{"--estimator", "expected"}},
        std::pair{RunSettings{{}, true, true, false, {}}, QStringList{"--threads", "auto", "--estimator", "expected"}},
        std::pair{RunSettings{{}, false, false, true, "/data/a b.txt"}, QStringList{"--spectrum", "/data/a b.txt"}}}) {
    run_settings_ = settings;
    launched_.clear();
    window_->ui()->Text8->setText("opts");
    QVERIFY(confirm().isEmpty());
    QVERIFY(start().isEmpty());
    QCOMPARE(launched_.size(), 1);
    // The engine ends without a prompt when given options: the terminal is held open.
    QCOMPARE(launched_[0].arguments, (QStringList{"-maximized", "+lc", "-u8", "-hold", "-fa", "DejaVu Sans Mono", "-fd",
                                                  "IPAGothic", "-fs", "12", "-e", engine} +
                                      options));
  }
  // An engine without the estimator option gets only what it has; one without any gets the
  // plain start.
  for (const auto& [help, options] : {std::pair{QString("--threads N|auto"), QStringList{"--threads", "auto"}},
                                      std::pair{QString("none"), QStringList{}}}) {
    // Only the help text differs from the main launcher, so the options actually passed depend on
    // what the engine's help lists.
    EngineLauncher other;
    other.engine_folder = tools_.path();
    other.starter = launcher_.starter;
    other.help_reader = [help_text = help](const QString&) { return help_text; };
    run_settings_ = RunSettings{{}, true, true, false, {}};
    ConditionsWindow window(codes_, other, run_settings_);
    window.ui()->Text8->setText("opts");
    launched_.clear();
    // The window is never shown, so it is driven with click() instead of mouse events.
    QVERIFY(run_dismissing_messages([&] {
              window.ui()->Command1->click();
              window.ui()->Command2->click();
            }).isEmpty());
    QCOMPARE(launched_.size(), 1);
    QCOMPARE(launched_[0].arguments.contains("-hold"), !options.isEmpty());
    // Everything after the engine path, which comes just after "-e", must equal the options the
    // engine supports.
    QCOMPARE(launched_[0].arguments.mid(launched_[0].arguments.indexOf("-e") + 2), options);
  }
  // An engine without the spectrum option is not started with another beam than the one chosen.
  EngineLauncher older;
  older.engine_folder = tools_.path();
  older.starter = launcher_.starter;
  older.help_reader = [](const QString&) { return QString("--threads N|auto"); };
  run_settings_ = RunSettings{{}, false, false, true, "/data/s.txt"};
  ConditionsWindow window(codes_, older, run_settings_);
  window.ui()->Text8->setText("opts");
  launched_.clear();
  const QList<SeenMessage> seen = run_dismissing_messages([&] {
    window.ui()->Command1->click();
    window.ui()->Command2->click();
  });
  QCOMPARE(seen.size(), 1);
  QVERIFY(seen[0].text.contains("スペクトル"));
  QVERIFY(launched_.isEmpty());
}

// The window tests need a full widget application.
QTEST_MAIN(TestConditionsWindow)
#include "test_conditions_window.moc"

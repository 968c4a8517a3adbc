#include "conditions_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QValidator>

#include "conditions_file.h"
#include "drevik_common.h"
#include "engine_launcher.h"
#include "number_text.h"
#include "results_name.h"
#include "ui_conditions_window.h"
#include "window_setup.h"
#include "run_conditions_facts.h"

namespace {

// The fields are single-line: a pasted line break is dropped, the text around it kept, so that
// the name can never split its line of B2F.dat.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& pos) const override {
    qsizetype removed_before_cursor = 0;
    for (qsizetype i = input.size() - 1; i >= 0; --i) {
      if (input[i] == u'\n' || input[i] == u'\r') {
        input.remove(i, 1);
        if (i < pos) ++removed_before_cursor;
      }
    }
    pos -= static_cast<int>(removed_before_cursor);
    return Acceptable;
  }
};

}  // namespace

ConditionsWindow::ConditionsWindow(SelectionCodes& codes, EngineLauncher& launcher, const RunSettings& run_settings,
                                   QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::ConditionsWindow>()),
      codes_(codes),
      launcher_(launcher),
      run_settings_(run_settings) {
  ensure_velmora_resources();
  ui_->setupUi(this);
  make_fixed_window(this, WindowBorder::FixedSingle);
  auto* single_line = new SingleLineValidator(this);
  const QList<QLineEdit*> fields{ui_->Text1, ui_->Text2, ui_->Text3, ui_->Text4,
                                 ui_->Text5, ui_->Text6, ui_->Text7, ui_->Text8};
  for (QLineEdit* field : fields) field->setValidator(single_line);

  // Enter walks the fields in order and ends on the confirm button.
  for (qsizetype i = 0; i < fields.size(); ++i) {
    QWidget* next = i + 1 < fields.size() ? static_cast<QWidget*>(fields[i + 1]) : ui_->Command1;
    connect(fields[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
  }
  connect(ui_->Option1, &QRadioButton::clicked, this, [this] { codes_.formula_code = 1; });
  connect(ui_->Option2, &QRadioButton::clicked, this, [this] { codes_.formula_code = 2; });
  connect(ui_->Option3, &QRadioButton::clicked, this, [this] { codes_.phantom_code = 1; });
  connect(ui_->Option4, &QRadioButton::clicked, this, [this] { codes_.phantom_code = 2; });
  connect(ui_->Option5, &QRadioButton::clicked, this, [this] { codes_.rectification_code = 3; });
  connect(ui_->Option6, &QRadioButton::clicked, this, [this] { codes_.rectification_code = 2; });
  connect(ui_->Option7, &QRadioButton::clicked, this, [this] { codes_.rectification_code = 1; });
  connect(ui_->Command1, &QPushButton::clicked, this, &ConditionsWindow::confirm);
  connect(ui_->Command2, &QPushButton::clicked, this, &ConditionsWindow::start_engine);
  connect(ui_->Command3, &QPushButton::clicked, this, &ConditionsWindow::quit);
  connect(ui_->Command4, &QPushButton::clicked, this, &ConditionsWindow::viewer_requested);

  // The run settings: a small button in the free top corner, and the window's context menu.
  connect(ui_->settings_button, &QToolButton::clicked, this, &ConditionsWindow::settings_requested);
  auto* settings_action = new QAction("設定...", this);
  connect(settings_action, &QAction::triggered, this, &ConditionsWindow::settings_requested);
  addAction(settings_action);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  load_actions();
}

ConditionsWindow::~ConditionsWindow() = default;

void ConditionsWindow::load_actions() {
  ui_->Text1->setText("150");
  ui_->Text2->setText("12");
  ui_->Text3->setText("2.5");
  ui_->Text4->setText("2");
  ui_->Text5->setText("0.2");
  ui_->Text6->setText("10");
  ui_->Text7->setText("1000000");
  ui_->Text8->clear();
  ui_->Option2->setChecked(true);
  codes_.formula_code = 2;
  ui_->Option3->setChecked(true);
  codes_.phantom_code = 1;
  ui_->Option7->setChecked(true);
  codes_.rectification_code = 1;
  ui_->Command2->setEnabled(false);
}

// Confirm: check the fields, then write B2F.dat; only a written file allows a start.
void ConditionsWindow::confirm() {
  for (const QLineEdit* field :
       {ui_->Text1, ui_->Text2, ui_->Text3, ui_->Text4, ui_->Text5, ui_->Text6, ui_->Text7, ui_->Text8}) {
    if (field->text().isEmpty()) {
      show_exclamation(this, "入力されていない項目があります");
      return;
    }
  }
  ConditionsRecord record;
  record.tube_voltage_kv = read_leading_number(ui_->Text1->text());
  if (record.tube_voltage_kv.value() > drevik::common::kMaxTubeVoltageKv) {
    show_exclamation(this, " 管電圧が最大値を超えています ");
    return;
  }
  record.target_angle_deg = read_leading_number(ui_->Text2->text());
  record.inherent_filtration_mm = read_leading_number(ui_->Text3->text());
  record.al_filter_mm = read_leading_number(ui_->Text4->text());
  record.cu_filter_mm = read_leading_number(ui_->Text5->text());
  record.field_diameter_cm = read_leading_number(ui_->Text6->text());
  if (record.field_diameter_cm.value() > drevik::common::kMaxFieldDiameterCm) {
    show_exclamation(this, " 照射野がファントムサイズを超えています ");
    return;
  }
  // The engine keeps a fixed number of bytes of the name: a longer name would lose its ".csv"
  // and the run would not show in the viewer.
  const TextCharset charset = locale_text_charset();
  if (!results_name_fits(ui_->Text8->text(), charset)) {
    show_exclamation(this, QString("結果保存ファイル名が長すぎます\n.csv を含めて %1 バイトまでです (いまは %2 バイト)")
                               .arg(drevik::common::kResultsNameBytes)
                               .arg(results_name_bytes(ui_->Text8->text(), charset)));
    return;
  }
  record.photons_per_cm2 = read_leading_number(ui_->Text7->text());
  record.results_file_name = ui_->Text8->text() + results_extension();
  record.formula_code = codes_.formula_code;
  record.rectification_code = codes_.rectification_code;
  record.phantom_code = codes_.phantom_code;
  if (const QString message = oversized_value_message(record); !message.isEmpty()) {
    show_exclamation(this, message);
    return;
  }

  QString error;
  if (!save_conditions_file(conditions_file_path(), conditions_file_bytes(record, charset), &error)) {
    show_exclamation(this, QString("%1 を書き込めませんでした\n%2").arg(kConditionsFileName, error));
    return;
  }
  confirmed_results_file_ = record.results_file_name;
  confirmed_results_name_ = encode_text(record.results_file_name, charset);
  QCoreApplication::processEvents();
  ui_->Command2->setEnabled(true);
  ui_->Command2->setFocus();
}

// Start: the engine runs on its own in a terminal; one confirm allows one start. A results file
// of the same name is overwritten only when the user says so.
void ConditionsWindow::start_engine() {
  const QString folder = QDir::currentPath();
  if (results_file_exists(folder, confirmed_results_name_)) {
    QMessageBox question(QMessageBox::Question, QString::fromLatin1(kProgramTitle),
                         QString("結果ファイル %1 はすでにあります。\n上書きしますか？").arg(confirmed_results_file_),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setTextFormat(Qt::PlainText);
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes) return;
  }
  // Options the engine does not have are left out: the run goes ahead without them.
  RunSettings options = run_settings_;
  if (options.all_cores && !launcher_.engine_offers("--threads")) options.all_cores = false;
  if (options.low_noise && !launcher_.engine_offers("--estimator")) options.low_noise = false;
  const QString failure = launcher_.start_engine(folder, engine_arguments(options));
  if (!failure.isEmpty()) {
    show_exclamation(this, failure);
    return;
  }
  ui_->Command2->setEnabled(false);
}

void ConditionsWindow::quit() {
  delete_conditions_file(conditions_file_path());
  emit quit_requested();
}

void ConditionsWindow::working_folder_changed(const QString& old_folder) {
  delete_conditions_file(QDir(old_folder).filePath(conditions_file_path()));
  ui_->Command2->setEnabled(false);
}

void ConditionsWindow::closeEvent(QCloseEvent* event) {
  delete_conditions_file(conditions_file_path());
  event->accept();
  emit closed();
}

#include "conditions_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QStyle>
#include <QValidator>
#include <array>

#include "companion_files.h"
#include "conditions_file.h"
#include "engine_launcher.h"
#include "io/run_conditions_file.h"
#include "number_text.h"
#include "results_name.h"
#include "run_conditions_facts.h"
#include "ui_conditions_window.h"
#include "window_setup.h"

namespace {

namespace common = drevik::common;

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

// An option button and the code it stands for.
struct CodeOption {
  QRadioButton* button;
  int* code;
  int value;
};

std::array<CodeOption, 7> code_options(Ui::ConditionsWindow& ui, SelectionCodes& codes) {
  using common::FormulaCode, common::PhantomCode, common::RectificationCode;
  return {{{ui.Option1, &codes.formula_code, int(FormulaCode::birch)},
           {ui.Option2, &codes.formula_code, int(FormulaCode::tucker)},
           {ui.Option3, &codes.phantom_code, int(PhantomCode::water)},
           {ui.Option4, &codes.phantom_code, int(PhantomCode::icru_soft_tissue)},
           {ui.Option5, &codes.rectification_code, int(RectificationCode::single_phase)},
           {ui.Option6, &codes.rectification_code, int(RectificationCode::three_phase_12_peak)},
           {ui.Option7, &codes.rectification_code, int(RectificationCode::constant_potential)}}};
}

// The width an option button needs to show its text whole: its indicator, the space after it
// and the text.
int width_needed(const QRadioButton* option) {
  const QStyle* style = option->style();
  return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option) +
         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, option) +
         option->fontMetrics().horizontalAdvance(option->text());
}

// A default value as the user would type it: the shortest decimal that reads back to it.
QString typed_text(double value) { return QString::number(value, 'f', QLocale::FloatingPointShortest); }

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
  rectification_design_ = {ui_->Frame1->geometry(), ui_->Option7->geometry(), ui_->Option6->geometry(),
                           ui_->Option5->geometry()};
  fit_rectification_options();
  auto* single_line = new SingleLineValidator(this);
  const QList<QLineEdit*> fields{ui_->Text1, ui_->Text2, ui_->Text3, ui_->Text4,
                                 ui_->Text5, ui_->Text6, ui_->Text7, ui_->Text8};
  for (QLineEdit* field : fields) field->setValidator(single_line);

  // Enter walks the fields in order and ends on the confirm button.
  for (qsizetype i = 0; i < fields.size(); ++i) {
    QWidget* next = i + 1 < fields.size() ? static_cast<QWidget*>(fields[i + 1]) : ui_->Command1;
    connect(fields[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
  }
  for (const CodeOption& option : code_options(*ui_, codes_)) {
    connect(option.button, &QRadioButton::clicked, this, [option] { *option.code = option.value; });
  }
  connect(ui_->Command1, &QPushButton::clicked, this, &ConditionsWindow::confirm);
  connect(ui_->Command2, &QPushButton::clicked, this, &ConditionsWindow::start_engine);
  connect(ui_->Command3, &QPushButton::clicked, this, &ConditionsWindow::quit);
  connect(ui_->Command4, &QPushButton::clicked, this, &ConditionsWindow::viewer_requested);

  settings_action_ = connect_settings_entry(this, ui_->settings_button, [this] { emit settings_requested(); });
  live_spectrum_action_ = new QAction(tr("ライブスペクトル..."), this);
  connect(live_spectrum_action_, &QAction::triggered, this, &ConditionsWindow::live_spectrum_requested);
  addAction(live_spectrum_action_);
  // The beam's fields and options: every change may redraw the live spectrum.
  for (QLineEdit* field : {ui_->Text1, ui_->Text2, ui_->Text3, ui_->Text4, ui_->Text5, ui_->Text6}) {
    connect(field, &QLineEdit::textChanged, this, &ConditionsWindow::beam_edited);
  }
  for (const CodeOption& option : code_options(*ui_, codes_)) {
    connect(option.button, &QRadioButton::clicked, this, &ConditionsWindow::beam_edited);
  }

  show_default_conditions();
}

ConditionsWindow::~ConditionsWindow() = default;

drevik::RunConditions ConditionsWindow::live_beam() const {
  drevik::RunConditions beam =
      drevik::default_run_conditions(static_cast<float>(common::kDefaultConditions.photons_per_cm2), "live.csv");
  auto value = [](const QLineEdit* field) { return static_cast<float>(read_leading_number(field->text()).value()); };
  beam.tube_voltage_kv = value(ui_->Text1);
  beam.target_angle_deg = value(ui_->Text2);
  beam.inherent_filtration_mm = value(ui_->Text3);
  beam.al_filter_mm = value(ui_->Text4);
  beam.cu_filter_mm = value(ui_->Text5);
  beam.field_diameter_cm = value(ui_->Text6);
  beam.formula_code = codes_.formula_code;
  beam.rectification_code = codes_.rectification_code;
  beam.phantom_code = codes_.phantom_code;
  return beam;
}

// The default conditions in the fields and option buttons.
void ConditionsWindow::show_default_conditions() {
  const common::DefaultConditions& defaults = common::kDefaultConditions;
  ui_->Text1->setText(typed_text(defaults.tube_voltage_kv));
  ui_->Text2->setText(typed_text(defaults.target_angle_deg));
  ui_->Text3->setText(typed_text(defaults.inherent_filtration_mm));
  ui_->Text4->setText(typed_text(defaults.al_filter_mm));
  ui_->Text5->setText(typed_text(defaults.cu_filter_mm));
  ui_->Text6->setText(typed_text(defaults.field_diameter_cm));
  ui_->Text7->setText(typed_text(defaults.photons_per_cm2));
  ui_->Text8->clear();
  codes_.formula_code = defaults.formula_code;
  codes_.phantom_code = defaults.phantom_code;
  codes_.rectification_code = defaults.rectification_code;
  for (const CodeOption& option : code_options(*ui_, codes_)) {
    if (*option.code == option.value) option.button->setChecked(true);
  }
  ui_->Command2->setEnabled(false);
}

// The rectification options stand side by side as designed. Where their texts need more room
// (English), each option takes the width its text needs and the group widens to hold them, up to
// the picture beside it; the rest of the window keeps its design.
void ConditionsWindow::fit_rectification_options() {
  const std::array<QRadioButton*, 3> options{ui_->Option7, ui_->Option6, ui_->Option5};
  bool fits = true;
  for (std::size_t i = 0; i < options.size(); ++i) {
    fits = fits && width_needed(options[i]) <= rectification_design_[i + 1].width();
  }
  if (fits) {
    ui_->Frame1->setGeometry(rectification_design_[0]);
    for (std::size_t i = 0; i < options.size(); ++i) options[i]->setGeometry(rectification_design_[i + 1]);
    return;
  }
  const int gap = rectification_design_[2].left() - rectification_design_[1].right() - 1;
  int x = rectification_design_[1].left();
  for (std::size_t i = 0; i < options.size(); ++i) {
    const QRect design = rectification_design_[i + 1];
    options[i]->setGeometry(x, design.top(), std::max(design.width(), width_needed(options[i])), design.height());
    x += options[i]->width() + gap;
  }
  const QRect frame = rectification_design_[0];
  const int room = ui_->Picture1->geometry().left() - gap - frame.left();
  ui_->Frame1->setGeometry(frame.left(), frame.top(), std::min(room, std::max(frame.width(), x)), frame.height());
}

// Confirm: check the fields, then write B2F.dat; only a written file allows a start.
void ConditionsWindow::confirm() {
  for (const QLineEdit* field :
       {ui_->Text1, ui_->Text2, ui_->Text3, ui_->Text4, ui_->Text5, ui_->Text6, ui_->Text7, ui_->Text8}) {
    if (field->text().isEmpty()) {
      show_exclamation(this, tr("入力されていない項目があります"));
      return;
    }
  }
  ConditionsRecord record;
  record.tube_voltage_kv = read_leading_number(ui_->Text1->text());
  if (record.tube_voltage_kv.value() > common::kMaxTubeVoltageKv) {
    show_exclamation(this, tr(" 管電圧が最大値を超えています "));
    return;
  }
  record.target_angle_deg = read_leading_number(ui_->Text2->text());
  record.inherent_filtration_mm = read_leading_number(ui_->Text3->text());
  record.al_filter_mm = read_leading_number(ui_->Text4->text());
  record.cu_filter_mm = read_leading_number(ui_->Text5->text());
  record.field_diameter_cm = read_leading_number(ui_->Text6->text());
  if (record.field_diameter_cm.value() > common::kMaxFieldDiameterCm) {
    show_exclamation(this, tr(" 照射野がファントムサイズを超えています "));
    return;
  }
  // The engine keeps a fixed number of bytes of the name: a longer name would lose its ".csv"
  // and the run would not show in the viewer.
  const TextCharset charset = locale_text_charset();
  if (!results_name_fits(ui_->Text8->text(), charset)) {
    show_exclamation(this, tr("結果保存ファイル名が長すぎます\n.csv を含めて %1 バイトまでです (いまは %2 バイト)")
                               .arg(common::kResultsNameBytes)
                               .arg(results_name_bytes(ui_->Text8->text(), charset)));
    return;
  }
  // A name ending like a companion file would be taken for one: the viewer would hide the
  // results, and the run would write over the companion of another results file.
  if (const QString name = ui_->Text8->text() + results_extension(); velmora::is_companion_file_name(name)) {
    show_exclamation(this, QString("結果保存ファイル名 %1 は、結果ファイルに添えて書かれるファイル (_sigma.csv など) "
                                   "と同じ終わり方です\n別の名前にしてください")
                               .arg(name));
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
    show_exclamation(this, tr("%1 を書き込めませんでした\n%2").arg(conditions_file_path(), error));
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
                         tr("結果ファイル %1 はすでにあります。\n上書きしますか？").arg(confirmed_results_file_),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setTextFormat(Qt::PlainText);
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes) return;
  }
  // Options the engine does not have are left out: the run goes ahead without them.
  RunSettings options = run_settings_;
  if (options.all_cores && !launcher_.engine_offers("--threads")) options.all_cores = false;
  if (options.low_noise && !launcher_.engine_offers("--estimator")) options.low_noise = false;
  // Without its spectrum file the run would quietly be another beam: refused instead.
  if (options.use_spectrum_file && !launcher_.engine_offers("--spectrum")) {
    show_exclamation(
        this, tr("このシミュレーションプログラムは入射スペクトルのファイルを読めません (設定を確かめてください)"));
    return;
  }
  // The console speaks the windows' language where the engine can.
  QStringList arguments = engine_arguments(options);
  if (launcher_.engine_offers("--language"))
    arguments += engine_language_arguments(resolved_language(options.language));
  const QString failure = launcher_.start_engine(folder, arguments);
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

void ConditionsWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    settings_action_->setText(settings_entry_text());
    live_spectrum_action_->setText(tr("ライブスペクトル..."));
    fit_rectification_options();
  }
  QWidget::changeEvent(event);
}

void ConditionsWindow::closeEvent(QCloseEvent* event) {
  delete_conditions_file(conditions_file_path());
  event->accept();
  emit closed();
}

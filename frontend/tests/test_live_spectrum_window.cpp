// The live spectrum: opened from the conditions window, folded from the cache's library for the
// field and phantom typed, redrawn as the beam's fields and options change.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app_flow.h"
#include "intro_window.h"
#include "io/library_file.h"
#include "io/run_conditions_file.h"
#include "run/library_run.h"
#include "run/prepare_run.h"
#include "ui_conditions_window.h"
#include "ui_intro_window.h"
#include "ui_live_spectrum_window.h"

namespace {

constexpr int kTenCm = 4;  // depth index of the 10 cm counter
constexpr double kLibraryHistories = 10000;

// A made-up library in the cache for water and the 10 cm field: every history of every source
// bin scores 0.6 primaries and 0.3 scattered photons in its own bin at 10 cm (variance 0.25 of
// the total), so a beam's 10 cm total is 0.9 times its histories bin by bin, with sd 0.5 N / 100.
void write_cached_library() {
  drevik::LibraryRequest request;
  request.geometry = drevik::run_geometry(drevik::default_run_conditions());
  request.bin_count = 300;
  const auto checksums = drevik::data_file_checksums();
  drevik::ResponseLibrary library;
  library.geometry = request.geometry;
  library.resize(request.bin_count);
  const drevik::CellLayout layout = library.layout();
  library.provenance = {DREVIK_TEST_ENGINE_VERSION, checksums, request.seed, 0.0};
  for (int bin = 1; bin <= request.bin_count; ++bin) {
    library.histories[static_cast<std::size_t>(bin)] = static_cast<std::int64_t>(kLibraryHistories);
    const auto row = static_cast<std::size_t>((bin - 1) * layout.cell_count());
    auto cell = [&](int kind) { return row + static_cast<std::size_t>(layout.counter_cell(kTenCm, kind, bin)); };
    library.mean[cell(drevik::kPrimary)] = 0.6;
    library.mean[cell(drevik::kScatter)] = 0.3;
    library.mean[cell(drevik::kTotal)] = 0.9;
    library.variance[cell(drevik::kTotal)] = 0.25;
  }
  const std::filesystem::path file = drevik::library_cache_file(request, checksums);
  std::filesystem::create_directories(file.parent_path());
  drevik::write_library_file(file, library);
}

// The histories the engine's own run set-up starts per bin for the window's beam.
drevik::BinHistories engine_histories(double kv, int formula_code) {
  drevik::RunConditions conditions = drevik::default_run_conditions();
  conditions.tube_voltage_kv = static_cast<float>(kv);
  conditions.formula_code = formula_code;
  return drevik::prepare_run(conditions)->bin_histories;
}

}  // namespace

class TestLiveSpectrumWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void follows_the_conditions_window();

 private:
  QTemporaryDir work_;
  QTemporaryDir cache_;
  QTemporaryDir settings_folder_;
};

void TestLiveSpectrumWindow::initTestCase() {
  QVERIFY(QDir::setCurrent(work_.path()));
  qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
  write_cached_library();
}

void TestLiveSpectrumWindow::follows_the_conditions_window() {
  QSettings settings(settings_folder_.filePath("velmora.ini"), QSettings::IniFormat);
  AppFlow flow(settings);
  flow.start();
  QMetaObject::invokeMethod(flow.intro_window()->ui()->Command1, "click");
  ConditionsWindow* conditions = flow.conditions_window();
  QVERIFY(conditions != nullptr);
  emit conditions->live_spectrum_requested();
  LiveSpectrumWindow* live = flow.live_spectrum_window();
  QVERIFY(live != nullptr && live->isVisible());

  struct Step {
    const char* what;
    std::function<void()> act;
    double kv;
    int formula;
  };
  const Step steps[] = {
      {"the defaults", [] {}, 150, 2},
      {"80 kV typed", [&] { conditions->ui()->Text1->setText("80"); }, 80, 2},
      {"Birch clicked", [&] { QMetaObject::invokeMethod(conditions->ui()->Option1, "click"); }, 80, 1},
  };
  for (const Step& step : steps) {
    QElapsedTimer timer;
    timer.start();
    step.act();
    qInfo("%s: folded and drawn in %.1f ms", step.what, static_cast<double>(timer.nsecsElapsed()) * 1e-6);
    QVERIFY2(live->spectra().has_value(), qPrintable(live->ui()->status_label->text()));
    const drevik::BinHistories histories = engine_histories(step.kv, step.formula);
    const drevik::LiveSpectra& spectra = *live->spectra();
    QCOMPARE(spectra.bin_count, static_cast<int>(2 * step.kv));
    const auto& total = spectra.counts.counter_tally[kTenCm][drevik::kTotal];
    const auto& total_sd = spectra.deviations.counter_tally[kTenCm][drevik::kTotal];
    for (int bin = 1; bin <= spectra.bin_count; ++bin) {
      const auto n = static_cast<double>(histories[static_cast<std::size_t>(bin)]);
      QVERIFY2(std::abs(total[bin] - 0.9 * n) <= 1e-9 * n, qPrintable(QString::number(bin)));
      QVERIFY(std::abs(total_sd[bin] - 0.5 * n / std::sqrt(kLibraryHistories)) <= 1e-9 * n);
    }
  }
  // The depth chosen: 20 cm by default, then 10 cm.
  QCOMPARE(live->ui()->depth_combo->currentText(), QString("20 cm"));
  live->ui()->depth_combo->setCurrentIndex(kTenCm - 1);
  QVERIFY(live->ui()->status_label->text().contains("keV"));

  // A field without a library: said so, nothing drawn; a voltage above the library's top.
  conditions->ui()->Text6->setText("12");
  QVERIFY(!live->spectra().has_value());
  QVERIFY(live->ui()->status_label->text().contains("Drevik --library auto"));
  conditions->ui()->Text6->setText("10");
  conditions->ui()->Text1->setText("200");
  QVERIFY(!live->spectra().has_value());
  QVERIFY(!live->ui()->status_label->text().isEmpty());
  conditions->ui()->Text1->setText("400");
  QVERIFY(live->ui()->status_label->text().contains("300"));
}

QTEST_MAIN(TestLiveSpectrumWindow)
#include "test_live_spectrum_window.moc"

// The live spectrum: the spectrum at a chosen depth folded from a response library of the
// engine's cache, drawn anew whenever the conditions window's beam changes.
#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>

#include "run/live_fold.h"

namespace Ui {
class LiveSpectrumWindow;
}

// The plot of the window: the primary, scatter and total counts of one counter over the
// energy, relative to the total's largest bin, the total with a band of one standard deviation.
class LiveSpectrumPlot : public QWidget {
  Q_OBJECT

 public:
  explicit LiveSpectrumPlot(QWidget* parent = nullptr);
  // Nothing to draw: spectra null.
  void set_spectra(const drevik::LiveSpectra* spectra, int depth);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const drevik::LiveSpectra* spectra_ = nullptr;
  int depth_ = 1;
};

class LiveSpectrumWindow : public QWidget {
  Q_OBJECT

 public:
  explicit LiveSpectrumWindow(QWidget* parent = nullptr);
  ~LiveSpectrumWindow() override;

  // Folds the beam of the conditions (their tube model) from the cache's library for their
  // field and phantom, draws the chosen depth and says what was drawn, or why nothing could be.
  void show_beam(const drevik::RunConditions& beam);

  // The spectra drawn; empty when none could be folded.
  [[nodiscard]] const std::optional<drevik::LiveSpectra>& spectra() const { return spectra_; }
  Ui::LiveSpectrumWindow* ui() const { return ui_.get(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void redraw();
  [[nodiscard]] int chosen_depth() const;

  std::unique_ptr<Ui::LiveSpectrumWindow> ui_;
  std::unique_ptr<drevik::LiveFold> fold_;
  std::filesystem::path library_file_;
  std::optional<drevik::LiveSpectra> spectra_;
  std::optional<drevik::RunConditions> beam_;
  double fold_milliseconds_ = 0;
};

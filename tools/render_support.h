// What the picture tools share: the offscreen platform, the output folder, a widget's picture and
// a results viewer to draw results files in.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <cstdio>
#include <optional>

#include "loaded_data.h"
#include "results_viewer.h"

namespace render {

// Offscreen, unless QT_QPA_PLATFORM names a platform; before the application is made.
inline void prefer_offscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The folder named on the command line, made if missing; nothing, and a message, when it cannot be.
inline std::optional<QDir> output_folder(const char* argument) {
  const QDir folder(QString::fromLocal8Bit(argument));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fputs("cannot create the folder\n", stderr);
    return std::nullopt;
  }
  return folder;
}

// Saves what the widget shows as a PNG file and says so on standard output.
inline bool save_picture(QWidget& widget, const QString& path) {
  QApplication::processEvents();
  const bool saved = widget.grab().save(path, "PNG");
  QTextStream(stdout) << (saved ? "wrote " : "cannot write ") << path << Qt::endl;
  return saved;
}

// A control of a window by its name; the tool ends when there is none.
template <typename T>
T* control(QWidget& window, const char* name) {
  T* found = window.findChild<T*>(name);
  if (found == nullptr) qFatal("no control %s", name);
  return found;
}

// A results viewer shown on a folder, with settings of its own.
struct ViewerBench {
  explicit ViewerBench(const QString& folder) {
    viewer.viewer_reset();
    viewer.show();
    viewer.set_folder_path(folder);
  }

  QTemporaryDir settings_folder;
  QSettings settings{settings_folder.filePath("render.ini"), QSettings::IniFormat};
  velmora::LoadedData loaded;
  velmora::PlotSettings plot_settings;
  ResultsViewer viewer{loaded, plot_settings, settings};
};

// Reads a results file of the viewer's folder and draws it at a depth (10 cm unless told) on the
// energy axis of the choice's index.
inline void read_and_draw(ResultsViewer& viewer, const QString& file_name, int axis_choice,
                          const char* depth = "Option5") {
  QListWidget* files = control<QListWidget>(viewer, "File1");
  const QList<QListWidgetItem*> items = files->findItems(file_name, Qt::MatchExactly);
  if (items.isEmpty()) qFatal("%s is not in the file list", qPrintable(file_name));
  files->setCurrentItem(items.first());
  control<QPushButton>(viewer, "Command1")->click();
  control<QRadioButton>(viewer, depth)->click();
  control<QComboBox>(viewer, "energy_axis_choice")->setCurrentIndex(axis_choice);
  control<QPushButton>(viewer, "Command2")->click();
}

}  // namespace render

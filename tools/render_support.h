// What the picture tools share: the offscreen platform, the output folder and a widget's picture.
#pragma once

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>
#include <cstdio>
#include <optional>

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

}  // namespace render

// Velmora: the front end. Opens on the intro window; with --figure it draws a figure of results
// files offscreen and ends (figure_command.h).
#include <QApplication>
#include <QSettings>

#include "app_flow.h"
#include "figure_command.h"
#include "window_setup.h"

int main(int argc, char* argv[]) {
  if (velmora::is_figure_command(argc, argv)) {
    // The arguments as given: the application takes some of them ("--style") for its own.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // No display is needed, nor used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    install_font_substitutions();
    return velmora::run_figure_command(arguments);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
  // The program ends only by the flow's own end, never because a window was closed.
  QApplication::setQuitOnLastWindowClosed(false);
  install_font_substitutions();

  // Run settings and the figure folder, remembered per user.
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(kProgramTitle),
                     QString::fromLatin1(kProgramTitle));
  AppFlow flow(settings);
  QObject::connect(&flow, &AppFlow::program_ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  flow.start();
  return QApplication::exec();
}

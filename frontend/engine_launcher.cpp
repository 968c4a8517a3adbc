#include "engine_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Whether the engine started with these arguments runs its dialogue with both waits for Enter:
// without arguments, or with the console's language alone.
bool engine_waits_for_enter(const QStringList& engine_arguments) {
  return engine_arguments.isEmpty() || (engine_arguments.size() == 2 && engine_arguments[0] == "--language");
}

bool start_detached(const LaunchCommand& command) {
  return QProcess::startDetached(command.program, command.arguments, command.working_directory);
}

// Runs the engine with --help in an empty folder, so that an engine without a command line finds
// no conditions file there and stops at once instead of running.
QString read_engine_help(const QString& engine) {
  QTemporaryDir empty;
  QProcess process;
  process.setWorkingDirectory(empty.isValid() ? empty.path() : QDir::tempPath());
  process.start(engine, {"--help"});
  constexpr int wait_ms = 3000;
  if (!process.waitForFinished(wait_ms)) {
    process.kill();
    process.waitForFinished(wait_ms);
  }
  return QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
}

}  // namespace

EngineLauncher::EngineLauncher() : starter(start_detached), help_reader(read_engine_help) {}

bool EngineLauncher::engine_offers(const QString& option) const {
  const QString engine = find_engine();
  if (engine.isEmpty() || !help_reader) return false;
  if (engine != help_engine_) {
    help_text_ = help_reader(engine);
    help_engine_ = engine;
  }
  return help_text_.contains(option);
}

QString EngineLauncher::find_engine() const {
  const QString folder = engine_folder.isEmpty() ? QCoreApplication::applicationDirPath() : engine_folder;
  const QFileInfo beside(QDir(folder).filePath(engine_name));
  if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
  return QStandardPaths::findExecutable(engine_name);
}

QString EngineLauncher::find_terminal() const { return QStandardPaths::findExecutable(terminal_name); }

LaunchCommand EngineLauncher::terminal_command(const QString& terminal, const QString& engine,
                                               const QString& working_directory, TextCharset charset,
                                               const QStringList& engine_arguments) {
  const QStringList encoding = charset == TextCharset::ShiftJis ? QStringList{"-lc"} : QStringList{"+lc", "-u8"};
  // An engine started with options ends without a prompt: the terminal stays until closed.
  const QStringList hold = engine_waits_for_enter(engine_arguments) ? QStringList() : QStringList{"-hold"};
  // A CJK face in -fa would make every cell double width; it goes in -fd for the wide characters.
  return LaunchCommand{terminal,
                       QStringList{"-maximized"} + encoding + hold +
                           QStringList{"-fa", "DejaVu Sans Mono", "-fd", "IPAGothic", "-fs", "12", "-e", engine} +
                           engine_arguments,
                       working_directory};
}

QString EngineLauncher::start_engine(const QString& working_directory, const QStringList& engine_arguments) const {
  const QString engine = find_engine();
  if (engine.isEmpty()) {
    return tr("シミュレーションプログラム %1 が見つかりません").arg(engine_name);
  }
  const QString terminal = find_terminal();
  if (terminal.isEmpty()) {
    return tr("端末プログラム %1 が見つかりません").arg(terminal_name);
  }
  if (!starter ||
      !starter(terminal_command(terminal, engine, working_directory, locale_text_charset(), engine_arguments))) {
    return tr("%1 で %2 を起動できませんでした").arg(terminal_name, engine_name);
  }
  return QString();
}

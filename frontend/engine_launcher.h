// Finding the engine Drevik and starting it in a terminal window of its own.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>

#include "conditions_file.h"

// One program start: what to run, with which arguments, in which folder.
struct LaunchCommand {
  QString program;
  QStringList arguments;
  QString working_directory;
};

class EngineLauncher {
  Q_DECLARE_TR_FUNCTIONS(EngineLauncher)

 public:
  // Starts the program without waiting for it; true if it was started.
  using Starter = std::function<bool(const LaunchCommand&)>;
  // What the engine prints for --help; empty if it cannot tell.
  using HelpReader = std::function<QString(const QString& engine)>;

  // The application flow owns the launcher and lends it to the conditions window; tests make
  // their own and replace its parts.
  EngineLauncher();

  // Starts the engine in a maximised terminal in working_directory. Returns an empty text on
  // success, else the message for the user, naming what is missing or failed. With run options
  // (any argument but the console's language) the engine does not wait for Enter at its end, so
  // the terminal is kept open.
  QString start_engine(const QString& working_directory, const QStringList& engine_arguments = {}) const;

  // The engine beside this program's own executable, else on PATH; empty if neither has it.
  [[nodiscard]] QString find_engine() const;
  // The terminal on PATH; empty if missing.
  [[nodiscard]] QString find_terminal() const;

  // Whether the engine names the command-line option in its --help text, so that only options
  // it has are offered and passed. Asked once per engine.
  [[nodiscard]] bool engine_offers(const QString& option) const;

  // The terminal running the engine: maximised, Japanese shown in a CJK font. The engine
  // speaks the locale's character set: the terminal takes UTF-8 as it is, and a Shift-JIS
  // locale's output through its locale converter (-lc).
  static LaunchCommand terminal_command(const QString& terminal, const QString& engine,
                                        const QString& working_directory, TextCharset charset = locale_text_charset(),
                                        const QStringList& engine_arguments = {});

  // Where the engine is looked for first; empty means the folder of the running executable.
  QString engine_folder;
  QString engine_name = "Drevik";
  QString terminal_name = "xterm";
  Starter starter;
  HelpReader help_reader;

 private:
  mutable QString help_engine_;  // the engine whose --help text is kept
  mutable QString help_text_;
};

/*
 * Sets up what the front end's windows share: font substitutions, resource registration, DPI
 * scaling, fixed frames, first-time centring, the settings entry and warning boxes.
 * make_fixed_window scales the layout through apply_logical_dpi before it fixes the size, so
 * children should be laid out in 96 DPI pixels before it is called. show_centred_first_time marks
 * the window with a dynamic property, so later shows leave the window where it was.
 */
#include "window_setup.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <cmath>

void install_font_substitutions() {
  QFont::insertSubstitution(QStringLiteral("メイリオ"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

static void init_velmora_resources() { Q_INIT_RESOURCE(velmora); }

void ensure_velmora_resources() {
  // The function-local static is initialised once, and that start-up is thread-safe, so repeated
  // calls register the resources only once.
  static const bool done = [] {
    init_velmora_resources();
    return true;
  }();
  (void)done;
}

void apply_logical_dpi(QWidget* window) {
  // For example, 144 DPI gives 1.5, and a 200×100 window becomes 300×150.
  const double factor = window->logicalDpiX() / 96.0;
  // logicalDpiX is an integer, so only exactly 96 DPI is skipped; 97 DPI gives about 1.0104 and
  // still scales.
  if (std::abs(factor - 1.0) < 0.01) return;
  const auto scaled = [factor](const QRect& r) {
    return QRect(qRound(r.x() * factor), qRound(r.y() * factor), qRound(r.width() * factor),
                 qRound(r.height() * factor));
  };
  // Child geometry is relative to its parent, so scaling every descendant's rectangle scales
  // nested layouts in proportion. Child windows keep their own geometry.
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (!child->isWindow()) child->setGeometry(scaled(child->geometry()));
  }
  window->setFixedSize(qRound(window->width() * factor), qRound(window->height() * factor));
}

void make_fixed_window(QWidget* window, WindowBorder border) {
  apply_logical_dpi(window);
  // A tool window has a dialog's frame and is kept out of the task bar.
  const Qt::WindowFlags type = border == WindowBorder::FixedDialogOffTaskbar ? Qt::Tool : Qt::Window;
  // setWindowFlags hides a shown widget, so this belongs before the first show.
  window->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
  // At 96 DPI apply_logical_dpi returns early, so this line is what fixes the size in that case.
  window->setFixedSize(window->size());
}

void show_centred_first_time(QWidget* window) {
  static const char* const kPlaced = "velmora_placed";
  if (!window->property(kPlaced).toBool()) {
    // The mark is set even when no screen is found, so a later show never centres the window.
    window->setProperty(kPlaced, true);
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      // The rectangle uses the client size, not the frame, so the title bar is not counted in the
      // centring.
      QRect frame(QPoint(0, 0), window->size());
      frame.moveCenter(screen->availableGeometry().center());
      window->move(frame.topLeft());
    }
  }
  window->show();
}

QAction* connect_settings_entry(QWidget* window, QAbstractButton* button, const std::function<void()>& open) {
  // Both connections use window as their context, so they end when the window is destroyed.
  QObject::connect(button, &QAbstractButton::clicked, window, open);
  auto* action = new QAction(settings_entry_text(), window);
  QObject::connect(action, &QAction::triggered, window, open);
  window->addAction(action);
  // The right-click menu then lists the window's actions, including this one.
  window->setContextMenuPolicy(Qt::ActionsContextMenu);
  return action;
}

QString settings_entry_text() { return QCoreApplication::translate("SettingsEntry", "設定..."); }

void show_exclamation(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramTitle), text, QMessageBox::Ok, parent);
  // Plain text keeps the message from being read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Test helper: what a window shows in words, and which of its texts do not fit their widgets.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>

// Every text of the window and its children: the title, labels, buttons, group titles, combo
// items, table headings, tool tips and the actions of their menus, each as "object: text".
inline QStringList shown_texts(QWidget* window) {
  QStringList texts;
  auto add = [&texts](const QObject* object, const QString& text) {
    if (!text.isEmpty()) texts << object->objectName() + ": " + text;
  };
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  add(window, window->windowTitle());
  for (const QWidget* widget : widgets) {
    add(widget, widget->toolTip());
    for (const QAction* action : widget->actions()) add(action, action->text());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) add(label, label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) add(button, button->text());
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) add(group, group->title());
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
      for (int i = 0; i < combo->count(); ++i) add(combo, combo->itemText(i));
    }
    if (const auto* table = qobject_cast<const QTableWidget*>(widget)) {
      for (int c = 0; c < table->columnCount(); ++c) {
        if (const QTableWidgetItem* item = table->horizontalHeaderItem(c)) add(table, item->text());
      }
    }
  }
  return texts;
}

// Where the window's children are, in the order findChildren gives them.
inline QList<QRect> geometries(QWidget* window) {
  QList<QRect> places;
  for (const QWidget* widget : window->findChildren<QWidget*>()) places << widget->geometry();
  return places;
}

// The texts among them with a Japanese character (kana, kanji, Japanese punctuation, full-width forms).
inline QStringList japanese_texts(const QStringList& texts) {
  static const QRegularExpression japanese(
      QString::fromUtf8("[\u3000-\u303f\u3040-\u309f\u30a0-\u30ff\u4e00-\u9fff\uff00-\uffef]"));
  return texts.filter(japanese);
}

// The visible labels, buttons and group titles whose text is wider than their widget lets it be
// (a label that wraps: taller), each as "object: text (needs N px, has M)", and the visible
// widgets that reach out of their parent, which cuts them off.
inline QStringList clipped_texts(QWidget* window) {
  QStringList clipped;
  for (const QWidget* widget : window->findChildren<QWidget*>()) {
    const QWidget* parent = widget->parentWidget();
    if (widget->isWindow() || !widget->isVisibleTo(window) || parent == nullptr) continue;
    if (!parent->rect().contains(widget->geometry())) {
      clipped << QString("%1 reaches out of %2").arg(widget->objectName(), parent->objectName());
    }
  }
  auto check = [&clipped](const QWidget* widget, const QString& text, int needed, int available) {
    if (needed > available) {
      clipped << QString("%1: %2 (needs %3 px, has %4)").arg(widget->objectName(), text).arg(needed).arg(available);
    }
  };
  for (const QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
      if (label->wordWrap()) {
        check(label, label->text(), label->heightForWidth(label->width()), label->height());
      } else {
        check(label, label->text(), label->sizeHint().width(), label->width());
        check(label, label->text(), label->sizeHint().height(), label->height() + 2);
      }
    } else if (const auto* push = qobject_cast<const QPushButton*>(widget); push != nullptr) {
      // The text with a little room at either end (a push button's own hint holds wide margins).
      check(push, push->text(), push->fontMetrics().horizontalAdvance(push->text()) + 8, push->width());
    } else if (qobject_cast<const QRadioButton*>(widget) != nullptr ||
               qobject_cast<const QCheckBox*>(widget) != nullptr) {
      // The indicator, the space after it and the text.
      const auto* button = static_cast<const QAbstractButton*>(widget);
      const bool radio = qobject_cast<const QRadioButton*>(widget) != nullptr;
      const QStyle* style = button->style();
      check(
          button, button->text(),
          style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, button) +
              style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr,
                                 button) +
              button->fontMetrics().horizontalAdvance(button->text()),
          button->width());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button != nullptr) {
      check(button, button->text(), button->fontMetrics().horizontalAdvance(button->text()) + 4, button->width());
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget); group != nullptr) {
      check(group, group->title(), group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width());
    }
  }
  return clipped;
}

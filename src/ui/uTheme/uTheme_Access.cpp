// uTheme_Access.cpp — what screen readers and the end-to-end tests see of the kit's controls:
// a role, the caption (or hint) as name, Down and Checked as states, and a press action.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QMainWindow>

#include "uTheme.h"
#include "uTheme_Internal.h"

namespace {

// Tells assistive tools what the kit's controls are, through Qt accessibility interfaces chosen by
// a factory that is installed once. The factory goes by the object's class, and each interface
// reads role, name and states from the live widget when asked, so no copy here can go stale. A
// press on a button is sent in as a key event, while a switch is clicked directly. For objects it
// does not claim the factory returns nullptr, and Qt goes on to its own interfaces.
QAccessible::Role ButtonRole(const TFlatButton* B) {
  // A combo is built as a drop-down button, so without this test first it would be reported as a
  // menu button.
  if (qobject_cast<const TFlatCombo*>(B)) return QAccessible::ComboBox;
  if (B->Kind() == fbLink) return QAccessible::Link;
  if (B->Kind() == fbTab) return QAccessible::PageTab;
  if (B->DropDown()) return B->HasClickHandler() ? QAccessible::ButtonDropDown : QAccessible::ButtonMenu;
  return QAccessible::Button;
}

class TButtonAccessible : public QAccessibleWidget {
public:
  explicit TButtonAccessible(TFlatButton* B) : QAccessibleWidget(B, ButtonRole(B)) {}
  TFlatButton* Button() const { return static_cast<TFlatButton*>(widget()); }

  QAccessible::Role role() const override { return ButtonRole(Button()); }
  QString text(QAccessible::Text T) const override {
    // A combo's caption is its current item, hence the value; its name comes from the hint.
    if (T == QAccessible::Value && qobject_cast<TFlatCombo*>(Button())) return Button()->Caption();
    if (T == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->Hint();
    return QAccessibleWidget::text(T);
  }
  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    // Tabs and navigation entries are checkable even when not down, so a reader can tell the
    // unselected ones.
    if (Button()->Kind() == fbTab || Button()->Kind() == fbNav || Button()->Down()) {
      S.checkable = true;
      S.checked = Button()->Down();
    }
    S.pressed = Button()->Pressed();
    if (Button()->DropDown()) S.hasPopup = true;
    return S;
  }
  QStringList actionNames() const override {
    QStringList L{pressAction()};
    if (Button()->DropDown()) L << showMenuAction();
    return L + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& Name) override {
    if (!Button()->isEnabled()) return;
    if (Name == pressAction()) {
      // keyPressEvent sets FArrowClick before click(), so a button with a menu and no click
      // handler opens its menu; a direct Click() would skip that choice.
      QKeyEvent Key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
      QCoreApplication::sendEvent(Button(), &Key);  // the same path as the keyboard
    } else if (Name == showMenuAction()) {
      QKeyEvent Key(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
      QCoreApplication::sendEvent(Button(), &Key);
    } else {
      QAccessibleWidget::doAction(Name);
    }
  }
};

class TSwitchAccessible : public QAccessibleWidget {
public:
  explicit TSwitchAccessible(TToggleSwitch* S) : QAccessibleWidget(S, QAccessible::CheckBox) {}
  TToggleSwitch* Switch() const { return static_cast<TToggleSwitch*>(widget()); }
  QAccessible::State state() const override {
    QAccessible::State S = QAccessibleWidget::state();
    S.checkable = true;
    S.checked = Switch()->Checked();
    return S;
  }
  QStringList actionNames() const override {
    return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& Name) override {
    if (Name == toggleAction() || Name == pressAction()) {
      // Click() flips the state without looking at isEnabled(), so a disabled switch is stopped
      // here.
      if (Switch()->isEnabled()) Switch()->Click();
    } else {
      QAccessibleWidget::doAction(Name);
    }
  }
};

// A window built on a plain QWidget (the composer, the viewer) is a window to a screen reader too;
// Qt calls it a client area ("filler"), so it was never announced as one.
class TWindowAccessible : public QAccessibleWidget {
public:
  explicit TWindowAccessible(QWidget* W) : QAccessibleWidget(W, QAccessible::Window) {}
  QAccessible::Role role() const override { return widget()->isWindow() ? QAccessible::Window : QAccessible::Client; }
};

bool IsPlainWindow(const QWidget* W) {
  return W->windowType() == Qt::Window && !qobject_cast<const QMainWindow*>(W) && !qobject_cast<const QDialog*>(W);
}

QAccessibleInterface* KitFactory(const QString&, QObject* O) {
  if (auto* B = qobject_cast<TFlatButton*>(O)) return new TButtonAccessible(B);
  if (auto* S = qobject_cast<TToggleSwitch*>(O)) return new TSwitchAccessible(S);
  // The frame is only a group; the line edit inside has Qt's own interface and carries the text.
  if (auto* I = qobject_cast<TInputBox*>(O)) return new QAccessibleWidget(I, QAccessible::Grouping);
  if (auto* W = qobject_cast<QWidget*>(O); W && IsPlainWindow(W)) return new TWindowAccessible(W);
  return nullptr;
}

}  // namespace

// The constructors of TCustomControl and TInputBox call this, so the first control built installs
// the factory and later calls return at once.
void InstallKitAccessibility() {
  static bool Installed = false;
  if (Installed) return;
  Installed = true;
  QAccessible::installFactory(KitFactory);
}

// uTheme_Commands.cpp — the command table and the focus rule for keys inside text edits.
#include "uTheme_Commands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Keeps a window's commands as QActions and settles, while a text edit has the focus, whether a
// key goes to the command or to the edit. Add builds the action, attaches it to the window and
// files it by id and in order. SetEditKeys marks ids whose keys the edit keeps, and an event
// filter on the application accepts the shortcut override for those. Rules and commands meet only
// when a key arrives, so they can be set in either order.
const char* const CommandProp = "tvCommand";

// The keypad flag is dropped so that Ctrl with the keypad's 1 equals a shortcut written as Ctrl+1.
QKeySequence PressedKeys(const QKeyEvent* E) {
  Qt::KeyboardModifiers M = E->modifiers() & ~Qt::KeypadModifier;
  return QKeySequence(QKeyCombination(M, Qt::Key(E->key())));
}

}  // namespace

int CommandId(const QAction* A) {
  const QVariant V = A ? A->property(CommandProp) : QVariant();
  return V.isValid() ? V.toInt() : -1;
}

bool IsTextEdit(const QWidget* W) {
  if (const auto* L = qobject_cast<const QLineEdit*>(W)) return !L->isReadOnly();
  if (const auto* T = qobject_cast<const QTextEdit*>(W)) return !T->isReadOnly();
  if (const auto* P = qobject_cast<const QPlainTextEdit*>(W)) return !P->isReadOnly();
  return false;
}

TCommandTable::TCommandTable(QWidget* Window) : QObject(Window), FWindow(Window) {
  // Shortcut overrides go to the focused widget; the application filter sees them for every one.
  qApp->installEventFilter(this);
}

TCommandTable::~TCommandTable() {
  if (qApp) qApp->removeEventFilter(this);
}

QAction* TCommandTable::Add(int Id, const TUiText& Text, const TUiText& Glyph, std::initializer_list<QKeySequence> Keys,
                            const TUiText& Hint, const TUiText& Caption) {
  // The table owns the action; addAction() below gives the window no ownership.
  auto* A = new QAction(Text, this);
  A->setProperty(CommandProp, Id);
  A->setIconText(Caption.S.isEmpty() ? NoAmp(Text.S) : Caption.S);
  A->setToolTip(Hint.S.isEmpty() ? NoAmp(Text.S) : Hint.S);
  SetActionGlyph(A, Glyph);
  QList<QKeySequence> L(Keys.begin(), Keys.end());
  A->setShortcuts(L);
  A->setShortcutContext(Qt::WindowShortcut);
  A->setAutoRepeat(false);
  if (FWindow) FWindow->addAction(A);
  // Ids must be unique: a second Add under one id makes Get return the new action, while the
  // earlier one stays in FOrder and on the window.
  FById[Id] = A;
  FOrder.push_back(A);
  return A;
}

QAction* TCommandTable::Get(int Id) const {
  const auto It = FById.find(Id);
  return It == FById.end() ? nullptr : It->second;
}

void TCommandTable::SetEditKeys(int Id, TEditKeys Rule) { FEditKeys[Id] = Rule; }

TEditKeys TCommandTable::EditKeys(int Id) const {
  const auto It = FEditKeys.find(Id);
  return It == FEditKeys.end() ? ekCommand : It->second;
}

std::vector<QAction*> TCommandTable::All() const { return FOrder; }

QStringList TCommandTable::Conflicts() const {
  // Whole sequences are compared, so Ctrl+K and the two-step Ctrl+K, Ctrl+C are not reported as a
  // conflict.
  std::map<QString, QStringList> ByKey;
  for (QAction* A : FOrder)
    for (const QKeySequence& K : A->shortcuts()) ByKey[K.toString(QKeySequence::PortableText)] << NoAmp(A->text());
  QStringList Out;
  for (const auto& [Key, Names] : ByKey)
    if (Names.size() > 1) Out << Key + QStringLiteral(": ") + Names.join(QStringLiteral(", "));
  return Out;
}

bool TCommandTable::EditKeepsKey(const QKeySequence& Pressed) const {
  for (const auto& [Id, Rule] : FEditKeys) {
    if (Rule != ekEditKeeps) continue;
    const QAction* A = Get(Id);
    if (!A) continue;
    for (const QKeySequence& K : A->shortcuts())
      if (K.matches(Pressed) == QKeySequence::ExactMatch) return true;
  }
  return false;
}

// Accepting the override hands the key to the focused edit as an ordinary key press instead of
// firing the window's shortcut.
bool TCommandTable::eventFilter(QObject* O, QEvent* E) {
  // The filter sees the events of the whole application, so the cheap tests come first.
  if (E->type() != QEvent::ShortcutOverride || FEditKeys.empty()) return false;
  auto* W = qobject_cast<QWidget*>(O);
  if (!W || !FWindow || W->window() != FWindow || !IsTextEdit(W)) return false;
  if (EditKeepsKey(PressedKeys(static_cast<QKeyEvent*>(E)))) E->accept();
  // False even after accept(): the event must still travel on to the edit.
  return false;
}

// uTheme_Commands.h — a window's command table: every command one QAction with an id, its text,
// glyph, hint and shortcuts, shown alike by toolbar buttons, menus and panes.
#pragma once
#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <initializer_list>
#include <map>
#include <vector>

#include "uTheme.h"

class QWidget;

// Where a command's shortcut works while a text edit (the search box, a field) has the focus.
enum TEditKeys : int32_t {
  ekCommand,  // the command runs, also from inside an edit (Ctrl+R replies from the search box)
  ekEditKeeps,  // the edit gets the key as typing or editing (Del, Ctrl+A, Ctrl+U in the search box)
};

// The commands of one window. Each action is added to the window with Qt::WindowShortcut, so its
// keys work wherever the focus is inside that window; with ekEditKeeps the focused edit wins.
// Ids are the window's own enum.
class TCommandTable : public QObject {
  Q_OBJECT
public:
  explicit TCommandTable(QWidget* Window);
  ~TCommandTable() override;

  // Text: menus (with "…" where it opens a dialog); Caption: buttons (empty = Text); Hint: the
  // tooltip, which names the shortcut in the interface language.
  QAction* Add(int Id, const TUiText& Text, const TUiText& Glyph = {}, std::initializer_list<QKeySequence> Keys = {},
               const TUiText& Hint = {}, const TUiText& Caption = {});
  template <class E> QAction* Add(E Id, const TUiText& Text, const TUiText& Glyph = {},
                                  std::initializer_list<QKeySequence> Keys = {}, const TUiText& Hint = {},
                                  const TUiText& Caption = {}) {
    return Add(int(Id), Text, Glyph, Keys, Hint, Caption);
  }
  QAction* Get(int Id) const;  // nullptr for an unknown id
  template <class E> QAction* operator[](E Id) const { return Get(int(Id)); }

  void SetEditKeys(int Id, TEditKeys Rule);
  template <class E> void SetEditKeys(E Id, TEditKeys Rule) { SetEditKeys(int(Id), Rule); }
  TEditKeys EditKeys(int Id) const;

  std::vector<QAction*> All() const;  // in the order they were added
  // Keys that more than one command claims, as "Ctrl+R: Beantwoorden, Allen" lines; empty when none.
  QStringList Conflicts() const;
  QWidget* Window() const { return FWindow; }

protected:
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  bool EditKeepsKey(const QKeySequence& Pressed) const;

  QPointer<QWidget> FWindow;
  std::map<int, QAction*> FById;
  std::vector<QAction*> FOrder;
  std::map<int, TEditKeys> FEditKeys;
};

// The id a command action has in its table; -1 for another action.
int CommandId(const QAction* A);

// True when W is a text edit that takes typed keys (a line edit, an editable text or plain-text edit).
bool IsTextEdit(const QWidget* W);

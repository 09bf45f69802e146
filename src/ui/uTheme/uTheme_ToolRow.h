// uTheme_ToolRow.h — a toolbar row: buttons shown from actions, dividers, a stretch and one elastic
// control (a search box), placed by a horizontal box. A row too narrow for everything gives way in
// steps: captions drop (and plain widgets such as a brand hide) in its drop order, then the elastic
// control narrows to its least width, and only then do action buttons move into an overflow menu
// ("⋯"), in the same order.
#pragma once
#include <QWidget>
#include <vector>

#include "uTheme.h"

class QHBoxLayout;

class TToolRow : public QWidget {
  Q_OBJECT
public:
  // ButtonPx: the buttons' height at the default font (ControlHeight follows a larger font).
  explicit TToolRow(QWidget* Parent = nullptr, int ButtonPx = 38);

  // A button that shows and runs A; ExtraPx is added to its content width. GlyphOnly: a row that
  // shows the command by its glyph alone (the hint keeps the name).
  TFlatButton* AddAction(QAction* A, TFlatKind Kind = fbGhost, int ExtraPx = 0, bool GlyphOnly = false);
  // A button made elsewhere (its own click handler); the row sizes it like the others.
  TFlatButton* AddButton(TFlatButton* B, int ExtraPx = 0, bool GlyphOnly = false);
  void AddWidget(QWidget* W);  // kept at its size hint (a label)
  void AddDivider();
  void AddStretch();
  void AddSpacing(int Px);
  // The control that gives way: Preferred when there is room; captions drop before it goes below
  // Comfort; with every caption gone it narrows down to Least.
  void AddElastic(QWidget* W, int PreferredPx, int ComfortPx, int LeastPx);
  void SetElasticWidths(int PreferredPx, int ComfortPx, int LeastPx);

  // What gives way, the first one first: a button drops its caption, another widget hides. Unset:
  // every captioned button, rightmost first.
  void SetDropOrder(const std::vector<QWidget*>& Order);
  // The drop order's entries from W on give way only after the elastic control narrowed to its
  // least width (the window's main command keeps its caption longest).
  void SetLastAfterElastic(QWidget* W) { FLastAfterElastic = W; }
  // The "⋯" button that holds the action buttons the row has no room for, placed here in the row.
  TFlatButton* AddOverflow(const TUiText& Glyph = "⋯");
  TFlatButton* OverflowButton() const { return FOverflow; }
  QMenu* OverflowMenu() const { return FOverflowMenu; }
  // Actions the overflow menu always holds, below those the row moved there; with any, the button
  // is always shown (a "more" menu).
  void SetOverflowExtras(const std::vector<QAction*>& Extras);
  // The order buttons move into the overflow; unset: the drop order's, then the rest from the right.
  void SetOverflowOrder(const std::vector<TFlatButton*>& Order);
  std::vector<QAction*> Overflowed() const;  // the actions now only in the overflow menu
  void SetMargins(int Left, int Right);
  int ButtonHeight() const;
  // Fits captions and the elastic control to the width now (also on every resize and font change).
  void Relayout();

  const std::vector<TFlatButton*>& Buttons() const { return FButtons; }
  QWidget* Elastic() const { return FElastic; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* E) override;
  void changeEvent(QEvent* E) override;
  bool event(QEvent* E) override;

private:
  struct TPlan;
  std::vector<QWidget*> DropOrder() const;
  int ButtonWidth(TFlatButton* B, bool Caption) const;
  bool Present(const QWidget* W) const;
  std::vector<TFlatButton*> OverflowOrder() const;  // shown or only given way by the row
  int Width(const TPlan& P) const;
  void Apply(const TPlan& P);

  QHBoxLayout* FBox;
  int FButtonPx;
  std::vector<TFlatButton*> FButtons;
  std::vector<QWidget*> FDropOrder;
  std::vector<QWidget*> FCollapsed;      // plain widgets the row hid
  std::vector<TFlatButton*> FOverflowed;  // buttons the row moved into the overflow menu
  TFlatButton* FOverflow = nullptr;
  class QMenu* FOverflowMenu = nullptr;
  std::vector<QAction*> FOverflowExtras;
  std::vector<TFlatButton*> FOverflowOrder;
  QWidget* FElastic = nullptr;
  int FPreferred = 0, FComfort = 0, FLeast = 0;
  bool FInRelayout = false;
  QWidget* FLastAfterElastic = nullptr;
};

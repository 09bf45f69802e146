// uTheme_ToolRow.h — a toolbar row: buttons shown from actions, dividers, a stretch and one elastic
// control (a search box), placed by a horizontal box. A row too narrow for everything first drops
// captions in its drop order, then narrows the elastic control down to its least width.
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

  // Buttons whose captions drop, the first one first. Unset: every captioned button, rightmost first.
  void SetDropOrder(const std::vector<TFlatButton*>& Order);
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
  std::vector<TFlatButton*> DropOrder() const;
  int ButtonWidth(TFlatButton* B, bool Caption) const;
  int FixedWidth() const;  // margins, spacing, dividers and plain widgets of the visible items

  QHBoxLayout* FBox;
  int FButtonPx;
  std::vector<TFlatButton*> FButtons;
  std::vector<TFlatButton*> FDropOrder;
  QWidget* FElastic = nullptr;
  int FPreferred = 0, FComfort = 0, FLeast = 0;
  bool FInRelayout = false;
};

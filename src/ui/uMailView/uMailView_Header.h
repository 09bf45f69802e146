// uMailView_Header.h — the reading pane's header: subject, sender, recipients and date as selectable,
// wrapping plain-text labels in a grid; the account stripe, avatar, label pill and flag are painted.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "uTheme.h"
#include "uTypes.h"

class QBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;

class TMailHeader : public QWidget {
  Q_OBJECT
public:
  explicit TMailHeader(QWidget* Parent);

  // Shows M's header (again, after a flag or a translated subject changed) or nothing.
  void SetMessage(const TMsgFull& M, TColor AccColor);
  void Clear();
  // Fonts, colours and sizes after a theme or font-size change.
  void ApplyColors();

  // "Write to this address": the address, already in the form that follows "mailto:".
  std::function<void(const std::string& MailtoArg)> OnWriteTo;

  // ---- for the owner and tests ----
  QLabel* Subject() const { return FSubject; }
  QLabel* SenderName() const { return FName; }
  QLabel* SenderAddress() const { return FAddr; }
  QLabel* To() const { return FTo; }
  QLabel* Cc() const { return FCc; }
  QLabel* Date() const { return FDate; }
  QWidget* Badges() const { return FBadges; }
  QWidget* Avatar() const { return FAvatar; }
  // The context menu of a header label (owned by the caller); the sender's also has the address commands.
  QMenu* NewContextMenu(QLabel* L);
  void CopyAddress();
  void WriteToAddress();
  void AddToAddressBook();
  bool InAddressBook() const;  // the sender's address is a contact already

protected:
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  QLabel* NewText(QWidget* Parent, TColorRole Role);
  void ApplyFonts();
  void FitToWidth();  // the date, the subject's lines, badges and the sender and recipients side by side or stacked
  void FitHeight();   // the header's height from its content, at most half the pane
  void QueueFitHeight();
  void FitSubject(int Width);
  void UpdateBadges(int Room);
  int PriorityWidth() const;
  void PaintAvatar(QPainter& CV);
  void PaintBadges(QPainter& CV);
  bool SenderLabel(const QLabel* L) const { return L == FName || L == FAddr; }

  TMsgFull FMsg;
  bool FHasMsg = false;
  TColor FAccColor = 0;
  QString FSubjectText;  // the whole subject; the label may show it shortened
  QString FLongDate, FShortDate;
  QScrollArea* FScroll = nullptr;
  QWidget* FContent = nullptr;
  QLabel* FSubject = nullptr;
  QLabel* FDate = nullptr;
  QLabel* FName = nullptr;
  QLabel* FAddr = nullptr;
  QLabel* FTo = nullptr;
  QLabel* FCc = nullptr;
  QBoxLayout* FSender = nullptr;      // name and address: side by side or stacked
  QBoxLayout* FSenderRow = nullptr;   // the sender, then the badges on the right
  QBoxLayout* FRecipients = nullptr;  // To and Cc: side by side or stacked
  TPaintBox* FAvatar = nullptr;
  TPaintBox* FBadges = nullptr;
  bool FDrawLabel = false, FDrawFlag = false, FDrawPriority = false;  // the badges that fit
  bool FBadgesBelow = false;                                          // on a line of their own under the sender
  bool FFitQueued = false;
};

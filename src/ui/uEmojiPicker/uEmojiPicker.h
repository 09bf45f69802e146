// uEmojiPicker.h — the emoji picker: a small always-on-top tool window with the emoji of nine
// categories on a page of the web view. A click on an emoji hands it to the caller and hides the
// window; a click elsewhere hides it too. One picker per process, reused.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class TWVBrowser;
class TWVBrowserCreator;
class TWVEditorPage;
class TWVWindowParent;
struct TWVNavigationStartingArgs;

struct TEmojiCat {
  const char* Name;     // Dutch source text, shown through TR
  const char8_t* List;  // emoji separated by single spaces; one may be several code points
};
extern const std::array<TEmojiCat, 9> EmojiCats;

using TEmojiPickEvent = std::function<void(const std::string& Emoji)>;

// The address a click on emoji number N leads to; no real site has this host.
constexpr const char* EmojiPickPrefix = "https://emoji.tovanmail.invalid/";

// The web view can show the picker (otherwise the composer shows its short emoji menu).
bool EmojiPickerAvailable();
// Opens the picker at the screen point just below the caller's button; a pick goes to OnPick.
void ShowEmojiPicker(QPoint ScreenPos, TEmojiPickEvent OnPick);
// Where a picker of Size opens for the point Below (just under a button whose top is at
// ButtonTop): there, or above the button when it would pass the bottom of WorkArea; always
// inside WorkArea.
QPoint EmojiPickerPos(QPoint Below, int ButtonTop, QSize Size, const QRect& WorkArea);

class TEmojiForm : public QWidget {
  Q_OBJECT
public:
  // The process's picker, made on first use.
  static TEmojiForm* Instance();
  static TEmojiForm* Existing();  // nullptr before the first use
  // Opens the picker for Button: below it, or above it near the bottom of its screen. Each call
  // replaces the callback, so a pick goes to the caller that opened the picker last.
  static void Pick(QWidget* Button, TEmojiPickEvent OnPick);
  // Frees the picker (at the end of the run, before the web view's loader goes).
  static void Release();

  void ShowAt(QPoint Below, int ButtonTop, TEmojiPickEvent OnPick);
  const std::vector<std::string>& List() const { return FList; }  // an emoji's index is its number
  std::string BuildPage();
  bool Ready() const { return FReady; }  // the browser exists
  bool PageLoaded() const { return FLoaded; }
  TWVBrowser* Browser() const { return FWv; }

protected:
  bool event(QEvent* E) override;
  bool eventFilter(QObject* O, QEvent* E) override;

private:
  TEmojiForm();
  ~TEmojiForm() override;
  void WvAfterCreated();
  void WvNavStarting(TWVNavigationStartingArgs& A);
  void DoPick();

  TWVWindowParent* FParentWv = nullptr;
  TWVBrowser* FWv = nullptr;
  TWVBrowserCreator* FTimer = nullptr;
  TWVEditorPage* FPage = nullptr;
  bool FReady = false;
  bool FLoaded = false;
  std::vector<std::string> FList;
  std::string FPicked;
  std::string FHtml;
  QElapsedTimer FShownAt;
  TEmojiPickEvent OnPick;
};

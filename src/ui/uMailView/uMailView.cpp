// uMailView.cpp — the reading pane's frame: construction, header, actions, flags and states.
#include "uMailView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/sys/Ascii.h"
#include "platform/webview/MailPage.h"
#include "platform/webview/WebView.h"
#include "uLang.h"
#include "uMailView_Body.h"
#include "uMailView_Header.h"
#include "uMailView_Light.h"
#include "uSettings.h"
#include "uTheme_Commands.h"
#include "uTheme_ToolRow.h"

namespace {

// Builds the reading pane from docked bands (header, action row, remote-image banner, attachments)
// above a body, and switches it between a message and an empty state. ShowMessage copies the
// message, resets the choices made for the previous one, fills the bands and then has RenderBody
// draw the body in a web view or, when FUseIPro is set, in a text browser. The toggles for colours
// and images change a flag and render again. Commands leave through OnAction or through actions
// the owner hands to UseActions. TViewerForm puts one pane in a window of its own, with shortcuts.
QString T(const char* Dutch) { return QString::fromStdString(TR(Dutch)); }  // for texts from tables

// Needs Settings to exist; the pane's constructor sees to that before its first use.
TThemeColors& Colors() { return Settings->Colors; }

constexpr int ActionsHeight = 46;
constexpr int BannerHeight = 36;
constexpr int WvPollMs = 150;

constexpr int ActionButtonHeight = 32;

// The pane's own commands, for a pane whose owner hands over none: text, button caption, glyph, hint.
struct TPaneCommand {
  TViewAction Action;
  const char* Text;
  // Empty: the button takes Text without its "&".
  const char* Caption;
  const char* Glyph;
  // Empty: the tooltip falls back on Text in the same way.
  const char* Hint;
};

// The pane looks up these commands in FActs without checking for nullptr, so removing an entry
// here also means removing its uses in BuildActions, UpdateFlags and TViewerForm.
const TPaneCommand PaneCommands[] = {
    {vaReply, "Beantwoorden", "", "↩", "Beantwoorden (Ctrl+R)"},
    {vaReplyAll, "Allen beantwoorden", "Allen", "↩", "Allen beantwoorden (Ctrl+Shift+R)"},
    {vaForward, "Doorsturen", "", "↪", "Doorsturen (Ctrl+F)"},
    {vaRead, "Gelezen", "", "✉", "Gelezen / ongelezen (Ctrl+Q)"},
    {vaFlag, "Vlag aan/uit", "", "⚑", "Markeren met vlag (Ins)"},
    {vaPrint, "Afdrukken…", "", "🖨", "Afdrukken (Ctrl+P)"},
    {vaDelete, "Verwijderen", "", "🗑", "Verwijderen (Del)"},
    {vaSource, "Bron van bericht weergeven", "", "", ""},
    {vaSaveEml, "Opslaan als .eml…", "", "", ""},
    {vaPrintHtml, "Openen in browser", "", "", ""},
    {vaEditDraft, "Concept bewerken", "", "✏", "Dit concept openen om verder te schrijven (of dubbelklik op het concept)"},
};

// The more menu's entries, in order.
const TViewAction MoreActions[] = {vaSource, vaSaveEml, vaPrint, vaPrintHtml};

}  // namespace

// ---- construction ----

TMailView::TMailView(QWidget* AOwner) : TPanel(AOwner) {
  if (!Settings) Settings = new TAppSettings();  // a stand-alone viewer without a store
  SetRole(this, crBackground);
  SetControlColor(this, Colors().Background);

  // Fills the same area as FBody; ShowMessage and Clear show one of the two and hide the other.
  FEmpty = new TPaintBox(this);
  SetAlign(FEmpty, alClient);
  FEmpty->OnPaint = [this](TPaintBox*, QPainter& CV) { PaintEmpty(CV); };

  FHeader = new TMailHeader(this);
  SetAlign(FHeader, alTop);
  FHeader->OnWriteTo = [this](const std::string& Arg) {
    // OnAction is tested when the event comes, not here, so the owner can set it after
    // construction.
    if (OnAction) OnAction(this, vaMailto, Arg);
  };
  FHeader->hide();

  FActions = NewPanel(this, alTop, FontScaled(ActionsHeight), crBackground);
  FActions->setObjectName("MailActions");
  FActions->hide();
  BuildActions();
  BuildBanner();

  FAttach = NewPanel(this, alTop, 46, crBackground);
  FAttach->setObjectName("MailAttachments");
  FAttach->hide();

  FBody = NewPanel(this, alClient, 0, crBackground);
  FBody->setObjectName("MailBody");
  auto* L = new QVBoxLayout(FBody);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  FBody->hide();

  // Made even when there is a web view, so the text browser is at hand whenever the body has to be
  // shown without one.
  FHtmlPanel = new TMailTextBrowser(this, FBody);
  L->addWidget(FHtmlPanel);
  FHtmlPanel->hide();

  FWvParent = new TWVWindowParent(FBody);
  FWvParent->hide();
  // Without a usable web view no web engine object is made at all.
  if (WebViewAvailable()) {
    FWv = new TWVBrowser(this);
    FWv->SetScriptWorld(1);  // QWebEngineScript::ApplicationWorld: out of the page's reach
    FMailPage = new TWVMailPage(FWv, this);
    FMailPage->FindPart = [this](const QString& Id, TWVPart& P) { return FindPart(Id, P.MimeType, P.Data); };
    FMailPage->OnBlocked = [this](int N) {
      // The banner is refreshed only when the page blocked more than was already counted. The
      // larger of N and FStaticRemote is passed on, so the count does not drop below the static
      // one.
      if (N > FRemoteCount) UpdateBanner(std::max(N, FStaticRemote));
    };
    FWv->OnAfterCreated = [this] { WvAfterCreated(); };
    FWv->OnNavigationStarting = [this](TWVNavigationStartingArgs& A) { WvNavStarting(A); };
    FWv->OnNewWindowRequested = [this](TWVNewWindowRequestedArgs& A) { WvNewWindow(A); };
    FWv->OnWebMessageReceived = [](const TWVWebMessageReceivedArgs&) {};  // printing's message comes later
    FWv->OnLoadFinished = [this](bool Ok) { WvLoadFinished(Ok); };
    FWv->OnLinkHovered = [this](const QString& U) { ShowLinkTip(U); };
    FWvTimer = new TWVBrowserCreator(FWvParent, FWv, WvPollMs, false);
    FWvTimer->OnUnavailable = [this] { WvUnavailable(); };
    FWvTimer->Start();
  } else {
    // Makes BodyControl answer with the text browser from the start.
    FUseIPro = true;
  }

  // A child of the body but not in its layout, so it floats over the text and takes no room.
  FLinkTip = new QLabel(FBody);
  FLinkTip->setObjectName("LinkStatus");
  SetRole(FLinkTip, crKeep);
  FLinkTip->setMargin(4);
  FLinkTip->hide();
  // Qt sends an empty URL when the pointer leaves a link, and ShowLinkTip hides the line on that.
  connect(FHtmlPanel, &QTextBrowser::highlighted, this, [this](const QUrl& U) { ShowLinkTip(U.toString()); });
  // Comes last because it touches the header, banner, browser and link line, which must all exist.
  ApplyColors();
}

// The status line of the body: where the link under the pointer really leads.
void TMailView::ShowLinkTip(const QString& U) {
  FLinkTip->setText(U);
  FLinkTip->setVisible(!U.isEmpty());
  if (U.isEmpty()) return;
  // Leaves 4 pixels at each side, but never asks for less than 100. In a body of 600 by 400 the
  // line is at most 592 wide, and at a height of 24 it sits at (4, 372).
  FLinkTip->setMaximumWidth(std::max(100, FBody->width() - 8));
  FLinkTip->adjustSize();
  FLinkTip->move(4, FBody->height() - FLinkTip->height() - 4);
  // The web view or text browser would otherwise cover the line.
  FLinkTip->raise();
}

TMailView::~TMailView() {
  // The page must go before the profile TWVMailPage owns.
  if (FWv) FWv->ReleasePage();
}

// The action bar: reply, reply to all, forward, then the read, flag, print, dark, delete and more
// buttons by their glyphs, the translate button, and the draft button at the right.
void TMailView::BuildActions() {
  // Fills FActs before the row is built, since the buttons below take their actions from it.
  for (const TPaneCommand& C : PaneCommands) {
    auto* A = new QAction(T(C.Text), this);
    A->setIconText(*C.Caption ? T(C.Caption) : NoAmp(T(C.Text)));
    A->setToolTip(*C.Hint ? T(C.Hint) : NoAmp(T(C.Text)));
    SetActionGlyph(A, C.Glyph);
    // Only the flag has an on and off state of its own; the read command shows its state by its
    // glyph.
    A->setCheckable(C.Action == vaFlag);
    const TViewAction Act = C.Action;
    // Only the pane's own actions lead to ActClick. Actions that replace them through UseActions
    // keep the handlers their owner connected.
    connect(A, &QAction::triggered, this, [this, Act] { ActClick(Act); });
    FActs[C.Action] = A;
  }
  auto* Box = new QHBoxLayout(FActions);
  Box->setContentsMargins(14, 0, 14, 0);
  FActionRow = new TToolRow(FActions, ActionButtonHeight);
  FActionRow->setObjectName("MailActionRow");
  Box->addWidget(FActionRow);
  TToolRow& R = *FActionRow;
  for (TViewAction Act : {vaReply, vaReplyAll, vaForward}) FActBtns[Act] = R.AddAction(FActs[Act]);
  for (TViewAction Act : {vaRead, vaFlag, vaPrint}) FActBtns[Act] = R.AddAction(FActs[Act], fbGhost, 0, true);
  FBtnRead = FActBtns[vaRead];
  FBtnFlag = FActBtns[vaFlag];
  // A plain button without an action: the colours are a matter of this pane alone and are not
  // reported to the owner.
  FBtnDark = R.AddButton(NewButton(static_cast<QLayout*>(nullptr), "", "☀", fbGhost, [this](QObject*) { DarkClick(); },
                                   ActionButtonHeight),
                         0, true);
  FBtnDark->SetHint(T("Origineel / donker thema"));
  FActBtns[vaDelete] = R.AddAction(FActs[vaDelete], fbGhost, 0, true);
  FActBtns[vaDelete]->SetGlyphColor(Colors().Danger);
  // "More": the further commands, and those the row has no room for.
  TFlatButton* More = R.AddOverflow("⋯");
  More->setObjectName("MoreActions");
  FMenuTrans = new QMenu(this);
  BuildTransMenu();
  FBtnTrans = NewButton(static_cast<QLayout*>(nullptr), T("Vertalen"), "🌐", fbGhost, [this](QObject*) { TransClick(); },
                        ActionButtonHeight);
  FBtnTrans->setObjectName("TranslateButton");
  FBtnTrans->SetDropDown(true);
  FBtnTrans->SetDropDownMenu(FMenuTrans);
  // Runs when the menu is about to drop down, so its entries can be brought up to date first.
  FBtnTrans->OnDropDown = [this](QObject*) { TransMenuPopup(); };
  R.AddButton(FBtnTrans, 10);
  R.AddStretch();
  FBtnEdit = R.AddAction(FActs[vaEditDraft], fbAccent, 14);
  FBtnEdit->setObjectName("EditDraft");
  FActBtns[vaEditDraft] = FBtnEdit;
  // Hidden until SetDraftMode says that the message is a draft.
  FActs[vaEditDraft]->setVisible(false);
  // Captions go from the right: translate first, reply last; on a pane narrower still the buttons
  // move into "more", the least used first.
  R.SetDropOrder({FBtnTrans, FActBtns[vaForward], FActBtns[vaReplyAll], FActBtns[vaReply]});
  R.SetOverflowOrder({FActBtns[vaPrint], FActBtns[vaFlag], FActBtns[vaRead], FActBtns[vaForward], FActBtns[vaReplyAll],
                      FActBtns[vaDelete], FBtnEdit, FActBtns[vaReply]});
  UpdateTransButton();
  FMoreMenu = R.OverflowMenu();
  BuildMoreMenu();
}

// The overflow menu is given action pointers, so this must run again after UseActions has replaced
// entries of FActs.
void TMailView::BuildMoreMenu() {
  std::vector<QAction*> Extras;
  for (TViewAction Act : MoreActions) Extras.push_back(FActs[Act]);
  FActionRow->SetOverflowExtras(Extras);
}

void TMailView::UseActions(const TViewActions& Actions) {
  // The owner's draft action arrives with its own visibility; the current state is kept and put on
  // the new action below.
  const bool Draft = FActs[vaEditDraft]->isVisible();
  for (const auto& [Act, A] : Actions) {
    // A null entry leaves the action the pane already has.
    if (!A) continue;
    FActs[Act] = A;
    // Some commands, such as vaSource, have no button and appear only in the menu.
    if (const auto It = FActBtns.find(Act); It != FActBtns.end()) It->second->SetAction(A);
  }
  FActs[vaEditDraft]->setVisible(Draft);
  BuildMoreMenu();
  // The new actions do not yet know this message's state; this sets their check mark and glyph.
  UpdateFlags(FMsg.Summary.IsRead, FMsg.Summary.IsFlagged, FMsg.Summary.LabelIdx);
  LayoutActions();
}

QAction* TMailView::ActionOf(TViewAction A) const {
  const auto It = FActs.find(A);
  return It == FActs.end() ? nullptr : It->second;
}

TFlatButton* TMailView::ActionButton(TViewAction A) const {
  const auto It = FActBtns.find(A);
  return It == FActBtns.end() ? nullptr : It->second;
}

void TMailView::BuildBanner() {
  FBanner = NewPanel(this, alTop, BannerHeight, crKeep);
  FBanner->setObjectName("RemoteBanner");
  // The notice, cut off at the right where the pane is narrow, and the button at the right end.
  auto* Row = new QHBoxLayout(FBanner);
  Row->setContentsMargins(14, 0, 8, 0);
  Row->setSpacing(8);
  auto* Notice = new QVBoxLayout;
  Row->addLayout(Notice, 1);
  // Brings the text down to about the button's middle; the stretch below takes the remaining
  // height.
  Notice->addSpacing(FontScaled(9));
  FBannerLbl = NewLabel(Notice, QStr(TR("  🛡  Externe afbeeldingen werden geblokkeerd om je privacy te beschermen.")), crBackground);
  SetRole(FBannerLbl, crKeep);
  // Lets the notice be narrower than its text, so it does not force a minimum width on the pane.
  FBannerLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Notice->addStretch(1);
  FBannerBtn = NewButton(Row, QStr(TR("Afbeeldingen tonen")), "", fbLink, [this](QObject*) { ShowImagesClick(); }, 32);
  FBannerBtn->setObjectName("ShowImages");
  // Grows beyond the scaled height when the button and text need more, as with a large font.
  FBanner->resize(FBanner->width(), std::max(FontScaled(BannerHeight), Row->sizeHint().height()));
  FBanner->hide();
}

void TMailView::resizeEvent(QResizeEvent* E) {
  TPanel::resizeEvent(E);
  // The attachments depend on the width; without a message there are none to place.
  if (FHasMsg) LayoutAttachments();
}

// ---- painting ----

void TMailView::PaintEmpty(QPainter& CV) {
  const TThemeColors& C = Colors();
  const int W = FEmpty->width(), H = FEmpty->height();
  CV.fillRect(FEmpty->rect(), ToQColor(C.Background));
  CV.setFont(GlyphFont(54));
  CV.setPen(ToQColor(Blend(C.Background, C.SubText, 45)));
  DrawTextIn(CV, QRect(0, H / 2 - 110, W, 100), "✉", taCenter, true, true);
  CV.setFont(UiFont(Settings->FontName, Settings->FontSize + 4));
  CV.setPen(ToQColor(C.SubText));
  DrawTextIn(CV, QRect(0, H / 2 - 4, W, 30), QStr(TR("Selecteer een bericht om te lezen")), taCenter, true, true);
  CV.setFont(UiFont(Settings->FontName, Settings->FontSize));
  CV.setPen(ToQColor(Blend(C.Background, C.SubText, 70)));
  DrawTextIn(CV, QRect(0, H / 2 + 28, W, 24), QStr(TR("Ctrl+N nieuw bericht  •  F5 ophalen  •  Ctrl+E zoeken")), taCenter, true,
             true);
}

// ---- actions ----

void TMailView::ActClick(TViewAction A) {
  if (OnAction) OnAction(this, A, std::string());
}

void TMailView::UpdateDarkButton() {
  // A message without HTML has no sent appearance to switch to, so the button is hidden.
  FBtnDark->setVisible(FHasMsg && !FMsg.BodyHtml.empty());
  if (FShowOriginal) {
    // Glyph and hint tell what a click will bring, not what is shown now: the moon appears while
    // the original is on screen.
    FBtnDark->SetGlyph("🌙");
    FBtnDark->SetHint(QStr(TR("Toon in de leesvak-kleuren")));
  } else {
    FBtnDark->SetGlyph("☀");
    FBtnDark->SetHint(QStr(TR("Toon exact zoals verzonden (witte pagina)")));
  }
  // Showing or hiding the button changes the room left for the other captions.
  LayoutActions();
}

// The row fits its captions to the pane's width (see TToolRow); a button shown or hidden refits it.
void TMailView::LayoutActions() {
  // The row may not exist yet when this is called early in construction.
  if (FActionRow) FActionRow->Relayout();
}

void TMailView::DarkClick() {
  FShowOriginal = !FShowOriginal;
  UpdateDarkButton();
  RenderBody();
}

void TMailView::ShowImagesClick() {
  // Holds for this message only: ShowMessage sets it back to false, while DarkClick and
  // ApplyColors render with it unchanged.
  FAllowImages = true;
  FBanner->hide();
  RenderBody();
}

// ---- states ----

void TMailView::Restack() {
  // Docked top bands in this order: header, actions, banner, attachments.
  for (QWidget* W : {static_cast<QWidget*>(FHeader), static_cast<QWidget*>(FActions), static_cast<QWidget*>(FBanner),
                     static_cast<QWidget*>(FAttach)}) {
    // Undocking a band and docking it again puts it behind those already handled, so the order of
    // the loop becomes the order from the top.
    SetAlign(W, alNone);
    SetAlign(W, alTop);
  }
}

void TMailView::ShowMessage(const TMsgFull& M, TColor AccColor) {
  FMsg = M;
  // Works on the pane's copy and comes before the steps that look at BodyHtml, such as
  // UpdateDarkButton.
  AdoptHtmlText(FMsg);
  // Every call gets a new number, even when the same message is shown again.
  ++FMsgSerial;
  FImages.clear();
  FHasMsg = true;
  // Kept because UpdateFlags fills the header again and needs the colour then.
  FAccColor = AccColor;
  // Every HTML message starts in the reading-pane colours; only the toggle shows it as sent.
  FPrinting = FAllowImages = FShowOriginal = FTranslated = false;
  UpdateTransButton();
  FEmpty->hide();
  FHeader->show();
  FActions->show();
  FBody->show();
  FHeader->SetMessage(FMsg, AccColor);
  ShowBodyControl(true);
  Restack();
  UpdateFlags(M.Summary.IsRead, M.Summary.IsFlagged, M.Summary.LabelIdx);
  BuildAttachments();
  UpdateDarkButton();
  // Comes after the flags are reset and the bands are filled, as the body depends on the choices
  // for colours and images. The draft mode is not reset here; the caller sets it with
  // SetDraftMode.
  RenderBody();
  if (OnShown) OnShown();
}

void TMailView::UpdateFlags(bool IsRead, bool IsFlagged, int32_t LabelIdx) {
  // Kept in FMsg, so that a later UseActions can put the same state on new actions.
  FMsg.Summary.IsRead = IsRead;
  FMsg.Summary.IsFlagged = IsFlagged;
  FMsg.Summary.LabelIdx = LabelIdx;
  // The flag and read commands show the message's state wherever they appear.
  FActs[vaFlag]->setChecked(IsFlagged);
  // setChecked and a new glyph do not trigger the commands, so showing the state cannot send one
  // back to the owner.
  SetActionGlyph(FActs[vaRead], IsRead ? "✉" : "●");
  FBtnFlag->SetDown(IsFlagged);
  FBtnFlag->SetGlyphColor(IsFlagged ? Colors().Danger : clNone);
  FBtnRead->SetGlyph(IsRead ? "✉" : "●");
  FBtnRead->SetGlyphColor(IsRead ? clNone : Colors().Unread);
  FBtnFlag->update();
  FBtnRead->update();
  FHeader->SetMessage(FMsg, FAccColor);
}

void TMailView::SetDraftMode(bool B) {
  FDraftMode = B;
  // The action carries the state over when UseActions replaces it; the button is switched along
  // with it.
  FActs[vaEditDraft]->setVisible(B);
  FBtnEdit->setVisible(B);
  LayoutActions();
  if (OnShown) OnShown();
}

void TMailView::Clear() {
  FMsg = TMsgFull();
  // From here on resizeEvent and ApplyColors leave attachments and body alone.
  FHasMsg = false;
  FHeader->Clear();
  FHeader->hide();
  FActions->hide();
  FBanner->hide();
  FAttach->hide();
  // Hides the control that shows the body before the panel around it is hidden.
  ShowBodyControl(false);
  FBody->hide();
  FEmpty->show();
  FEmpty->update();
  if (OnShown) OnShown();
}

void TMailView::ApplyColors() {
  const TThemeColors& C = Colors();
  SetControlColor(this, C.Background);
  SetControlColor(FBanner, Blend(C.Background, C.Accent, 18));
  QPalette P = FBannerLbl->palette();
  P.setColor(QPalette::WindowText, ToQColor(C.Text));
  FBannerLbl->setPalette(P);
  FLinkTip->setStyleSheet(QString("background:%1;color:%2;border:1px solid %3;")
                              .arg(QStr(ColorToHex(C.Toolbar)), QStr(ColorToHex(C.Text)), QStr(ColorToHex(C.Border))));
  QFont LF = UiFont(Settings->FontName, Settings->FontSize + 1);
  FHtmlPanel->document()->setDefaultFont(LF);
  FActions->resize(FActions->width(), FontScaled(ActionsHeight));
  ApplyTheme(this);
  // Measured after ApplyTheme, because the size the banner asks for depends on the fonts of its
  // label and button.
  FBanner->resize(FBanner->width(), std::max(FontScaled(BannerHeight), FBanner->layout()->sizeHint().height()));
  FHeader->ApplyColors();
  DarkScrollBars(FHtmlPanel);
  if (FHasMsg) {
    UpdateDarkButton();
    // The colours are part of the rendered body, so a new theme needs it rendered again. The
    // choices for images and original colours stay as they are.
    RenderBody();
  }
  FEmpty->update();
}

// Also false while the pane itself is hidden, as Qt's isVisible takes the parents into account.
bool TMailView::BannerVisible() const { return FBanner->isVisible(); }

QTextBrowser* TMailView::LightBrowser() const { return FHtmlPanel; }

QWidget* TMailView::BodyControl() const {
  // Both controls are children of FBody, so the parent of the result is the body panel; the
  // conversation column measures its height that way.
  return FUseIPro ? static_cast<QWidget*>(FHtmlPanel) : static_cast<QWidget*>(FWvParent);
}

QString TMailView::HoverText() const { return FLinkTip->isVisible() ? FLinkTip->text() : QString(); }

// ---- the stand-alone window ----

TViewerForm::TViewerForm(QWidget* AOwner) : QWidget(AOwner, Qt::Window) {
  // The window deletes itself when closed, so it must be made with new, and pointers to it end
  // there.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStr(TR("Bericht")));
  resize(900, 760);
  // Settings may still be missing in a stand-alone viewer; the pane made below creates it.
  setFont(UiFont(Settings ? Settings->FontName : std::string(), Settings ? Settings->FontSize : 0));
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  View = new TMailView(this);
  L->addWidget(View);
  // The pane's commands with the keys their hints name, working anywhere in this window.
  FCommands = new TCommandTable(this);
  // Portable text reads the key names the same in every interface language.
  auto Key = [](const char* K) { return QKeySequence(QString::fromLatin1(K), QKeySequence::PortableText); };
  const struct {
    TViewAction Act;
    const char* Keys;
  } Keyed[] = {{vaReply, "Ctrl+R"},    {vaReplyAll, "Ctrl+Shift+R"}, {vaForward, "Ctrl+F"}, {vaRead, "Ctrl+Q"},
               {vaFlag, "Ins"},        {vaPrint, "Ctrl+P"},          {vaDelete, "Del"},     {vaSource, ""},
               {vaSaveEml, ""},        {vaPrintHtml, ""},            {vaEditDraft, ""}};
  TMailView::TViewActions Acts;
  for (const auto& K : Keyed) {
    QAction* Own = View->ActionOf(K.Act);
    // Text, glyph, hint and caption are copied from the pane's own action, so they are written
    // down only once, in PaneCommands.
    QAction* A = FCommands->Add(K.Act, Own->text(), ActionGlyph(Own), {}, Own->toolTip(), Own->iconText());
    if (*K.Keys) A->setShortcut(Key(K.Keys));
    A->setCheckable(Own->isCheckable());
    const TViewAction Act = K.Act;
    connect(A, &QAction::triggered, this, [this, Act] {
      // OnAction is read at the time of the click, so it can be set after the window has been
      // made.
      if (View->OnAction) View->OnAction(View, Act, std::string());
    });
    Acts[K.Act] = A;
  }
  FCommands->SetEditKeys(vaFlag, ekEditKeeps);
  FCommands->SetEditKeys(vaDelete, ekEditKeeps);
  FCommands->SetEditKeys(vaPrint, ekEditKeeps);
  // Buttons, menu entries and shortcuts now share one action per command, so a check mark or a new
  // glyph shows in all of them.
  View->UseActions(Acts);
  QWidget* Main = AOwner ? AOwner->window() : nullptr;
  // Without an owner the window is centred on the screen's free area, and without a screen on a
  // fixed rectangle.
  const QRect Around = Main ? Main->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 900, 760));
  // Subtracts half of 900 by 760: around a centre of (960, 540) the window starts at (510, 160).
  move(Around.center() - QPoint(450, 380));
  ThemeForm(this);
}

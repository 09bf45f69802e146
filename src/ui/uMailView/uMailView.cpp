// uMailView.cpp — the reading pane's frame: construction, header, actions, flags and states.
#include "uMailView.h"

#include <QApplication>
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

namespace {

QString T(const char* Dutch) { return QString::fromStdString(TR(Dutch)); }  // for texts from tables

TThemeColors& Colors() { return Settings->Colors; }

constexpr int ActionsHeight = 46;
constexpr int BannerHeight = 36;
constexpr int WvPollMs = 150;

struct TActionDef {
  const char* Caption;
  const char* Glyph;
  int Action;  // -1: the dark toggle, -2: the more menu
  const char* Hint;
};

const TActionDef ActionDefs[] = {
    {"Beantwoorden", "↩", vaReply, "Beantwoorden (Ctrl+R)"},
    {"Allen", "↩", vaReplyAll, "Allen beantwoorden (Ctrl+Shift+R)"},
    {"Doorsturen", "↪", vaForward, "Doorsturen (Ctrl+F)"},
    {"", "✉", vaRead, "Gelezen / ongelezen (Ctrl+Q)"},
    {"", "⚑", vaFlag, "Markeren met vlag (Ins)"},
    {"", "🖨", vaPrint, "Afdrukken (Ctrl+P)"},
    {"", "☀", -1, "Origineel / donker thema"},
    {"", "🗑", vaDelete, "Verwijderen (Del)"},
    {"", "⋯", -2, "Meer acties"},
};

}  // namespace

// ---- construction ----

TMailView::TMailView(QWidget* AOwner) : TPanel(AOwner) {
  if (!Settings) Settings = new TAppSettings();  // a stand-alone viewer without a store
  SetRole(this, crBackground);
  SetControlColor(this, Colors().Background);

  FEmpty = new TPaintBox(this);
  SetAlign(FEmpty, alClient);
  FEmpty->OnPaint = [this](TPaintBox*, QPainter& CV) { PaintEmpty(CV); };

  FHeader = new TMailHeader(this);
  SetAlign(FHeader, alTop);
  FHeader->OnWriteTo = [this](const std::string& Arg) {
    if (OnAction) OnAction(this, vaMailto, Arg);
  };
  FHeader->hide();

  FActions = NewPanel(this, alTop, ActionsHeight, crBackground);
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
    FUseIPro = true;
  }

  FLinkTip = new QLabel(FBody);
  FLinkTip->setObjectName("LinkStatus");
  SetRole(FLinkTip, crKeep);
  FLinkTip->setMargin(4);
  FLinkTip->hide();
  connect(FHtmlPanel, &QTextBrowser::highlighted, this, [this](const QUrl& U) { ShowLinkTip(U.toString()); });
  ApplyColors();
}

// The status line of the body: where the link under the pointer really leads.
void TMailView::ShowLinkTip(const QString& U) {
  FLinkTip->setText(U);
  FLinkTip->setVisible(!U.isEmpty());
  if (U.isEmpty()) return;
  FLinkTip->setMaximumWidth(std::max(100, FBody->width() - 8));
  FLinkTip->adjustSize();
  FLinkTip->move(4, FBody->height() - FLinkTip->height() - 4);
  FLinkTip->raise();
}

TMailView::~TMailView() {
  // The page must go before the profile TWVMailPage owns.
  if (FWv) FWv->ReleasePage();
}

void TMailView::BuildActions() {
  int X = 14;
  for (const auto& D : ActionDefs) {
    TFlatButton* B = NewButton(FActions, *D.Caption ? T(D.Caption) : QString(), D.Glyph, fbGhost,
                               [this](QObject* S) { ActClick(S); }, X, 6, 0, 32);
    B->SetHint(T(D.Hint));
    SetItemId(B, D.Action);
    if (D.Action == vaRead) FBtnRead = B;
    if (D.Action == vaFlag) FBtnFlag = B;
    if (D.Action == vaDelete) B->SetGlyphColor(Colors().Danger);
    if (D.Action == -1) {
      FBtnDark = B;
      B->OnClick = [this](QObject*) { DarkClick(); };
    }
    if (D.Action == -2) B->OnClick = [this](QObject* S) { MoreClick(S); };
    X += B->width() + 4;
    B->setProperty("tvCaption", B->Caption());
    FActionButtons.push_back(B);
  }
  FMenuTrans = new QMenu(this);
  BuildTransMenu();
  FBtnTrans = NewButton(FActions, QStr(TR("Vertalen")), "🌐", fbGhost, [this](QObject*) { TransClick(); }, X, 6, 0, 32);
  FBtnTrans->SetDropDown(true);
  FBtnTrans->SetDropDownMenu(FMenuTrans);
  FBtnTrans->OnDropDown = [this](QObject*) { TransMenuPopup(); };
  FActionButtons.push_back(FBtnTrans);
  UpdateTransButton();

  FBtnEdit = NewButton(FActions, QStr(TR("Concept bewerken")), "✏", fbAccent, [this](QObject* S) { ActClick(S); }, 0, 6, 0, 32);
  FBtnEdit->FitWidth(14);
  SetItemId(FBtnEdit, vaEditDraft);
  FBtnEdit->SetHint(QStr(TR("Dit concept openen om verder te schrijven (of dubbelklik op het concept)")));
  FBtnEdit->hide();

  FMoreMenu = new QMenu(this);
  const std::pair<const char*, TViewAction> More[] = {{"Bron van bericht weergeven", vaSource},
                                                      {"Opslaan als .eml…", vaSaveEml},
                                                      {"Afdrukken…", vaPrint},
                                                      {"Openen in browser", vaPrintHtml}};
  for (const auto& [Cap, Act] : More)
    FMoreMenu->addAction(NewMenuItem(FMoreMenu, T(Cap), [this](QObject* S) { ActClick(S); }, Act));
}

void TMailView::BuildBanner() {
  FBanner = NewPanel(this, alTop, BannerHeight, crKeep);
  FBanner->setObjectName("RemoteBanner");
  FBannerLbl = NewLabel(FBanner, QStr(TR("  🛡  Externe afbeeldingen werden geblokkeerd om je privacy te beschermen.")), 14, 9, crBackground);
  SetRole(FBannerLbl, crKeep);
  FBannerBtn = NewButton(FBanner, QStr(TR("Afbeeldingen tonen")), "", fbLink, [this](QObject*) { ShowImagesClick(); }, 0, 2, 0, 32);
  FBannerBtn->setObjectName("ShowImages");
  FBanner->hide();
}

void TMailView::resizeEvent(QResizeEvent* E) {
  TPanel::resizeEvent(E);
  PlaceRightButtons();
  LayoutActions();
  if (FHasMsg) LayoutAttachments();
}

// The bands span the pane's width, also while hidden and not yet laid out.
void TMailView::PlaceRightButtons() {
  FBtnEdit->move(width() - FBtnEdit->width() - 14, 7);
  FBannerBtn->move(width() - FBannerBtn->width() - 8, 2);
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

void TMailView::ActClick(QObject* Sender) {
  if (OnAction) OnAction(this, static_cast<TViewAction>(ItemId(Sender)), std::string());
}

void TMailView::PopupBelow(QMenu* M, QWidget* Button) {
  ThemeMenu(M);
  M->popup(Button->mapToGlobal(QPoint(0, Button->height() + 2)));
}

void TMailView::MoreClick(QObject* Sender) { PopupBelow(FMoreMenu, static_cast<QWidget*>(Sender)); }

void TMailView::UpdateDarkButton() {
  FBtnDark->setVisible(FHasMsg && !FMsg.BodyHtml.empty());
  if (FShowOriginal) {
    FBtnDark->SetGlyph("🌙");
    FBtnDark->SetHint(QStr(TR("Toon in de leesvak-kleuren")));
  } else {
    FBtnDark->SetGlyph("☀");
    FBtnDark->SetHint(QStr(TR("Toon exact zoals verzonden (witte pagina)")));
  }
  LayoutActions();
}

// The visible action buttons left to right, so a hidden one leaves no gap. On a narrow pane the
// captions go from the right (translate first, reply last) until the row fits; hints keep the names.
void TMailView::LayoutActions() {
  if (!FBtnEdit) return;  // a resize while the bar is still being built
  const int Room = width() - (FBtnEdit->isHidden() ? 14 : FBtnEdit->width() + 28);
  auto RowWidth = [&] {
    int X = 14;
    for (TFlatButton* B : FActionButtons)
      if (!B->isHidden()) X += B->width() + 4;
    return X - 4;
  };
  for (TFlatButton* B : FActionButtons) FitActionButton(B, true);
  for (auto It = FActionButtons.rbegin(); It != FActionButtons.rend() && RowWidth() > Room; ++It)
    FitActionButton(*It, false);
  int X = 14;
  for (TFlatButton* B : FActionButtons) {
    if (B->isHidden()) continue;
    B->move(X, 6);
    X += B->width() + 4;
  }
}

void TMailView::FitActionButton(TFlatButton* B, bool Captioned) {
  const QString Want = Captioned ? B->property("tvCaption").toString() : QString();
  if (B->Caption() == Want && B->width() > 0) return;
  B->SetCaption(Want);
  B->FitWidth(B == FBtnTrans ? 10 : 0);
}

void TMailView::DarkClick() {
  FShowOriginal = !FShowOriginal;
  UpdateDarkButton();
  RenderBody();
}

void TMailView::ShowImagesClick() {
  FAllowImages = true;
  FBanner->hide();
  RenderBody();
}

// ---- states ----

void TMailView::Restack() {
  // Docked top bands in this order: header, actions, banner, attachments.
  for (QWidget* W : {static_cast<QWidget*>(FHeader), static_cast<QWidget*>(FActions), static_cast<QWidget*>(FBanner),
                     static_cast<QWidget*>(FAttach)}) {
    SetAlign(W, alNone);
    SetAlign(W, alTop);
  }
}

void TMailView::ShowMessage(const TMsgFull& M, TColor AccColor) {
  FMsg = M;
  AdoptHtmlText(FMsg);
  ++FMsgSerial;
  FImages.clear();
  FHasMsg = true;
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
  PlaceRightButtons();
  UpdateFlags(M.Summary.IsRead, M.Summary.IsFlagged, M.Summary.LabelIdx);
  BuildAttachments();
  UpdateDarkButton();
  RenderBody();
}

void TMailView::UpdateFlags(bool IsRead, bool IsFlagged, int32_t LabelIdx) {
  FMsg.Summary.IsRead = IsRead;
  FMsg.Summary.IsFlagged = IsFlagged;
  FMsg.Summary.LabelIdx = LabelIdx;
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
  FBtnEdit->setVisible(B);
  PlaceRightButtons();
  LayoutActions();
}

void TMailView::Clear() {
  FMsg = TMsgFull();
  FHasMsg = false;
  FHeader->Clear();
  FHeader->hide();
  FActions->hide();
  FBanner->hide();
  FAttach->hide();
  ShowBodyControl(false);
  FBody->hide();
  FEmpty->show();
  FEmpty->update();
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
  ApplyTheme(this);
  FHeader->ApplyColors();
  DarkScrollBars(FHtmlPanel);
  if (FHasMsg) {
    UpdateDarkButton();
    RenderBody();
  }
  FEmpty->update();
}

bool TMailView::BannerVisible() const { return FBanner->isVisible(); }

QTextBrowser* TMailView::LightBrowser() const { return FHtmlPanel; }

QWidget* TMailView::BodyControl() const {
  return FUseIPro ? static_cast<QWidget*>(FHtmlPanel) : static_cast<QWidget*>(FWvParent);
}

QString TMailView::HoverText() const { return FLinkTip->isVisible() ? FLinkTip->text() : QString(); }

// ---- the stand-alone window ----

TViewerForm::TViewerForm(QWidget* AOwner) : QWidget(AOwner, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStr(TR("Bericht")));
  resize(900, 760);
  setFont(UiFont(Settings ? Settings->FontName : std::string(), Settings ? Settings->FontSize : 0));
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  View = new TMailView(this);
  L->addWidget(View);
  QWidget* Main = AOwner ? AOwner->window() : nullptr;
  const QRect Around = Main ? Main->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 900, 760));
  move(Around.center() - QPoint(450, 380));
  ThemeForm(this);
}

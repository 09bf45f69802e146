// uMain_Layout.cpp — building the main window in code, re-arranging it for the preview position and
// density, and applying a theme or settings change to it.
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTimer>

#include "uLang.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_List.h"
#include "uSettings.h"
#include "uTaskbar.h"

namespace {

constexpr int ToolbarHeight = 60;
constexpr int ButtonTop = 11, ButtonHeight = 38;
constexpr int MinRightListWidth = 320;
constexpr int MinSearchWidth = 300;
constexpr int NarrowSearchWidth = 220;  // below this "new message" gives up its caption first
constexpr int LeastSearchWidth = 120;  // the glyph, a few letters and the scope arrow

QString T(const char* Dutch) { return QStr(TR(Dutch)); }

// The program has no icon file: an envelope in the accent colour on a rounded square.
QIcon EnvelopeIcon() {
  QIcon Icon;
  for (int Size : {16, 24, 32, 48, 64}) {
    QPixmap P(Size, Size);
    P.fill(Qt::transparent);
    QPainter CV(&P);
    CV.setRenderHint(QPainter::Antialiasing);
    CV.setPen(Qt::NoPen);
    CV.setBrush(ToQColor(Settings ? Settings->Colors.Accent : RGB(255, 145, 0)));
    CV.drawRoundedRect(QRectF(0, 0, Size, Size), Size / 5.0, Size / 5.0);
    const QRectF Env(Size * 0.18, Size * 0.3, Size * 0.64, Size * 0.42);
    CV.setPen(QPen(Qt::white, std::max(1.0, Size / 16.0)));
    CV.setBrush(Qt::NoBrush);
    CV.drawRect(Env);
    CV.drawPolyline(QPolygonF({Env.topLeft(), QPointF(Env.center().x(), Env.center().y() + Size * 0.04), Env.topRight()}));
    CV.end();
    Icon.addPixmap(P);
  }
  return Icon;
}

// Splitter handles filled in the theme's border colour at paint time. A style sheet would do it too,
// but setting a new one re-polishes every pane inside and hands back the palettes of the old theme.
class TFlatHandle : public QSplitterHandle {
public:
  using QSplitterHandle::QSplitterHandle;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter CV(this);
    CV.fillRect(rect(), ToQColor(Settings ? Settings->Colors.Border : RGB(60, 60, 60)));
  }
};

class TFlatSplitter : public QSplitter {
public:
  TFlatSplitter(Qt::Orientation O, QWidget* Parent) : QSplitter(O, Parent) {}

protected:
  QSplitterHandle* createHandle() override { return new TFlatHandle(orientation(), this); }
};

}  // namespace

void TMainForm::BuildUI() {
  BuildToolbar();
  FStatus = NewPanel(this, alBottom, 28, crToolbar);
  FStatus->setObjectName("FStatus");
  FStatusLbl = NewLabel(FStatus, T("Klaar"), 14, 6, crSubtext);
  FStatusLbl->setObjectName("FStatusLbl");
  FStatusRight = NewLabel(FStatus, "", 0, 6, crSubtext);
  FStatusRight->setObjectName("FStatusRight");
  SetPadding(FStatus, 0, 6, 16, 0);
  SetAlign(FStatusRight, alRight);
  FProgress = new TPaintBox(FStatus);
  FProgress->setGeometry(420, 11, 220, 6);
  // painted by the list's status line
  FProgress->hide();

  FSplit1 = new TFlatSplitter(Qt::Horizontal, DockHost(this));
  FSplit1->setObjectName("FSplit1");
  SetAlign(FSplit1, alClient);
  BuildSidebar();
  FSplit2 = new TFlatSplitter(Qt::Horizontal, FSplit1);
  FSplit2->setObjectName("FSplit2");
  FSplit1->addWidget(FSplit2);
  for (QSplitter* S : {FSplit1, FSplit2}) {
    S->setHandleWidth(3);
    S->setChildrenCollapsible(false);
    S->setOpaqueResize(true);
  }
  FSplit1->setStretchFactor(0, 0);
  FSplit1->setStretchFactor(1, 1);
  BuildList();
  FView = new TMailView(FSplit2);
  FView->setObjectName("FView");
  FSplit2->addWidget(FView);
  FSplit2->setStretchFactor(0, 0);
  FSplit2->setStretchFactor(1, 1);
  FView->OnAction = [this](QObject*, TViewAction A, const std::string&) { ViewAction(A); };
  FView->Clear();
  BuildMenus();

  FMailtoTimer = new QTimer(this);
  FMailtoTimer->setInterval(400);
  connect(FMailtoTimer, &QTimer::timeout, this, &TMainForm::MailtoTimer);

  const QIcon Icon = QApplication::windowIcon().isNull() ? EnvelopeIcon() : QApplication::windowIcon();
  setWindowIcon(Icon);
  FTray = new QSystemTrayIcon(Icon, this);
  SetTaskbarTray(FTray, Icon);
  FTray->setToolTip(T("Tovan Mail"));
  connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason R) {
    if (R == QSystemTrayIcon::Trigger || R == QSystemTrayIcon::DoubleClick) TrayClick();
  });
  BuildListControl();
  BuildSyncControl();
}

TFlatButton* TMainForm::ToolButton(const char* Cap, const char* Glyph, TFlatKind Kind, TNotifyEvent Handler,
                                   const char* Hint, int& X) {
  TFlatButton* B = NewButton(FToolbar, Cap ? T(Cap) : QString(), Glyph, Kind, std::move(Handler), X, ButtonTop, 0,
                             ButtonHeight);
  B->SetHint(T(Hint));
  X = B->geometry().right() + 1 + 4;
  FToolItems.push_back({B, B->Caption()});
  return B;
}

void TMainForm::ToolDivider(int& X) {
  TPanel* D = NewPanel(FToolbar, alNone, 0, crBorder);
  D->setGeometry(X + 4, 18, 1, 24);
  X += 12;
  FToolItems.push_back({D, QString()});
}

void TMainForm::BuildToolbar() {
  FToolbar = NewPanel(this, alTop, ToolbarHeight, crToolbar);
  FToolbar->setObjectName("FToolbar");
  NewPanel(this, alTop, 1, crBorder);
  FBrand = NewLabel(FToolbar, T("✉  Tovan Mail"), 20, 15, crAccent);
  FBrand->setObjectName("FBrand");

  int X = 220;
  FBtnNew = ToolButton("Nieuw bericht", "✚", fbAccent, [this](QObject*) { ActNew(); }, "Nieuw bericht (Ctrl+N)", X);
  FBtnNew->setObjectName("FBtnNew");
  FSyncMenu = NewMenu("FSyncMenu");
  AddItems(FSyncMenu,
           {{1, "Postvak IN, Verzonden en Concepten (snel)"}, {2, "Alle mappen ophalen"}, {3, "Deze map ophalen"}},
           [this](QObject* S) { SyncMenuClick(S); });
  FBtnSync = NewButton(FToolbar, T("Ophalen"), "⟳", fbGhost, [this](QObject*) { ActSync(); }, X, ButtonTop, 0,
                       ButtonHeight);
  FBtnSync->setObjectName("FBtnSync");
  FBtnSync->SetHint(T("Ophalen (F5) – pijltje: alle mappen of deze map"));
  FBtnSync->SetDropDownMenu(FSyncMenu);
  FBtnSync->SetDropDown(true);
  FBtnSync->FitWidth(0);
  X = FBtnSync->geometry().right() + 1 + 4;
  FToolItems.push_back({FBtnSync, FBtnSync->Caption()});
  ToolDivider(X);
  ToolButton("Beantwoorden", "↩", fbGhost, [this](QObject*) { ActReply(); }, "Beantwoorden (Ctrl+R)", X);
  ToolButton("Allen", "↩", fbGhost, [this](QObject*) { ActReplyAll(); }, "Allen beantwoorden (Ctrl+Shift+R)", X);
  ToolButton("Doorsturen", "↪", fbGhost, [this](QObject*) { ActForward(); }, "Doorsturen (Ctrl+F)", X);
  ToolDivider(X);
  TFlatButton* Del = ToolButton("Verwijderen", "🗑", fbGhost, [this](QObject*) { ActDelete(); },
                                "Verwijderen (Del) – Shift+Del = definitief", X);
  Del->SetGlyphColor(Settings ? Settings->Colors.Danger : clNone);
  Del->setObjectName("FBtnDelete");
  FBtnRead = ToolButton("Gelezen", "✉", fbGhost, [this](QObject*) { ActToggleRead(); },
                        "Gelezen / ongelezen (Ctrl+Q / Ctrl+U)", X);
  FBtnFlag = ToolButton("Vlag", "⚑", fbGhost, [this](QObject*) { ActToggleFlag(); }, "Markeren met vlag (Ins)", X);
  FLabelMenu = NewMenu("FLabelMenu");
  std::vector<std::pair<int, const char*>> Labels;
  for (int I = 0; I < LabelCount; ++I) Labels.push_back({I, LabelNames[I]});
  AddItems(FLabelMenu, Labels, [this](QObject* S) { ActLabelClick(S); });
  for (QAction* A : FLabelMenu->actions()) SetLabelIndex(A, ItemId(A));
  FMoveMenu = NewMenu("FMoveMenu");
  for (auto [Btn, Cap, Glyph, Hint, Menu] :
       {std::tuple{&FBtnLabel, "Label", "◆", "Kleurlabel toekennen", FLabelMenu},
        std::tuple{&FBtnMove, "Verplaatsen", "📁", "Naar map verplaatsen", FMoveMenu}}) {
    *Btn = NewButton(FToolbar, T(Cap), Glyph, fbGhost, nullptr, X, ButtonTop, 0, ButtonHeight);
    (*Btn)->SetHint(T(Hint));
    (*Btn)->SetDropDownMenu(Menu);
    (*Btn)->SetDropDown(true);
    (*Btn)->FitWidth(0);
    X = (*Btn)->geometry().right() + 1 + 4;
    FToolItems.push_back({*Btn, (*Btn)->Caption()});
  }
  FBtnMove->OnDropDown = [this](QObject*) { FillMoveMenu(); };
  FBtnRead->setObjectName("FBtnRead");
  FBtnFlag->setObjectName("FBtnFlag");
  FBtnLabel->setObjectName("FBtnLabel");
  FBtnMove->setObjectName("FBtnMove");

  // Right-hand side, from the right edge: help, settings, address book, accounts, search.
  TPanel* Right = NewPanel(FToolbar, alRight, 0, crToolbar);
  Right->setObjectName("FToolRight");
  TFlatButton* Help = NewButton(Right, T("Help"), "?", fbGhost, [this](QObject*) { ActHelp(); }, 0, ButtonTop, 0,
                                ButtonHeight);
  Help->SetHint(T("Handleiding openen (F1)"));
  FHelpCaption = Help->Caption();
  Help->FitWidth(8);
  Help->setObjectName("FBtnHelp");
  struct TIconBtn { const char* Name; const char* Glyph; const char* Hint; TNotifyEvent Click; };
  const TIconBtn Icons[] = {
      {"FBtnSettings", "⚙", "Instellingen", [this](QObject*) { ActSettings(); }},
      {"FBtnAddressBook", "📇", "Adresboek", [this](QObject*) { ActAddressBook(); }},
      {"FBtnAccounts", "👤", "Accounts beheren", [this](QObject*) { ActAccounts(); }},
  };
  for (const auto& I : Icons) {
    TFlatButton* B = NewButton(Right, "", I.Glyph, fbGhost, I.Click, 0, ButtonTop, 42, ButtonHeight);
    B->SetHint(T(I.Hint));
    B->setObjectName(I.Name);
  }
  FSearch = new TInputBox(Right);
  FSearch->setObjectName("FSearch");
  FSearch->SetLeftGlyph("🔍");
  FSearch->SetPlaceholder(T("Zoeken in berichten…  (Ctrl+E)"));
  FScopeMenu = NewMenu("FScopeMenu");
  AddItems(FScopeMenu, {{0, "Deze map"}, {1, "Dit account"}, {2, "Alle mappen"}}, [this](QObject* S) { ScopeClick(S); });
  for (QAction* A : FScopeMenu->actions()) A->setCheckable(true);
  FScopeBtn = NewButton(FSearch, "", "", fbGhost, nullptr, 0, 0, 0, 26);
  FScopeBtn->setObjectName("FScopeBtn");
  FScopeBtn->SetHint(T("Waar zoeken? (Enter = grondig zoeken, ook in bijlagen en de volledige berichtbron)"));
  FScopeBtn->SetDropDownMenu(FScopeMenu);
  FScopeBtn->SetDropDown(true);
  FSearch->SetRight(FScopeBtn);
  FToolLeftEnd = X;
  FToolbar->installEventFilter(this);
  LayoutToolRight();
  UpdateScopeCaption();
}

// The right-hand controls line up from the right edge; the search box gives way on a narrow window
// rather than covering the buttons on the left.
void TMainForm::LayoutToolRight() {
  auto* Right = FToolbar->findChild<TPanel*>("FToolRight");
  auto* Help = Right->findChild<TFlatButton*>("FBtnHelp");
  // Width of the right-hand buttons with the help button captioned or not.
  auto RightButtons = [&](bool HelpCaption) {
    Help->SetCaption(HelpCaption ? FHelpCaption : QString());
    Help->FitWidth(8);
    return 11 + Help->width() + 11 + 3 * 42 + 10;
  };
  // Captions go from the rightmost buttons first until the search box has a usable width; when even
  // glyphs alone leave too little, the help button drops its caption and the search box narrows, and
  // only a box narrower still takes the caption of "new message".
  auto NewCaption = [&](bool On) {
    FBtnNew->SetCaption(On ? FToolItems.front().second : QString());
    FBtnNew->FitWidth(0);
  };
  NewCaption(true);
  int R = RightButtons(true);
  int Captioned = int(FToolItems.size());
  int LeftEnd = LayoutToolLeft(Captioned);
  auto Room = [&] { return FToolbar->width() - LeftEnd - R - 8; };
  while (Captioned > 0 && Room() < MinSearchWidth) LeftEnd = LayoutToolLeft(--Captioned);
  if (Room() < MinSearchWidth) R = RightButtons(false);
  if (Room() < NarrowSearchWidth) {
    NewCaption(false);
    LeftEnd = LayoutToolLeft(0);
  }
  const int SearchW = std::clamp(Room(), LeastSearchWidth, 400);

  int X = 11 + Help->width();
  Help->move(-X, ButtonTop);
  std::vector<QWidget*> Order = {Help};
  X += 11;
  for (const char* Name : {"FBtnSettings", "FBtnAddressBook", "FBtnAccounts"}) {
    auto* B = Right->findChild<TFlatButton*>(Name);
    X += 42;
    B->move(-X, ButtonTop);
    Order.push_back(B);
  }
  X += 10 + SearchW;
  FSearch->setGeometry(-X, 12, SearchW, ToolbarHeight - 24);
  Order.push_back(FSearch);
  Right->resize(X, ToolbarHeight);
  for (QWidget* W : Order) W->move(W->x() + X, W->y());
  FitScopeButton();
}

// On a narrow window the buttons from index Captioned on show their glyphs only; hints keep the names.
int TMainForm::LayoutToolLeft(int Captioned) {
  int X = FBtnNew->geometry().right() + 1 + 4;
  for (size_t I = 0; I < FToolItems.size(); ++I) {
    auto& [W, Cap] = FToolItems[I];
    if (auto* B = qobject_cast<TFlatButton*>(W)) {
      if (B != FBtnNew) {
        B->SetCaption(int(I) < Captioned ? Cap : QString());
        B->FitWidth(0);
        B->move(X, ButtonTop);
      }
      X = B->geometry().right() + 1 + 4;
    } else {
      W->move(X + 4, 18);
      X += 12;
    }
  }
  return X;
}

void TMainForm::UpdateScopeCaption() {
  const auto Items = FScopeMenu->actions();
  for (QAction* A : Items) A->setChecked(ItemId(A) == int(FScope));
  FitScopeButton();
}

void TMainForm::FitScopeButton() { FitSearchScope(*FSearch, *FScopeBtn, NoAmp(FScopeMenu->actions()[int(FScope)]->text())); }

void TMainForm::BuildSidebar() {
  FSidebar = NewPanel(FSplit1, alNone, 0, crSidebar);
  FSidebar->setObjectName("FSidebar");
  FSplit1->addWidget(FSidebar);
  FSideBottom = NewPanel(FSidebar, alBottom, 108, crSidebar);
  FSideBottom->setObjectName("FSideBottom");
  struct TLinkBtn { int Y; const char* Glyph; const char* Cap; const char* Hint; TNotifyEvent Click; };
  const TLinkBtn Links[] = {
      {6, "📁", "Nieuwe map", "Nieuwe map in het huidige account (of rechtsklik op een map/account)",
       [this](QObject*) { ActNewFolderBtn(); }},
      {38, "+", "Account toevoegen", "Nieuw e-mailaccount toevoegen", [this](QObject*) { ActAddAccount(); }},
      {70, "⇩", "Importeren uit Outlook", "Mappen en mails uit Outlook (ook lokale mappen / PST) overnemen",
       [this](QObject*) { ActImportOutlook(); }},
  };
  for (const auto& L : Links) {
    TFlatButton* B = NewButton(FSideBottom, T(L.Cap), L.Glyph, fbLink, L.Click, 12, L.Y, 0, 30);
    B->SetHint(T(L.Hint));
  }
  FTree = new TFolderTree(FSidebar);
  FTree->Delegate()->RowHeight = TreeRowHeight();
  SetPadding(FSidebar, 0, 10, 0, 0);
  SetAlign(FTree, alClient);
  FTree->OnGroupClick = [this](int N) { ToggleGroup(N); };
  FTree->OnHoverGroup = [this](int N) { ToggleGroup(N); };
  FTree->OnContext = [this](int N, const QPoint& At) { TreeContext(N, At); };
  FTree->OnDropMessages = [this](int N, int32_t Src, const std::vector<int32_t>& Ids) { TreeDropMessages(N, Src, Ids); };
  connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& I) { TreeChange(FTree->Model()->NodeIndex(I)); });
}

void TMainForm::BuildList() {
  FListPanel = NewPanel(FSplit2, alNone, 0, crList);
  FListPanel->setObjectName("FListPanel");
  FSplit2->addWidget(FListPanel);
  FListHead = NewPanel(FListPanel, alTop, 96, crList);
  FListHead->setObjectName("FListHead");
  FTitle = NewLabel(FListHead, T("Postvak IN"), 18, 12, crBackground);
  FTitle->setObjectName("FTitle");
  FCountLbl = NewLabel(FListHead, "", 18, 42, crSubtext);
  FCountLbl->setObjectName("FCountLbl");
  const char* Tabs[] = {"Alle", "Ongelezen", "Gemarkeerd", "Bijlagen"};
  int X = 12;
  for (int I = 0; I < 4; ++I) {
    FFilterBtns[size_t(I)] = NewButton(FListHead, T(Tabs[I]), "", fbTab, [this](QObject* S) { FilterClick(S); }, X,
                                       62, 0, 32);
    SetItemId(FFilterBtns[size_t(I)], I);
    X += FFilterBtns[size_t(I)]->width() + 2;
  }
  FFilterBtns[0]->SetDown(true);
  NewPanel(FListPanel, alTop, 1, crBorder);
  FList = new TMsgListView(FListPanel);
  FList->setObjectName("FList");
  FList->setFrameShape(QFrame::NoFrame);
  FList->setUniformItemSizes(true);
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetRole(FList, crKeep);
  SetAlign(FList, alClient);
  FEmptyLbl = NewLabel(FListPanel, T("Geen berichten in deze weergave"), 0, 160, crSubtext);
  FEmptyLbl->setObjectName("FEmptyLbl");
  FEmptyLbl->AutoSize = false;
  FEmptyLbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  FEmptyLbl->setWordWrap(true);
  FEmptyLbl->hide();
}

QMenu* TMainForm::NewMenu(const char* Name) {
  auto* M = new QMenu(this);
  M->setObjectName(Name);
  ThemeMenu(M);
  return M;
}

void TMainForm::AddItems(QMenu* M, const std::vector<std::pair<int, const char*>>& Items, TNotifyEvent Handler,
                         const std::vector<QKeySequence>& Keys) {
  for (size_t I = 0; I < Items.size(); ++I) {
    const auto& [ItemTag, Cap] = Items[I];
    if (std::string(Cap) == "-") {
      M->addSeparator();
      continue;
    }
    QAction* A = NewMenuItem(M, T(Cap), Handler, ItemTag);
    if (I < Keys.size() && !Keys[I].isEmpty()) {
      A->setShortcut(Keys[I]);
      A->setShortcutContext(Qt::WidgetShortcut);  // shown only: the window's key handler acts on keys
    }
    M->addAction(A);
  }
}

void TMainForm::BuildMenus() {
  FFolderMenu = NewMenu("FFolderMenu");
  AddItems(FFolderMenu,
           {{1, "Alles als gelezen markeren"}, {2, "Nu ophalen"}, {-1, "-"}, {3, "Map lokaal leegmaken…"}, {-1, "-"},
            {4, "Accountinstellingen…"}, {-2, "-"}, {5, "Nieuwe map…"}, {6, "Nieuwe submap…"}, {7, "Naam wijzigen…"},
            {8, "Map verwijderen…"}, {9, "Naar de server uploaden…"}},
           [this](QObject* S) { ActFolderMenu(S); });
  FListMenu = NewMenu("FListMenu");
  const QKeySequence None;
  AddItems(FListMenu,
           {{1, "Beantwoorden"}, {2, "Allen beantwoorden"}, {3, "Doorsturen"}, {-1, "-"}, {4, "Markeren als gelezen"},
            {5, "Markeren als ongelezen"}, {6, "Vlag aan/uit"}, {-1, "-"}, {7, "Openen in nieuw venster"},
            {8, "Bron weergeven"}, {9, "Opslaan als .eml…"}, {13, "Afdrukken…"}, {-1, "-"}, {10, "Verwijderen"},
            {11, "Definitief verwijderen"}, {-1, "-"}, {12, "Verplaatsen naar map…"}},
           [this](QObject* S) { ActListMenu(S); },
           {QKeySequence("Ctrl+R"), QKeySequence("Ctrl+Shift+R"), QKeySequence("Ctrl+F"), None,
            QKeySequence("Ctrl+Q"), QKeySequence("Ctrl+U"), QKeySequence(Qt::Key_Insert), None, None, None, None,
            QKeySequence("Ctrl+P"), None, QKeySequence(Qt::Key_Delete), QKeySequence("Shift+Del"), None,
            QKeySequence("Ctrl+Shift+V")});
}

std::vector<QMenu*> TMainForm::Menus() const {
  return {FSyncMenu, FLabelMenu, FMoveMenu, FScopeMenu, FFolderMenu, FListMenu};
}

void TMainForm::ApplyLayout() {
  const TPreviewPos Pos = Settings ? Settings->PreviewPos : ppRight;
  const int SideW = Settings ? Settings->SidebarWidth : 250;
  const int Total = std::max(FSplit1->width(), width());
  FSplit1->setSizes({SideW, std::max(Total - SideW, 1)});
  switch (Pos) {
    case ppBottom: {
      FSplit2->setOrientation(Qt::Vertical);
      FView->show();
      const int CH = std::max(FSplit2->height(), height() - 89);
      const int ListH = CH / 2 > 320 ? CH / 2 - 60 : 260;
      FSplit2->setSizes({ListH, std::max(CH - ListH, 1)});
      break;
    }
    case ppOff:
      FView->hide();
      break;
    default: {
      FSplit2->setOrientation(Qt::Horizontal);
      FView->show();
      const int ListW = std::max(Settings ? Settings->ListWidth : 420, MinRightListWidth);
      FSplit2->setSizes({ListW, std::max(Total - SideW - ListW, 1)});
      break;
    }
  }
  if (Pos == ppOff) FSplit2->setOrientation(Qt::Horizontal);
  FListRowHeight = ::ListRowHeight(Settings ? Settings->Density : ldNormal, Settings && Settings->ShowSnippet);
  FListCtl->ApplyDensity();
}

void TMainForm::ApplyAllTheme(QObject* Sender) { ApplyAllTheme(Sender, true); }

void TMainForm::ApplyAllTheme(QObject*, bool RebuildTree) {
  ThemeForm(this);
  if (!Settings) return;
  const TThemeColors& C = Settings->Colors;
  SetControlColor(FList, C.ListBack);
  QPalette LP = FList->palette();
  LP.setColor(QPalette::Base, ToQColor(C.ListBack));
  LP.setColor(QPalette::Text, ToQColor(C.Text));
  FList->setPalette(LP);
  QPalette TP = FTree->palette();
  TP.setColor(QPalette::Base, ToQColor(C.Sidebar));
  TP.setColor(QPalette::Window, ToQColor(C.Sidebar));
  FTree->setPalette(TP);
  for (QSplitter* S : {FSplit1, FSplit2})
    for (int I = 0; I < S->count(); ++I) S->handle(I)->update();
  FTree->Delegate()->RowHeight = TreeRowHeight();
  FTree->doItemsLayout();
  DarkScrollBars(FTree);
  DarkScrollBars(FList);
  QFont BF = FBrand->font();
  BF.setPointSize(Settings->FontSize + 7);
  BF.setBold(true);
  FBrand->setFont(BF);
  QFont TF = FTitle->font();
  TF.setPointSize(Settings->FontSize + 6);
  TF.setBold(true);
  FTitle->setFont(TF);
  FView->ApplyColors();
  ApplyLayout();
  if (RebuildTree) RefreshTree();
  FList->viewport()->update();
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* V = qobject_cast<TViewerForm*>(W)) V->View->ApplyColors();
  if (Settings->CheckIntervalMin <= 0) {
    FCheckTimer->stop();
  } else {
    FCheckTimer->start(Settings->CheckIntervalMin * 60000);
  }
  FTray->setVisible(QSystemTrayIcon::isSystemTrayAvailable() && (Settings->MinimizeToTray || Settings->NotifyNewMail));
}

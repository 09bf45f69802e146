// uMain_Layout.cpp — building the main window in code, re-arranging it for the preview position and
// density, and applying a theme or settings change to it.
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTimer>

#include "uLang.h"
#include "uConversationView.h"
#include "uMailView.h"
#include "uMain.h"
#include "uMain_Sync.h"
#include "uMain_Handoff.h"
#include "uMain_List.h"
#include "uSettings.h"
#include "uTaskbar.h"
#include "uTheme_Commands.h"
#include "uTheme_ToolRow.h"

namespace {

// Sizes at the default font; a larger interface font scales them.
constexpr int ToolbarHeight = 60;
constexpr int ButtonHeight = 38;
constexpr int SearchHeight = 36;
constexpr int StatusHeight = 28;
constexpr int BrandGap = 40;  // between the brand and "new message"
constexpr int LeastSearchWidth = 120;  // the glyph, a few letters and the scope arrow
// The least widths the panes keep when the window is narrow, at every font size, so that an
// 800-pixel window still holds all three.
constexpr int MinRightListWidth = 320;
constexpr int MinSidebarWidth = 170;
constexpr int MinViewWidth = 260;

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
  BuildCommands();
  BuildToolbar();
  FStatus = NewPanel(this, alBottom, FontScaled(StatusHeight), crToolbar);
  FStatus->setObjectName("FStatus");
  // The status text, the list's progress bar 20 px after it, and the sync's text at the right.
  auto* StatusRow = new QHBoxLayout(FStatus);
  StatusRow->setContentsMargins(14, 6, 16, 0);
  StatusRow->setSpacing(0);
  FStatusLbl = NewLabel(StatusRow, T("Klaar"), crSubtext);
  FStatusLbl->setObjectName("FStatusLbl");
  StatusRow->setAlignment(FStatusLbl, Qt::AlignLeft | Qt::AlignTop);
  StatusRow->addSpacing(20);
  auto* ProgressColumn = new QVBoxLayout;
  ProgressColumn->addSpacing(5);
  FProgress = new TPaintBox(nullptr);
  FProgress->setFixedSize(220, 6);
  ProgressColumn->addWidget(FProgress);
  ProgressColumn->addStretch(1);
  StatusRow->addLayout(ProgressColumn);
  FProgress->hide();  // painted and shown by the list's status line
  StatusRow->addStretch(1);
  FStatusRight = NewLabel(StatusRow, "", crSubtext);
  FStatusRight->setObjectName("FStatusRight");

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
  FView->OnAction = [this](QObject*, TViewAction A, const std::string& Arg) { ViewAction(A, Arg); };
  FView->Clear();
  BuildMenus();

  FMailtoTimer = new QTimer(this);
  FMailtoTimer->setInterval(400);
  connect(FMailtoTimer, &QTimer::timeout, this, &TMainForm::MailtoTimer);
  WatchHandoffQueue(FMailtoTimer);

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
  QApplication::instance()->installEventFilter(this);  // the window's keys, wherever its focus is
  // The commands follow the list's selection and rows, and the reading pane shows the same actions.
  connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateCommands(); });
  connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommands(); });
  connect(&FListCtl->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateCommands(); });
  connect(&FListCtl->Model(), &QAbstractItemModel::dataChanged, this, [this] { UpdateCommands(); });
  FView->OnShown = [this] { UpdateCommands(); };
  FView->UseActions({{vaReply, Command(mcReply)},
                     {vaReplyAll, Command(mcReplyAll)},
                     {vaForward, Command(mcForward)},
                     {vaRead, Command(mcToggleRead)},
                     {vaFlag, Command(mcToggleFlag)},
                     {vaPrint, Command(mcPrint)},
                     {vaDelete, Command(mcDelete)},
                     {vaSource, Command(mcSource)},
                     {vaSaveEml, Command(mcSaveEml)},
                     {vaPrintHtml, Command(mcOpenBrowser)},
                     {vaEditDraft, Command(mcEditDraft)}});
  for (QSplitter* S : {FSplit1, FSplit2}) connect(S, &QSplitter::splitterMoved, this, [this] { PanesMoved(); });
  FSplit1->installEventFilter(this);
  UpdateCommands();
}

void TMainForm::BuildToolbar() {
  FToolbar = NewPanel(this, alTop, FontScaled(ToolbarHeight), crToolbar);
  FToolbar->setObjectName("FToolbar");
  NewPanel(this, alTop, 1, crBorder);
  auto* Box = new QHBoxLayout(FToolbar);
  Box->setContentsMargins(20, 0, 11, 0);
  FToolRow = new TToolRow(FToolbar, ButtonHeight);
  FToolRow->setObjectName("FToolRow");
  Box->addWidget(FToolRow);
  TToolRow& R = *FToolRow;

  FBrand = NewLabel(static_cast<QLayout*>(nullptr), T("✉  Tovan Mail"), crAccent);
  FBrand->setObjectName("FBrand");
  FBrand->setContentsMargins(0, 0, BrandGap, 0);
  R.AddWidget(FBrand);
  FBtnNew = R.AddAction(Command(mcNew), fbAccent);
  FSyncMenu = NewMenu("FSyncMenu");
  AddItems(FSyncMenu,
           {{1, "Postvak IN, Verzonden en Concepten (snel)"}, {2, "Alle mappen ophalen"}, {3, "Deze map ophalen"}},
           [this](QObject* S) { SyncMenuClick(S); });
  // A split button: the arrow opens the menu, the rest syncs.
  FBtnSync = new TFlatButton(&R);
  FBtnSync->SetKind(fbGhost);
  FBtnSync->SetAction(Command(mcSync));
  FBtnSync->SetDropDownMenu(FSyncMenu);
  FBtnSync->SetDropDown(true);
  R.AddButton(FBtnSync);
  R.AddDivider();
  TFlatButton* Reply = R.AddAction(Command(mcReply));
  TFlatButton* All = R.AddAction(Command(mcReplyAll));
  TFlatButton* Forward = R.AddAction(Command(mcForward));
  R.AddDivider();
  TFlatButton* Del = R.AddAction(Command(mcDelete));
  Del->SetGlyphColor(Settings ? Settings->Colors.Danger : clNone);
  FBtnRead = R.AddAction(Command(mcToggleRead));
  FBtnFlag = R.AddAction(Command(mcToggleFlag));
  FLabelMenu = NewMenu("FLabelMenu");
  std::vector<std::pair<int, const char*>> Labels;
  for (int I = 0; I < LabelCount; ++I) Labels.push_back({I, LabelNames[I]});
  AddItems(FLabelMenu, Labels, [this](QObject* S) { ActLabelClick(S); });
  for (QAction* A : FLabelMenu->actions()) SetLabelIndex(A, ItemId(A));
  Command(mcLabel)->setMenu(FLabelMenu);
  FMoveMenu = NewMenu("FMoveMenu");
  connect(FMoveMenu, &QMenu::aboutToShow, this, [this] { FillMoveMenu(); });
  Command(mcMove)->setMenu(FMoveMenu);
  FBtnLabel = R.AddAction(Command(mcLabel));
  FBtnMove = R.AddAction(Command(mcMove));
  FBtnMove->OnDropDown = [this](QObject*) { FillMoveMenu(); };  // its arrow opens only a menu with entries
  R.AddOverflow();
  R.AddStretch();

  FSearch = new TInputBox(&R);
  FSearch->setObjectName("FSearch");
  FSearch->setFixedHeight(ControlHeight(SearchHeight));
  FSearch->SetLeftGlyph("🔍");
  FSearch->SetPlaceholder(T("Zoeken in berichten…  (Ctrl+E)"));
  FScopeMenu = NewMenu("FScopeMenu");
  AddItems(FScopeMenu, {{0, "Deze map"}, {1, "Dit account"}, {2, "Alle mappen"}}, [this](QObject* S) {
    ScopeClick(S);
    FitSearchWidths();  // the new scope's caption may need more room
  });
  for (QAction* A : FScopeMenu->actions()) A->setCheckable(true);
  FScopeBtn = NewButton(nullptr, "", "", fbGhost, nullptr, 0);
  FScopeBtn->resize(FScopeBtn->width(), 26);  // the search box places it
  FScopeBtn->setObjectName("FScopeBtn");
  FScopeBtn->SetHint(T("Waar zoeken? (Enter = grondig zoeken, ook in bijlagen en de volledige berichtbron)"));
  FScopeBtn->SetDropDownMenu(FScopeMenu);
  FScopeBtn->SetDropDown(true);
  FSearch->SetRight(FScopeBtn);
  R.AddElastic(FSearch, FontScaled(400), FontScaled(300), FontScaled(LeastSearchWidth));
  R.AddSpacing(6);
  TFlatButton* Accounts = R.AddAction(Command(mcAccounts), fbGhost, 0, true);
  TFlatButton* Book = R.AddAction(Command(mcAddressBook), fbGhost, 0, true);
  TFlatButton* Gear = R.AddAction(Command(mcSettings), fbGhost, 0, true);
  R.AddSpacing(7);
  TFlatButton* Help = R.AddAction(Command(mcHelp), fbGhost, 8);
  // Captions go from the rightmost left-hand button first, then help's, then the brand hides;
  // "new message" keeps its caption longest. On a window narrower still, buttons move into "⋯" in
  // the same order.
  R.SetDropOrder({FBtnMove, FBtnLabel, FBtnFlag, FBtnRead, Del, Forward, All, Reply, FBtnSync, Help, FBrand, FBtnNew});
  R.SetLastAfterElastic(FBtnNew);  // "new message" keeps its caption until the search box is at its least
  const std::pair<TFlatButton*, const char*> Names[] = {
      {FBtnNew, "FBtnNew"},         {FBtnSync, "FBtnSync"},       {Reply, "FBtnReply"},
      {All, "FBtnReplyAll"},        {Forward, "FBtnForward"},     {Del, "FBtnDelete"},
      {FBtnRead, "FBtnRead"},       {FBtnFlag, "FBtnFlag"},       {FBtnLabel, "FBtnLabel"},
      {FBtnMove, "FBtnMove"},       {Accounts, "FBtnAccounts"},   {Book, "FBtnAddressBook"},
      {Gear, "FBtnSettings"},       {Help, "FBtnHelp"}};
  for (const auto& [B, Name] : Names) B->setObjectName(Name);
  FSearch->installEventFilter(this);
  UpdateScopeCaption();
}

// The search box keeps room for its prompt and the scope's caption before any button gives way.
void TMainForm::FitSearchWidths() {
  if (!FToolRow || !FSearch) return;
  const QFontMetrics FM(FSearch->Edit()->font());
  const QString Prompt = FSearch->Placeholder().section(QStringLiteral("  "), 0, 0);
  QFont BF = FScopeBtn->font();
  FixFont(BF);
  const QString Scope = NoAmp(FScopeMenu->actions()[int(FScope)]->text());
  const int ScopeW = QFontMetrics(BF).horizontalAdvance(Scope) + FScopeBtn->ArrowWidth() + 24 + 8;
  // The box's frame, glyph and gaps around the edit and the scope button (46 px), the edit's own
  // text margins (8 px) and a little air.
  const int Comfort = 46 + FM.horizontalAdvance(Prompt) + 8 + ScopeW + 6;
  FToolRow->SetElasticWidths(FontScaled(400), std::max(FontScaled(300), Comfort), FontScaled(LeastSearchWidth));
}

void TMainForm::UpdateScopeCaption() {
  const auto Items = FScopeMenu->actions();
  for (QAction* A : Items) A->setChecked(ItemId(A) == int(FScope));
  FitSearchWidths();
  FitScopeButton();
}

void TMainForm::FitScopeButton() { FitSearchScope(*FSearch, *FScopeBtn, NoAmp(FScopeMenu->actions()[int(FScope)]->text())); }

void TMainForm::BuildSidebar() {
  FSidebar = NewPanel(FSplit1, alNone, 0, crSidebar);
  FSidebar->setObjectName("FSidebar");
  FSplit1->addWidget(FSidebar);
  FSideBottom = NewPanel(FSidebar, alBottom, 108, crSidebar);
  FSideBottom->setObjectName("FSideBottom");
  auto* Links = new QVBoxLayout(FSideBottom);
  Links->setContentsMargins(12, 6, 8, 8);
  Links->setSpacing(2);
  for (TMainCommand Id : {mcNewFolder, mcAddAccount, mcImportOutlook}) {
    // A narrow sidebar ends a caption in "…" rather than cutting it off; the hint keeps the whole name.
    TFlatButton* B = NewButton(Links, Command(Id), fbLink, 30);
    B->setMinimumWidth(FontScaled(60));
    B->SetAlignLeft(true);
    B->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    Links->setAlignment(B, Qt::AlignLeft);
  }
  FSideBottom->resize(FSideBottom->width(), Links->sizeHint().height());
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

// The list's head follows the font: title, count and the filter tabs one under the other, their tops
// where they are at the default font (12, 42 and 62 px), moved down in step with a larger font.
void TMainForm::LayoutListHead() {
  auto* Rows = static_cast<QGridLayout*>(FListHead->layout());
  Rows->setContentsMargins(12, FontScaled(12), 0, 2);
  Rows->setRowMinimumHeight(0, FontScaled(42) - FontScaled(12));
  Rows->setRowMinimumHeight(1, FontScaled(62) - FontScaled(42));
  Rows->setRowMinimumHeight(2, ControlHeight(32));
  Rows->invalidate();
  FListHead->resize(FListHead->width(), Rows->sizeHint().height());
  if (QWidget* P = FListHead->parentWidget(); P && P->layout()) P->layout()->invalidate();
  // The empty list's hint starts 160 px below the panel's top, and at least a little below a head
  // that a large font makes taller (the application's style resets a label's margins when it
  // changes, so they are set again with every theme).
  const int BelowHead = FListHead->height() + 1;  // the head and the line under it
  FEmptyLbl->setContentsMargins(24, std::max(FontScaled(12), 160 - BelowHead), 24, 0);
}

void TMainForm::BuildList() {
  FListPanel = NewPanel(FSplit2, alNone, 0, crList);
  FListPanel->setObjectName("FListPanel");
  FSplit2->addWidget(FListPanel);
  FListHead = NewPanel(FListPanel, alTop, 96, crList);
  FListHead->setObjectName("FListHead");
  // Three rows: the title and the count 6 px in from the tabs, the tabs 2 px apart.
  auto* Rows = new QGridLayout(FListHead);
  Rows->setSizeConstraint(QLayout::SetMinimumSize);  // a narrow list cuts the tabs off at its edge, whole
  Rows->setSpacing(0);
  Rows->setColumnMinimumWidth(0, 6);
  Rows->setColumnStretch(1, 1);
  FTitle = NewLabel(nullptr, T("Postvak IN"), crBackground);
  FTitle->setObjectName("FTitle");
  Rows->addWidget(FTitle, 0, 1, Qt::AlignLeft | Qt::AlignTop);
  FCountLbl = NewLabel(nullptr, "", crSubtext);
  FCountLbl->setObjectName("FCountLbl");
  Rows->addWidget(FCountLbl, 1, 1, Qt::AlignLeft | Qt::AlignTop);
  auto* TabRow = new QHBoxLayout;
  TabRow->setSpacing(2);
  Rows->addLayout(TabRow, 2, 0, 1, 2, Qt::AlignTop);
  const char* Tabs[] = {"Alle", "Ongelezen", "Gemarkeerd", "Bijlagen"};
  for (int I = 0; I < 4; ++I) {
    FFilterBtns[size_t(I)] = NewButton(TabRow, T(Tabs[I]), "", fbTab, [this](QObject* S) { FilterClick(S); }, 32);
    SetItemId(FFilterBtns[size_t(I)], I);
  }
  TabRow->addStretch(1);
  FFilterBtns[0]->SetDown(true);
  NewPanel(FListPanel, alTop, 1, crBorder);
  FList = new TMsgListView(FListPanel);
  FList->setObjectName("FList");
  FList->setFrameShape(QFrame::NoFrame);
  FList->setUniformItemSizes(true);
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetRole(FList, crKeep);
  SetAlign(FList, alClient);
  // In the list's place while it is empty: the hints across the panel, 24 px in from either side.
  FEmptyLbl = NewNote(nullptr, T("Geen berichten in deze weergave"));
  FEmptyLbl->setObjectName("FEmptyLbl");
  FEmptyLbl->setParent(FListPanel);
  FEmptyLbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  FEmptyLbl->hide();
  SetAlign(FEmptyLbl, alClient);
  LayoutListHead();
}

QMenu* TMainForm::NewMenu(const char* Name) {
  auto* M = new QMenu(this);
  M->setObjectName(Name);
  ThemeMenu(M);
  return M;
}

void TMainForm::AddItems(QMenu* M, const std::vector<std::pair<int, const char*>>& Items, TNotifyEvent Handler) {
  for (const auto& [ItemTag, Cap] : Items) {
    if (std::string(Cap) == "-") {
      SetItemId(M->addSeparator(), ItemTag);
      continue;
    }
    M->addAction(NewMenuItem(M, T(Cap), Handler, ItemTag));
  }
}

void TMainForm::BuildMenus() {
  FFolderMenu = NewMenu("FFolderMenu");
  AddItems(FFolderMenu,
           {{1, "Alles als gelezen markeren"}, {2, "Nu ophalen"}, {-1, "-"}, {3, "Map lokaal leegmaken…"}, {-1, "-"},
            {4, "Accountinstellingen…"}, {-2, "-"}, {5, "Nieuwe map…"}, {6, "Nieuwe submap…"}, {7, "Naam wijzigen…"},
            {8, "Map verwijderen…"}, {9, "Naar de server uploaden…"}},
           [this](QObject* S) { ActFolderMenu(S); });
  // The list's menu shows the window's commands, with their keys.
  FListMenu = NewMenu("FListMenu");
  const int Sep = -1;
  for (int Id : {int(mcReply), int(mcReplyAll), int(mcForward), Sep, int(mcMarkRead), int(mcMarkUnread),
                 int(mcToggleFlag), Sep, int(mcOpenWindow), int(mcSource), int(mcSaveEml), int(mcOpenEml), int(mcPrint), Sep,
                 int(mcDelete), int(mcDeleteForever), Sep, int(mcMove)}) {
    if (Id == Sep)
      FListMenu->addSeparator();
    else
      FListMenu->addAction(Command(TMainCommand(Id)));
  }
}

std::vector<QMenu*> TMainForm::Menus() const {
  return {FSyncMenu, FLabelMenu, FMoveMenu, FScopeMenu, FFolderMenu, FListMenu};
}

TPaneWidths SharePaneWidths(int Total, int Side, int List, int SideMin, int ListMin, int ViewMin) {
  Side = std::max(Side, SideMin);
  List = std::max(List, ListMin);
  if (Side + List + ViewMin <= Total) return {Side, List, Total - Side - List};
  const int MinSum = SideMin + ListMin + ViewMin;
  if (Total <= MinSum || MinSum <= 0) {
    const int S = MinSum > 0 ? int(int64_t(Total) * SideMin / MinSum) : Total / 3;
    const int L = MinSum > 0 ? int(int64_t(Total) * ListMin / MinSum) : Total / 3;
    return {S, L, Total - S - L};
  }
  const int Short = Side + List + ViewMin - Total;
  const int SideSpare = Side - SideMin, ListSpare = List - ListMin;
  const int FromSide = int(int64_t(Short) * SideSpare / (SideSpare + ListSpare));
  return {Side - FromSide, List - (Short - FromSide), ViewMin};
}

void TMainForm::ApplyLayout() {
  const TPreviewPos Pos = Settings ? Settings->PreviewPos : ppRight;
  FSidebar->setMinimumWidth(MinSidebarWidth);
  FListPanel->setMinimumWidth(Pos == ppRight ? MinRightListWidth : 0);
  FView->setMinimumWidth(Pos == ppRight ? MinViewWidth : 0);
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
      FSplit2->setOrientation(Qt::Horizontal);
      break;
    default:
      FSplit2->setOrientation(Qt::Horizontal);
      FView->show();
      break;
  }
  FitPanes();
  FListRowHeight = ::ListRowHeight(Settings ? Settings->Density : ldNormal, Settings && Settings->ShowSnippet);
  FListCtl->ApplyDensity();
}

// The panes share the window's width from the user's splitter positions (kept in the settings); a
// narrow window squeezes the sidebar and the list, never below their least widths, so the reading
// pane stays usable. Widening the window gives the positions back.
void TMainForm::FitPanes() {
  if (FFittingPanes) return;
  const TPreviewPos Pos = Settings ? Settings->PreviewPos : ppRight;
  const int Side = Settings ? Settings->SidebarWidth : 250;
  const int List = Settings ? Settings->ListWidth : 420;
  const int Width = FSplit1->width() > 0 ? FSplit1->width() : width();
  const bool ThreePanes = Pos == ppRight && !FView->isHidden();
  const int Total = Width - FSplit1->handleWidth() - (ThreePanes ? FSplit2->handleWidth() : 0);
  if (Total <= 0) return;
  FFittingPanes = true;
  if (ThreePanes) {
    const TPaneWidths P = SharePaneWidths(Total, Side, List, MinSidebarWidth, MinRightListWidth,
                                          MinViewWidth);
    FSplit1->setSizes({P.Side, P.List + P.View + FSplit2->handleWidth()});
    FSplit2->setSizes({P.List, P.View});
  } else {
    const TPaneWidths P = SharePaneWidths(Total, Side, 0, MinSidebarWidth, MinRightListWidth, 0);
    FSplit1->setSizes({P.Side, P.List + P.View});
  }
  FFittingPanes = false;
}

// A splitter the user dragged: its positions become the wanted ones.
void TMainForm::PanesMoved() {
  if (FFittingPanes || !Settings) return;
  const QList<int> Sizes = FSplit1->sizes();
  if (Sizes.size() == 2 && Sizes[0] > 50) Settings->SidebarWidth = Sizes[0];
  const QList<int> ListSizes = FSplit2->sizes();
  if (Settings->PreviewPos == ppRight && ListSizes.size() == 2 && ListSizes[0] > 100)
    Settings->ListWidth = ListSizes[0];
}

void TMainForm::ApplyAllTheme(QObject* Sender) { ApplyAllTheme(Sender, true); }

void TMainForm::ApplyAllTheme(QObject*, bool RebuildTree) {
  ThemeForm(this);
  if (!Settings) return;
  FToolbar->resize(FToolbar->width(), FontScaled(ToolbarHeight));
  FStatus->resize(FStatus->width(), FontScaled(StatusHeight));
  FSideBottom->resize(FSideBottom->width(), FSideBottom->layout()->sizeHint().height());
  FSearch->setFixedHeight(ControlHeight(SearchHeight));
  FitSearchWidths();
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
  LayoutListHead();
  FView->ApplyColors();
  if (FConv) FConv->ApplyColors();
  ApplyLayout();
  FListCtl->ApplyGrouping();
  if (RebuildTree) RefreshTree();
  FList->viewport()->update();
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* V = qobject_cast<TViewerForm*>(W)) V->View->ApplyColors();
  if (Settings->CheckIntervalMin <= 0) {
    FCheckTimer->stop();
  } else {
    FCheckTimer->start(Settings->CheckIntervalMin * 60000);
  }
  FSyncCtl->PushSettingsChanged();
  FTray->setVisible(QSystemTrayIcon::isSystemTrayAvailable() && (Settings->MinimizeToTray || Settings->NotifyNewMail));
}

// uImportOutlookForm.cpp — the Outlook import window. Scan and import run on a worker thread; the
// store steps of the import run on this thread (where the store lives), each as one blocking call.
#include "uImportOutlookForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QGridLayout>
#include <QVBoxLayout>
#include <exception>

#include "uDB.h"
#include "uLang.h"
#include "uMain.h"
#include "uSettings.h"
#include "uTheme.h"

namespace {

// Design size before font scaling. The constructor passes both through FontScaled and lets the
// window grow beyond them when the layout needs more room.
constexpr int FormW = 820, FormH = 680;
// The values are row numbers in FSource, so they must keep the order in which FillSources lists
// its three items.
enum TSourceEntry { seFolder, seChooseFolder, seFile };

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Runs F on Form's thread and waits; what F throws is thrown here.
void RunOn(QObject* Form, const std::function<void()>& F) {
  // An exception may not escape into Qt's event loop, so it is carried across the threads in this
  // pointer.
  std::exception_ptr Failure;
  // The blocking call keeps F and Failure alive while the other thread uses them by reference.
  // Calling this from Form's own thread would deadlock, since that thread would wait for itself.
  QMetaObject::invokeMethod(
      Form,
      [&] {
        try {
          F();
        } catch (...) {
          Failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (Failure) std::rethrow_exception(Failure);
}

}  // namespace

TOutlookImportForm::TOutlookImportForm(QWidget* Owner) : QDialog(Owner) {
  setObjectName("OutlookImportForm");
  setWindowTitle(Q(TR("Importeren uit Outlook")));
  setFont(UiFont(Settings->FontName, Settings->FontSize));
  // Set before FillSources runs, because the first row of the source list shows this folder.
  FScanFolder = QDir::homePath().toStdString();

  auto* Main = new QVBoxLayout(this);
  Main->setContentsMargins(24, 18, 24, 18);
  Main->setSpacing(10);
  NewTitleLabel(Main, TR("⇩  Importeren uit Outlook"), crBackground, 5);
  FInfo = NewNote(Main, TR("Haalt ook de mappen op die Outlook alleen op deze pc bewaart (lokale mappen / PST).") + "\n" +
                            TR("Leest Outlook-gegevensbestanden (.pst, .ost) rechtstreeks, zonder Outlook. De mails op "
                               "de server worden niet gewijzigd."));
  FInfo->setObjectName("FInfo");

  auto* Grid = new QGridLayout;
  Grid->setHorizontalSpacing(12);
  Grid->setVerticalSpacing(8);
  Main->addLayout(Grid);
  Grid->addWidget(NewLabel(nullptr, TR("Bron"), crBackground), 0, 0);
  FSource = new TFlatCombo(this);
  FSource->setObjectName("FSource");
  FSource->setFixedHeight(ControlHeight(34));
  FSource->OnChange = [this](QObject*) { SourceChange(); };
  Grid->addWidget(FSource, 0, 1);
  Grid->addWidget(NewLabel(nullptr, TR("Importeren in account"), crBackground), 1, 0);
  FTarget = new TFlatCombo(this);
  FTarget->setObjectName("FTarget");
  FTarget->setFixedHeight(ControlHeight(34));
  Grid->addWidget(FTarget, 1, 1);
  Grid->setColumnStretch(1, 1);
  FillSources();
  FAccounts = MailDB->LoadAccounts(false);
  // Rows are added in the order of FAccounts, so a row number is also the index ImportClick uses
  // to look up the account.
  for (const auto& A : FAccounts) FTarget->AddItem(A.Name + "  (" + A.Email + ")");
  if (!FAccounts.empty()) FTarget->SetItemIndex(0);

  auto* ScanRow = new QHBoxLayout;
  Main->addLayout(ScanRow);
  FBtnScan = NewButton(ScanRow, TR("Mappen zoeken"), "🔍", fbNormal, [this](QObject*) { ScanClick(); });
  FBtnScan->setObjectName("FBtnScan");
  ScanRow->addStretch(1);

  FList = new QListWidget(this);
  FList->setObjectName("FList");
  FList->setMinimumHeight(FontScaled(160));
  Main->addWidget(FList, 1);

  FStatus = NewLabel(Main, TR("Klik op \"Mappen zoeken\" om te beginnen."), crSubtext);
  FStatus->setObjectName("FStatus");
  FStatus->setWordWrap(true);
  FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FProgress = new QProgressBar(this);
  FProgress->setObjectName("FProgress");
  FProgress->setRange(0, 100);
  FProgress->setValue(0);
  FProgress->setTextVisible(false);
  FProgress->setFixedHeight(FontScaled(8));
  Main->addWidget(FProgress);

  auto* Buttons = new QHBoxLayout;
  Main->addLayout(Buttons);
  Buttons->addStretch(1);
  FBtnClose = NewButton(Buttons, TR("Sluiten"), "", fbNormal, [this](QObject*) { reject(); });
  FBtnClose->setObjectName("FBtnClose");
  FBtnStop = NewButton(Buttons, TR("Stoppen"), "■", fbNormal, [this](QObject*) { StopClick(); });
  FBtnStop->setObjectName("FBtnStop");
  FBtnImport = NewButton(Buttons, TR("Importeren"), "⇩", fbAccent, [this](QObject*) { ImportClick(); });
  FBtnImport->setObjectName("FBtnImport");
  // Nothing runs and nothing has been scanned yet. From here on SetBusy decides the state of both
  // buttons.
  FBtnStop->setEnabled(false);
  FBtnImport->setEnabled(false);

  ThemeForm(this);
  // Works out the layout after theming, so that the minimum size below reflects the final fonts
  // and controls.
  Main->activate();
  // Takes the larger value per dimension: a scaled 820 x 680 with a minimum of 900 x 600 gives 900
  // x 680. The move that follows needs this final size to centre the window.
  resize(QSize(FontScaled(FormW), FontScaled(FormH)).expandedTo(minimumSizeHint()));
  if (Owner) move(Owner->geometry().center() - rect().center());
}

// The worker captures this form and an import also points at FStop, so the thread has to end
// before the members go. Setting FStop first lets a running import end early.
TOutlookImportForm::~TOutlookImportForm() {
  FStop = true;
  Join();
}

// The loop ends because processEvents also runs the worker's last queued call, ScanDone or
// ImportDone, which clears FBusy through SetBusy. After that the thread has nothing left to ask of
// this one and join returns quickly.
void TOutlookImportForm::Join() {
  if (!FWorker.joinable()) return;
  // The worker may wait on a store step of this thread: keep serving them until it ends.
  while (FBusy) QApplication::processEvents(QEventLoop::AllEvents, 20);
  FWorker.join();
}

// Rebuilds the labels from FScanFolder and FPstFile and puts the selection back. An index of -1,
// when nothing is selected yet, becomes row 0. With a file chosen, the last row shows its bare
// name, such as "PST: mail.pst".
void TOutlookImportForm::FillSources() {
  const int Was = std::max(0, FSource->ItemIndex());
  FSource->SetItems({Q(Format(TR("Gegevensbestanden zoeken in %s"), {FScanFolder})), Q(TR("Een map kiezen…")),
                     FPstFile.empty() ? Q(TR("Een PST-bestand kiezen…"))
                                      : Q("PST: " + QFileInfo(Q(FPstFile)).fileName().toStdString())});
  FSource->SetItemIndex(Was);
}

// The second row is an action, not a lasting choice: after the dialog the selection returns to the
// folder row, and cancelling keeps the old folder. FPstFile is filled only while a file is the
// source, which is how ScanClick tells the two apart.
void TOutlookImportForm::SourceChange() {
  const int I = FSource->ItemIndex();
  if (I == seChooseFolder) {
    const QString D = QFileDialog::getExistingDirectory(this, Q(TR("Map kiezen")), Q(FScanFolder));
    if (!D.isEmpty()) FScanFolder = D.toStdString();
    FPstFile.clear();
    FSource->SetItemIndex(seFolder);
  } else if (I == seFile) {
    const QString F = QFileDialog::getOpenFileName(this, Q(TR("PST-bestand kiezen")), Q(FScanFolder),
                                                   Q(TR("Outlook-gegevensbestand (*.pst *.ost)")));
    FPstFile = F.toStdString();
    // Cancelling the file dialog leaves F empty, so the source falls back to the folder scan.
    FSource->SetItemIndex(F.isEmpty() ? seFolder : seFile);
  } else {
    FPstFile.clear();
  }
  FillSources();
}

// A negative Progress changes the text and leaves the bar where it is; values above 100 are
// capped, so 130 shows as 100.
void TOutlookImportForm::SetStatus(const std::string& Text, int Progress) {
  FStatus->setText(Q(Text));
  if (Progress >= 0) FProgress->setValue(std::min(100, Progress));
}

// Runs on the form's thread at the start and end of each job. Stop is enabled only for an import.
// Import needs scanned entries, so FEntries must be up to date before this is called with Busy
// false.
void TOutlookImportForm::SetBusy(bool Busy, bool Importing) {
  FBusy = Busy;
  FBtnStop->setEnabled(Busy && Importing);
  FBtnScan->setEnabled(!Busy);
  FBtnImport->setEnabled(!Busy && !FEntries.empty());
  FSource->setEnabled(!Busy);
  FTarget->setEnabled(!Busy);
  FList->setEnabled(!Busy);
}

void TOutlookImportForm::ScanClick() {
  if (FBusy) return;
  // The previous worker has already reported its end, but its thread object is still joinable, and
  // assigning a new thread over it would terminate the program.
  if (FWorker.joinable()) FWorker.join();
  FList->clear();
  FEntries.clear();
  FStores.clear();
  SetBusy(true, false);
  SetStatus(TR("Gegevensbestanden zoeken…"), 0);
  // Copies for the worker, so that it reads no form fields from its own thread.
  const std::string Folder = FScanFolder, File = FPstFile;
  auto Find = FindFiles;
  auto Open = OpenStore;
  FWorker = std::thread([this, Folder, File, Find, Open] {
    std::vector<std::unique_ptr<IOutlookStore>> Stores;
    std::vector<TOutlookEntry> Entries;
    std::vector<std::string> Errors;
    const std::vector<std::string> Files = File.empty() ? Find(Folder) : std::vector<std::string>{File};
    for (const auto& F : Files) {
      const std::string Name = QFileInfo(Q(F)).fileName().toStdString();
      QMetaObject::invokeMethod(this, [this, Name] { SetStatus(TR("Mappen lezen: ") + Name + "…", -1); });
      std::string Error;
      auto S = Open(F, Error);
      // Stores.size() is the index this store gets if it is kept. With three files of which the
      // second fails, the first is scanned as 0, the second as 1 and the third as 1 again, so
      // indexes keep matching the vector.
      if (S && ScanStore(*S, Stores.size(), Entries, Error)) Stores.push_back(std::move(S));
      else Errors.push_back(Error);
    }
    // Tells a search without files apart from files that could not be read, which are reported one
    // by one.
    const bool NoneFound = Files.empty();
    // A vector of unique_ptr can't be copied, so it travels in a shared_ptr to keep the lambda
    // copyable. The call is queued, and ScanDone takes ownership on the form's thread.
    QMetaObject::invokeMethod(this, [this, S = std::make_shared<decltype(Stores)>(std::move(Stores)),
                                     E = std::move(Entries), Er = std::move(Errors), NoneFound]() mutable {
      ScanDone(std::move(*S), std::move(E), std::move(Er), NoneFound);
    });
  });
}

void TOutlookImportForm::ScanDone(std::vector<std::unique_ptr<IOutlookStore>> Stores,
                                  std::vector<TOutlookEntry> Entries, std::vector<std::string> Errors,
                                  bool NoneFound) {
  FStores = std::move(Stores);
  FEntries = std::move(Entries);
  // One row per entry, in the same order: ImportClick reads the check marks back by row number.
  for (const auto& E : FEntries) {
    auto* Item = new QListWidgetItem(Q(EntryLine(E)), FList);
    Item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Item->setCheckState(E.Checked ? Qt::Checked : Qt::Unchecked);
    Item->setToolTip(Q(E.Path));
  }
  SetBusy(false, false);
  std::string S;
  if (NoneFound)
    S = Format(TR("Geen Outlook-gegevensbestanden (.pst, .ost) gevonden in %s."), {FScanFolder}) + "\n" +
        TR("Importeren uit Outlook kan alleen op Windows.");
  else
    S = Format(TR("%d mappen gevonden. Vink aan wat je wilt importeren en klik op \"Importeren\"."),
               {int32_t(FEntries.size())});
  for (const auto& E : Errors) S += "\n" + TR("Niet te lezen: ") + E;
  SetStatus(S, 0);
}

void TOutlookImportForm::ImportClick() {
  if (FBusy) return;
  if (FAccounts.empty()) {
    QMessageBox::information(this, Q(TR("Geen account")), Q(TR("Voeg eerst een e-mailaccount toe via Accounts.")));
    return;
  }
  if (FTarget->ItemIndex() < 0 || FTarget->ItemIndex() >= int(FAccounts.size())) return;
  FTargetAccountId = FAccounts[size_t(FTarget->ItemIndex())].ID;
  // The check marks live only in the list until now; they must be in FEntries before the importer
  // copies it.
  for (int I = 0; I < FList->count() && I < int(FEntries.size()); ++I)
    FEntries[size_t(I)].Checked = FList->item(I)->checkState() == Qt::Checked;
  // Shared with the worker's lambda, which keeps the importer alive after this method returns. It
  // borrows the stores as raw pointers, so FStores must stay untouched during the run; ScanClick
  // refuses to start while FBusy is set.
  auto Imp = std::make_shared<TOutlookImporter>();
  Imp->Entries = FEntries;
  for (const auto& S : FStores) Imp->Stores.push_back(S.get());
  if (Imp->Total() == 0) {
    QMessageBox::information(this, Q(TR("Niets gekozen")), Q(TR("Vink minstens één map met berichten aan.")));
    return;
  }
  if (FWorker.joinable()) FWorker.join();
  Imp->AccountID = FTargetAccountId;
  Imp->CollectContacts = Settings->CollectContacts;
  Imp->Stop = &FStop;
  Imp->RunOnStore = [this](const std::function<void()>& F) { RunOn(this, F); };
  Imp->OnStatus = [this](const std::string& Text, int Progress) {
    QMetaObject::invokeMethod(this, [this, Text, Progress] { SetStatus(Text, Progress); });
  };
  // A stop request from an earlier run, or from closing the window during a scan, may still be set
  // and would carry over into this import.
  FStop = false;
  SetBusy(true, true);
  FWorker = std::thread([this, Imp] {
    TOutlookImportResult R;
    std::string Failure;
    // An exception leaving the thread function would end the program, so its text goes to
    // ImportDone instead.
    try {
      R = Imp->Run(*MailDB);
    } catch (const std::exception& E) {
      Failure = E.what();
    }
    QMetaObject::invokeMethod(this, [this, R, Failure] { ImportDone(R, Failure); });
  });
}

void TOutlookImportForm::ImportDone(const TOutlookImportResult& R, const std::string& Failure) {
  SetBusy(false, false);
  // Adds up over several imports in the same window.
  FImported += R.Imported;
  // Only a run without stop, error or exception fills the bar; otherwise it stays at the point
  // that was reached.
  const bool Complete = !R.Stopped && R.Error.empty() && Failure.empty();
  SetStatus(TOutlookImporter::Summary(R), Complete ? 100 : -1);
  if (!Failure.empty())
    QMessageBox::warning(this, Q(TR("Importeren uit Outlook")),
                         Q(TR("Het importeren is mislukt: ") + Failure + "\n" +
                           TR("Wat al geïmporteerd was, blijft bewaard.")));
}

// Only raises the flag the importer was given. The form stays busy until ImportDone arrives.
void TOutlookImportForm::StopClick() { FStop = true; }

// The Close button and Escape come here. During a job the window stays open and only a stop is
// requested, so the user has to close it again once the job has ended.
void TOutlookImportForm::reject() {
  if (FBusy) {
    FStop = true;
    return;
  }
  QDialog::reject();
}

// The same rule for the window's own close button: ignoring the event keeps the form alive while
// the worker uses it.
void TOutlookImportForm::closeEvent(QCloseEvent* E) {
  if (FBusy) {
    FStop = true;
    E->ignore();
    return;
  }
  QDialog::closeEvent(E);
}

// Blocks until the dialog closes. AccountId is overwritten whatever the outcome, so callers should
// look at the result before acting on it.
bool ShowOutlookImport(QWidget* Owner, int32_t& AccountId) {
  TOutlookImportForm F(Owner);
  F.exec();
  AccountId = F.TargetAccountId();
  return F.ImportChanged();
}

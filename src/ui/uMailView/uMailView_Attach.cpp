// uMailView_Attach.cpp — the attachment strip, and opening and saving attachment files safely:
// one clean name, nothing overwritten without asking, opened files in a private folder per open.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QUrl>

#include "platform/sys/Folders.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailView_Body.h"
#include "uMime.h"

namespace {

// A menu item carries one integer, so the command and the attachment index share it: a plain index
// opens, an index plus TagSaveAs saves, and TagSaveAll stands alone. For attachment 3 the tags are
// 3 and 1000003. The ranges stay apart as long as indexes remain below 1000000.
constexpr int TagSaveAs = 1000000;
constexpr int TagSaveAll = 2000000;

QString Q(const std::string& S) { return QString::fromStdString(S); }

void ShowWriteError(QWidget* Parent, const std::string& Err) {
  QMessageBox::warning(Parent, Q(TR("Bijlagen")), Q(TR("Het bestand kon niet worden geschreven:")) + "\n" + Q(Err));
}

}  // namespace

// Anything but an explicit Yes counts as a refusal, and No is the default button, so pressing
// Enter without reading does not launch the file.
std::function<bool(const TAttachment& A, QWidget* Parent)> ConfirmLaunchable = [](const TAttachment& A, QWidget* Parent) {
  const QString Text = Q(Format(TR("„%s” is een programma, script of starter: openen kan het op je computer laten "
                                   "uitvoeren. Open het alleen als je de afzender vertrouwt. Toch openen?"),
                                {CleanFileName(A.FileName)}));
  return QMessageBox::warning(Parent, Q(TR("Bijlagen")), Text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
};

std::function<void(const std::string& Path)> OpenDocument = [](const std::string& Path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(Path)));
};

// Either the whole of Data ends up at Path or the call returns false with Err set. Empty Data
// skips the loop and still creates an empty file.
bool WriteNewFile(const std::string& Path, const std::string& Data, std::string& Err) {
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) {
    // O_EXCL also makes an existing symbolic link at Path fail here with EEXIST, so a link is not
    // followed to its target.
    Err = Path + ": " + strerror(errno);
    return false;
  }
  size_t Done = 0;
  while (Done < Data.size()) {
    // write may accept only part of the buffer. With 10000 bytes and a first result of 4096, the
    // next call starts at offset 4096 and asks for 5904.
    const ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // errno is turned into text before close and unlink, which may overwrite it. Removing Path
      // is right because O_EXCL guarantees that this call created it.
      Err = Path + ": " + strerror(errno);
      ::close(Fd);
      ::unlink(Path.c_str());
      return false;
    }
    Done += size_t(N);
  }
  // Some file systems report a failed write only at close, so this result decides about success
  // too.
  if (::close(Fd) != 0) {
    Err = Path + ": " + strerror(errno);
    ::unlink(Path.c_str());
    return false;
  }
  return true;
}

// Returns the new folder without a trailing slash, or an empty string with Err set.
std::string NewPrivateFolder(const std::string& Root, std::string& Err) {
  // Root may exist already with wider permissions, so it is checked even when nothing had to be
  // created.
  if (!ForceDirectories(Root, 0700) || !IsPrivateDir(Root)) {
    Err = Root + ": " + TR("de map is niet privé of kan niet gemaakt worden");
    return "";
  }
  std::string Templ = IncludeTrailingPathDelimiter(Root) + "open-XXXXXX";
  // mkdtemp replaces the six X characters inside Templ itself, so afterwards Templ holds the real
  // folder name.
  if (!mkdtemp(Templ.data())) {  // mode 0700, a name nobody else holds
    Err = Templ + ": " + strerror(errno);
    return "";
  }
  return Templ;
}

std::string TMailView::AttachmentRoot() { return RuntimeDir() + "attachments/"; }

// The question comes before anything touches the disk, so a refusal leaves no file behind.
void OpenAttachment(const TAttachment& A, QWidget* Parent) {
  if (IsLaunchable(A.FileName, A.MimeType, A.Data) && !ConfirmLaunchable(A, Parent)) return;
  std::string Err;
  std::string Folder;
  try {
    Folder = NewPrivateFolder(TMailView::AttachmentRoot(), Err);
  } catch (const std::exception& E) {
    Err = E.what();
  }
  if (Folder.empty()) return ShowWriteError(Parent, Err);
  // The folder is new for each open, so opening the same attachment twice does not collide with
  // the exclusive create in WriteNewFile.
  const std::string Path = Folder + "/" + CleanFileName(A.FileName);
  if (!WriteNewFile(Path, A.Data, Err)) return ShowWriteError(Parent, Err);
  OpenDocument(Path);
}

void SaveAttachmentAs(const TAttachment& A, QWidget* Parent) {
  const QString Proposed = QDir::home().filePath(Q(CleanFileName(A.FileName)));
  // The dialog asks before it replaces an existing file.
  const QString Path = QFileDialog::getSaveFileName(Parent, Q(TR("Opslaan als…")), Proposed);
  if (Path.isEmpty()) return;
  // QSaveFile writes to a temporary file and replaces the target only in commit. A failed or short
  // write skips commit, which leaves an existing file as it was.
  QSaveFile F(Path);
  F.setDirectWriteFallback(false);
  if (!F.open(QIODevice::WriteOnly) || F.write(A.Data.data(), qint64(A.Data.size())) != qint64(A.Data.size()) ||
      !F.commit())
    ShowWriteError(Parent, Path.toStdString() + ": " + F.errorString().toStdString());
}

// ---- the strip ----

void TMailView::BuildAttachments() {
  // Deleted at once rather than with deleteLater, because LayoutAttachments looks up the children
  // again and would still place the old buttons.
  for (QWidget* W : FAttach->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete W;
  std::vector<TFlatButton*> Buttons;
  for (size_t I = 0; I < FMsg.Attachments.size(); ++I) {
    const TAttachment& A = FMsg.Attachments[I];
    if (IsInlineShown(A, FMsg.BodyHtml)) continue;
    auto* B = new TFlatButton(FAttach);
    B->SetKind(fbNormal);
    B->SetGlyph(Q(FileGlyph(A.FileName)));
    B->SetCaption(Q(CleanFileName(A.FileName) + "  ·  " + HumanSize(int64_t(A.Data.size()))));
    B->setFixedHeight(34);
    B->SetDropDown(true);
    // The index counts within FMsg.Attachments, not within the strip: if attachment 0 is shown
    // inline, the first button carries 1. The strip must therefore be rebuilt whenever FMsg gets
    // other attachments.
    SetItemId(B, int(I));
    B->OnClick = [this, I](QObject*) { OpenAttachmentIndex(int(I)); };
    B->OnDropDown = [this, I, B](QObject*) { AttachMenu(int(I), B); };
    B->FitWidth(0);
    if (B->width() > MaxAttachButtonWidth) {
      B->setFixedWidth(MaxAttachButtonWidth);
      B->SetAlignLeft(true);  // a cut caption keeps its beginning and ends in an ellipsis
    } else {
      // Pins the fitted width, which LayoutAttachments reads back to divide the buttons over rows.
      B->setFixedWidth(B->width());
    }
    B->SetHint(Q(TR("Klik om te openen, pijltje voor meer opties")));
    Buttons.push_back(B);
  }
  FAttach->setVisible(FHasMsg && !Buttons.empty());
  LayoutAttachments();
}

// Rows of the strip's buttons for the pane's current width.
void TMailView::LayoutAttachments() {
  const auto Buttons = FAttach->findChildren<TFlatButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (Buttons.isEmpty()) return;
  std::vector<int> Widths;
  for (auto* B : Buttons) Widths.push_back(B->width());
  int Height = 0;
  const auto Pos = LayoutStrip(Widths, width(), Height);  // the strip spans the pane, also before its first layout
  for (qsizetype I = 0; I < Buttons.size(); ++I) {
    Buttons[I]->move(Pos[size_t(I)].Left, Pos[size_t(I)].Top);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so each button
    // is shown explicitly.
    Buttons[I]->show();
  }
  FAttach->setFixedHeight(Height);
}

// The arrow's menu, filled just before it opens.
void TMailView::AttachMenu(int I, QWidget* Button) {
  if (!FAttachMenu) FAttachMenu = new QMenu(this);
  // The menu is shared by all buttons, so the entries of the previous attachment have to go first.
  FAttachMenu->clear();
  auto Add = [this](const std::string& Cap, int ATag) {
    FAttachMenu->addAction(NewMenuItem(FAttachMenu, Q(Cap), [this](QObject* S) { AttachMenuClick(ItemId(S)); }, ATag));
  };
  Add(TR("Openen"), I);
  Add(TR("Opslaan als…"), I + TagSaveAs);
  Add(TR("Alle bijlagen opslaan…"), TagSaveAll);
  if (auto* B = qobject_cast<TFlatButton*>(Button)) B->SetDropDownMenu(FAttachMenu);
}

void TMailView::AttachMenuClick(int ATag) {
  // Tested first because TagSaveAll also lies above TagSaveAs and would otherwise be taken for a
  // save of index 1000000.
  if (ATag == TagSaveAll) return SaveAllAttachments("");
  if (ATag < TagSaveAs) return OpenAttachmentIndex(ATag);
  SaveAttachmentIndex(ATag - TagSaveAs);
}

void TMailView::OpenAttachmentIndex(int I) {
  if (I < 0 || size_t(I) >= FMsg.Attachments.size()) return;
  OpenAttachment(FMsg.Attachments[size_t(I)], this);
}

void TMailView::SaveAttachmentIndex(int I) {
  if (I < 0 || size_t(I) >= FMsg.Attachments.size()) return;
  SaveAttachmentAs(FMsg.Attachments[size_t(I)], this);
}

// Every attachment, inline ones included; a name already taken gets " (2)", " (3)", … instead of
// replacing the file there.
void TMailView::SaveAllAttachments(const std::string& Folder) {
  std::string Dir = Folder;
  if (Dir.empty()) Dir = QFileDialog::getExistingDirectory(this, Q(TR("Map voor bijlagen"))).toStdString();
  // Still empty here means the folder dialog was cancelled.
  if (Dir.empty()) return;
  std::string Errors;
  for (const auto& A : FMsg.Attachments) {
    std::string Err;
    bool Ok = false;
    for (int Try = 0; Try < 3 && !Ok; ++Try) {  // another program may take the name in between
      Err.clear();
      // UniqueFileIn runs again on each try, so a name lost to another program is replaced by a
      // new one.
      Ok = WriteNewFile(UniqueFileIn(Dir, CleanFileName(A.FileName)), A.Data, Err);
      // WriteNewFile reports only text, so a taken name is recognised by its system message. Other
      // errors, such as a full disk, end the tries for this attachment, while the loop goes on
      // with the next and all failures share one dialog.
      if (!Ok && Err.find(strerror(EEXIST)) == std::string::npos) break;
    }
    if (!Ok) Errors += Err + "\n";
  }
  if (!Errors.empty()) ShowWriteError(this, Errors);
}

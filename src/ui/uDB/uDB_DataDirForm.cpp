// uDB_DataDirForm.cpp — message boxes and the progress window shown while the data folder moves.
#include "uDB_DataDirForm.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

namespace {

QString Q(const std::string& S) { return QString::fromUtf8(S.data(), (qsizetype)S.size()); }

// The progress window's look at the default font: 460 x 120, lines 420 wide.
constexpr int FormW = 460, FormH = 120, DefaultLineW = 420;

}  // namespace

TQtDataDirDialogs::TQtDataDirDialogs(bool Interactive) : FInteractive(Interactive) {}

TQtDataDirDialogs::~TQtDataDirDialogs() = default;

bool TQtDataDirDialogs::AskYesNo(const std::string& Caption, const std::string& Text) {
  if (!FInteractive) {
    std::fprintf(stderr, "tovanmail: %s\n%s\n", Caption.c_str(), Text.c_str());
    return false;
  }
  return QMessageBox::warning(nullptr, Q(Caption), Q(Text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void TQtDataDirDialogs::ShowError(const std::string& Caption, const std::string& Text) {
  std::fprintf(stderr, "tovanmail: %s\n%s\n", Caption.c_str(), Text.c_str());
  if (FInteractive) QMessageBox::critical(nullptr, Q(Caption), Q(Text), QMessageBox::Ok);
}

void TQtDataDirDialogs::ShowProgress(const std::string& Caption, const std::string& Line1, const std::string& Line2) {
  FProgress = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  FProgress->setWindowTitle(Q(Caption));
  // It shows before the settings are read: the desktop's font decides the line heights.
  auto* L = new QVBoxLayout(FProgress.get());
  L->setContentsMargins(20, 20, 20, 20);
  L->setSpacing(12);
  auto* L1 = new QLabel(FProgress.get());
  L1->setObjectName("FMoveLine");
  // 420 wide at the usual font, about sixty characters in a larger one.
  const int LineW = std::max(DefaultLineW, L1->fontMetrics().averageCharWidth() * 60);
  L1->setFixedWidth(LineW);
  L->addWidget(L1);
  // A deep folder would run past the window's edge: the folder's middle gives way, the words before
  // it and its last folder stay.
  const QString Full = Q(Line1);
  const int PathAt = std::max<int>(0, Full.indexOf(QStringLiteral(" /")) + 1);
  const QString Lead = Full.left(PathAt);
  const QString Path = Full.mid(PathAt);
  const QString Last = Path.mid(std::max<int>(0, Path.lastIndexOf('/')));
  const QFontMetrics FM = L1->fontMetrics();
  const int Room = LineW - FM.horizontalAdvance(Lead);
  const int DirRoom = Room - FM.horizontalAdvance(Last);
  const QString Shown = FM.horizontalAdvance(Path) <= Room ? Path
                        : DirRoom > FM.horizontalAdvance(QStringLiteral("/…/"))
                            ? FM.elidedText(Path.left(Path.size() - Last.size()), Qt::ElideMiddle, DirRoom) + Last
                            : FM.elidedText(Path, Qt::ElideMiddle, Room);
  L1->setText(Lead + Shown);
  L1->setToolTip(Q(Line1));
  FLine2 = new QLabel(Q(Line2), FProgress.get());
  FLine2->setObjectName("FProgressLine");
  FLine2->setMinimumWidth(LineW);
  L->addWidget(FLine2);
  L->addStretch(1);
  FProgress->setFixedSize(FProgress->sizeHint().expandedTo(QSize(FormW, FormH)));
  if (QScreen* S = QGuiApplication::primaryScreen())
    FProgress->move(S->availableGeometry().center() - FProgress->rect().center());
  FProgress->show();
  QApplication::processEvents();
}

void TQtDataDirDialogs::SetProgressText(const std::string& Line2) {
  if (FLine2) FLine2->setText(Q(Line2));
  QApplication::processEvents();
}

void TQtDataDirDialogs::CloseProgress() {
  FLine2 = nullptr;
  FProgress.reset();
  QApplication::processEvents();
}

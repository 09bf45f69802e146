// uMailView_Translate.cpp — translation of the shown message, off the interface thread, with the
// originals kept for "Origineel tonen".
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <thread>

#include "platform/sys/Ascii.h"
#include "uDB.h"
#include "uLang.h"
#include "uMailView.h"
#include "uMailView_Body.h"
#include "uMailView_Header.h"
#include "uMime.h"
#include "uMime_Strings.h"
#include "uSettings.h"
#include "uTranslate.h"

namespace {

// Translates the shown message and switches between translation and original. TransClick and
// TransMenuClick lead to TranslateMsg, which keeps the originals, hands copies to a detached
// thread and gets the result back through a call queued on the application object. Only that
// queued call changes the view after the network work. FTranslating blocks a second start from the
// button or the menu, FTranslated tells which text FMsg holds, and FMsgSerial shows whether the
// message is still the one that was sent.
constexpr int TagRestore = 100;

QString Q(const std::string& S) { return QString::fromStdString(S); }

std::string LangName(int I) { return TR(TransLangs[I].Name); }

// Where the part starting at "<" ends: comments, style, script, head and title run to their end marker.
size_t EndOfMarkup(const std::string& H, size_t P) {
  // The exact spelling is tried first, and a lower-cased copy of the rest is made only when that
  // fails. The copy starts at From, so From is added back to its offset. Without an end marker the
  // part runs to the end of H.
  auto RunTo = [&](const char* End, size_t From) {
    size_t E = H.find(End, From);
    if (E == std::string::npos) {  // the end marker in another letter case
      const std::string Lower = LowerAscii(H.substr(From));
      E = Lower.find(End);
      if (E != std::string::npos) E += From;
    }
    return E == std::string::npos ? H.size() : E + strlen(End);
  };
  if (HasAtNoCase(H, P, "<!--")) return RunTo("-->", P + 4);
  if (HasAtNoCase(H, P, "<style")) return RunTo("</style>", P + 6);
  if (HasAtNoCase(H, P, "<script")) return RunTo("</script>", P + 7);
  // The character after "<head" is checked because "<header>" starts the same way and would
  // otherwise be skipped as far as "</head>".
  if (HasAtNoCase(H, P, "<head") && (P + 5 >= H.size() || mimestr::IsBlank(H[P + 5]) || H[P + 5] == '>'))
    return RunTo("</head>", P + 5);
  if (HasAtNoCase(H, P, "<title")) return RunTo("</title>", P + 6);
  size_t E = H.find('>', P);
  return E == std::string::npos ? H.size() : E + 1;
}

}  // namespace

int ReadLangIdx() {
  const int I = Settings ? Settings->ReadTransLang : 6;
  return I >= 0 && I < TRANS_LANG_COUNT ? I : 6;
}

// Cuts H into markup and text runs, translates the runs as one list and joins everything in the
// old order, so the markup comes through unchanged. H itself is returned when there is no text or
// the translation fails; the caller tells failure by Err.
std::string TranslateHtmlBody(const std::string& H, int LangIdx, std::string& Err) {
  struct TPart {
    std::string S;
    bool Text;
  };
  std::vector<TPart> Parts;
  for (size_t P = 0; P < H.size();) {
    if (H[P] == '<') {
      size_t E = EndOfMarkup(H, P);
      Parts.push_back({H.substr(P, E - P), false});
      P = E;
      continue;
    }
    size_t E = H.find('<', P);
    if (E == std::string::npos) E = H.size();
    std::string Run = H.substr(P, E - P);
    // Entities are decoded before the trim, so a run is judged by the characters it stands for; a
    // blank run is kept as it is and not sent.
    Parts.push_back({Run, !Trim(DecodeEntities(Run)).empty()});
    P = E;
  }
  std::vector<std::string> List;
  std::vector<size_t> Index;
  for (size_t I = 0; I < Parts.size(); ++I) {
    if (!Parts[I].Text) continue;
    // "\r\n" goes first so that it becomes one space; the other order would leave a stray "\r".
    std::string S = mimestr::ReplaceAll(mimestr::ReplaceAll(Parts[I].S, "\r\n", " "), "\n", " ");
    List.push_back(DecodeEntities(S));
    // Index leads from a list entry back to its part: "<b>Hi</b> you" gives four parts, and Index
    // holds 1 and 3.
    Index.push_back(I);
  }
  if (List.empty() || !TranslateList(List, LangIdx, Err)) return H;
  // The list was sent decoded, so it is escaped again here; otherwise a "<" in the translated text
  // would turn into markup.
  for (size_t I = 0; I < Index.size() && I < List.size(); ++I) Parts[Index[I]].S = HtmlEscape(List[I]);
  std::string Out;
  for (const auto& P : Parts) Out += P.S;
  return Out;
}

void TMailView::BuildTransMenu() {
  FMenuTrans->clear();
  for (int I = 0; I < TRANS_LANG_COUNT; ++I) {
    QAction* A = NewMenuItem(FMenuTrans, Q(TR("Vertalen naar ") + LangName(I)), [this](QObject* S) { TransMenuClick(ItemId(S)); }, I);
    A->setCheckable(true);
    FMenuTrans->addAction(A);
  }
  FMenuTrans->addSeparator();
  // Item ids double as language indexes, so TagRestore has to stay outside 0 to TRANS_LANG_COUNT -
  // 1.
  FMenuTrans->addAction(NewMenuItem(FMenuTrans, Q(TR("Origineel tonen")), [this](QObject* S) { TransMenuClick(ItemId(S)); },
                                    TagRestore));
}

void TMailView::TransMenuPopup() {
  for (QAction* A : FMenuTrans->actions()) {
    if (A->isSeparator()) continue;
    if (ItemId(A) == TagRestore) A->setEnabled(FTranslated);
    else A->setChecked(ItemId(A) == ReadLangIdx());
  }
}

void TMailView::UpdateTransButton() {
  if (FTranslated) {
    FBtnTrans->SetCaption(Q(TR("Origineel")));
    FBtnTrans->SetHint(Q(TR("Terug naar de originele tekst (pijltje: andere taal)")));
  } else {
    FBtnTrans->SetCaption(Q(TR("Vertalen")));
    FBtnTrans->SetHint(Q(TR("Vertalen naar ") + LangName(ReadLangIdx()) + TR(" (pijltje: andere taal kiezen)")));
  }
  // The width follows the new caption, and the row is laid out last because the width may have
  // changed.
  FBtnTrans->FitWidth(10);
  FBtnTrans->setProperty("tvCaption", FBtnTrans->Caption());
  LayoutActions();
}

void TMailView::TransClick() {
  if (!FHasMsg || FTranslating) return;
  if (FTranslated) RestoreOriginal();
  else TranslateMsg(ReadLangIdx());
}

void TMailView::TransMenuClick(int LangTag) {
  // Handled before the range check, since this tag is not a language index.
  if (LangTag == TagRestore) return RestoreOriginal();
  if (LangTag < 0 || LangTag >= TRANS_LANG_COUNT || !FHasMsg || FTranslating) return;
  Settings->ReadTransLang = LangTag;
  if (MailDB) Settings->Save();  // without a store (a stand-alone viewer) the choice lasts for this run
  TranslateMsg(LangTag);
}

// The network work runs on a thread of its own; the result comes back to this view, and is dropped
// when another message is shown by then.
void TMailView::TranslateMsg(int LangIdx) {
  // Going from one translation to another language must not overwrite the originals with
  // translated text; the second run starts from the originals too.
  if (!FTranslated) {
    FOrigHtml = FMsg.BodyHtml;
    FOrigText = FMsg.BodyText;
    FOrigSubj = FMsg.Summary.Subject;
  }
  FTranslating = true;
  FBtnTrans->SetCaption(Q(TR("Bezig…")));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Whether the message shows as plain text is decided on the original bodies, not on a
  // translation FMsg may hold now.
  TMsgFull Orig = FMsg;
  Orig.BodyHtml = FOrigHtml;
  Orig.BodyText = FOrigText;
  const bool Html = !ShowsAsPlain(Orig, ViewOptionsFromSettings().PreferHtml);
  // Local copies, so that the thread never reads members of a view that may change or be destroyed
  // meanwhile.
  const std::string OHtml = FOrigHtml, OText = FOrigText, OSubj = FOrigSubj;
  const int Serial = FMsgSerial;
  QPointer<TMailView> Self(this);
  std::thread([Self, Html, OHtml, OText, OSubj, LangIdx, Serial] {
    std::string Err, NewHtml = OHtml, NewText = OText, NewSubj = OSubj;
    if (Html) {
      NewHtml = TranslateHtmlBody(OHtml, LangIdx, Err);
    } else {
      std::vector<std::string> Lines;
      size_t P = 0;
      // Empty lines are kept, so the join below restores the layout: "a\n\nb" becomes "a", "" and
      // "b".
      for (size_t E; (E = OText.find('\n', P)) != std::string::npos; P = E + 1) Lines.push_back(OText.substr(P, E - P));
      Lines.push_back(OText.substr(P));
      if (TranslateList(Lines, LangIdx, Err)) {
        NewText.clear();
        for (size_t I = 0; I < Lines.size(); ++I) NewText += (I ? "\n" : "") + Lines[I];
      }
    }
    if (Err.empty() && !Trim(OSubj).empty()) {
      std::string Res, SubjErr;
      if (TranslateText(OSubj, LangIdx, Res, SubjErr)) NewSubj = Res;  // a failed subject keeps the original
    }
    // Queued on qApp, which runs it on the interface thread even when the view is gone by then.
    QMetaObject::invokeMethod(qApp, [Self, Err, NewHtml, NewText, NewSubj, Serial] {
      // The override cursor belongs to the whole application, so it is restored before the checks
      // that may return early.
      QApplication::restoreOverrideCursor();
      if (!Self) return;
      TMailView* V = Self.data();
      // Cleared before the serial is compared, so a dropped result also frees the view for a next
      // translation.
      V->FTranslating = false;
      if (Serial != V->FMsgSerial) return;
      if (!Err.empty()) {
        // The button leaves its busy caption before the warning, which blocks until it is closed;
        // FMsg has not been touched.
        V->UpdateTransButton();
        QMessageBox::warning(V, Q(TR("Vertalen")), Q(TR("Vertalen is niet gelukt:") + "\n" + Err));
        return;
      }
      V->FMsg.BodyHtml = NewHtml;
      V->FMsg.BodyText = NewText;
      V->FMsg.Summary.Subject = NewSubj;
      V->FTranslated = true;
      V->UpdateTransButton();
      V->RenderBody();
      V->FHeader->SetMessage(V->FMsg, V->FAccColor);
    });
  }).detach();
}

void TMailView::RestoreOriginal() {
  if (!FTranslated) return;
  FMsg.BodyHtml = FOrigHtml;
  FMsg.BodyText = FOrigText;
  FMsg.Summary.Subject = FOrigSubj;
  // Cleared before UpdateTransButton, which picks the caption by this flag.
  FTranslated = false;
  UpdateTransButton();
  RenderBody();
  FHeader->SetMessage(FMsg, FAccColor);
}

// uMailNet_Imap.cpp — the IMAP session commands, the login factories and the text helpers of
// the transport.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "platform/sys/Ascii.h"
#include "uLang.h"
#include "uMailNet.h"
#include "uMime.h"
#include "uOAuth.h"
#include "uTypes.h"

namespace {

// English abbreviations because IMAP dates use them whatever language the program shows. Index 0
// is January, so both date functions below convert to and from month numbers that start at 1.
const char* const Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Applies the account's security and time-out to a client.
void Configure(TMailClient& C, const std::string& Host, int32_t Port, TSecurity Sec, int32_t TimeoutSec) {
  C.TargetHost = Host;
  // A port of 0 or less leaves the client's own TargetPort in place.
  if (Port > 0) C.TargetPort = std::to_string(Port);
  // Seconds become milliseconds in 32-bit arithmetic, so TimeoutSec has to stay at or below
  // 2147483.
  C.Timeout = TimeoutSec * 1000;
  // At most one of the two flags ends up true; any other TSecurity value switches both off.
  C.FullTls = Sec == secSSL;
  C.AutoTls = Sec == secSTARTTLS;
}

std::string LoginFailure(const char* What, const std::string& Host, const TMailClient& C) {
  // SockErr starts its text with a space, which separates it from the server's reply. When there
  // is no reply, Trim takes that space away, because the translated text before it already ends in
  // one.
  const std::string Reply = Trim(C.ResultString), Sock = SockErr(&C);
  return TR(What) + Host + TR(" mislukt: ") + Reply + (Reply.empty() ? Trim(Sock) : Sock);
}

}  // namespace

// ---- text helpers ----

std::string QuoteImap(const std::string& S) {
  // Backslash and double quote are the two characters escaped with a backslash: a"b\c becomes
  // "a\"b\\c". An empty string gives "", which is still a valid IMAP argument.
  std::string Out = "\"";
  for (char C : S) {
    if (C == '\\' || C == '"') Out += '\\';
    Out += C;
  }
  return Out + "\"";
}

// One switch takes both the client's own se codes and the system's errno values, so the two ranges
// must stay apart: a new se code equal to an errno listed here would not compile. A code without a
// case still reaches the user, as a number.
std::string SockErrorText(int Code) {
  switch (Code) {
    case seHostNotFound: return TR("serveradres niet gevonden");
    case seTlsHandshake: return TR("de beveiligde verbinding kon niet worden opgezet");
    case seTlsCertificate: return TR("het certificaat van de server wordt niet vertrouwd");
    case seClosed:
    case ECONNRESET:
    case EPIPE: return TR("de server verbrak de verbinding");
    case seLineTooLong:
    case seTooLarge: return TR("het antwoord van de server is te groot");
    case seProtocol: return TR("de server antwoordde niet volgens het protocol");
    case seNotConnected: return TR("geen verbinding met de server");
    case seNoEncryption: return TR("de server biedt geen versleutelde verbinding aan");
    case seBadCredentials: return TR("gebruikersnaam of wachtwoord bevat een teken dat niet verzonden kan worden");
    case seNoAuthMethod: return TR("de server biedt geen aanmeldmethode aan die dit programma kent");
    case seBadArgument: return TR("de opdracht bevat tekens die niet verzonden kunnen worden");
    case ETIMEDOUT: return TR("de server antwoordde niet op tijd");
    case ECONNREFUSED: return TR("de server weigerde de verbinding");
    case ENETUNREACH:
    case EHOSTUNREACH: return TR("de server is niet bereikbaar");
    default: return Format(TR("netwerkfout %d"), {static_cast<int64_t>(Code)});
  }
}

std::string SockErr(const TMailClient* Sock) {
  // A null client or an error code of 0 gives an empty text, so callers can append the result
  // without testing first.
  if (!Sock || Sock->Sock().LastError() == 0) return {};
  return " [" + SockErrorText(Sock->Sock().LastError()) + "]";
}

std::string FolderDisp(const std::string& Name, TFolderKind Kind) {
  // The range test guards the index into FolderKindNames. A folder without a special role, or with
  // a kind outside the table, keeps the name it came with.
  if (Kind == fkNormal || Kind < 0 || Kind >= FolderKindCount) return Name;
  return TR(FolderKindNames[Kind]);
}

// Compares as numbers, so "9" comes before "10", which a text comparison would reverse. An entry
// that is empty, too large for 64 bits or not a number to its last character counts as 0 and sorts
// before real UIDs. Both indexes must lie within List.
int32_t CompareUidNum(const std::vector<std::string>& List, size_t I1, size_t I2) {
  auto Num = [&](size_t I) {
    int64_t V = 0;
    const std::string& S = List[I];
    auto Res = std::from_chars(S.data(), S.data() + S.size(), V);
    return Res.ec == std::errc() && Res.ptr == S.data() + S.size() ? V : 0;
  };
  const int64_t A = Num(I1), B = Num(I2);
  return A < B ? -1 : A > B ? 1 : 0;
}

std::string ImapDate(TDateTime D) {
  const TDateParts P = DecodeDateTime(D);
  char Buf[48];
  // (Month + 11) % 12 turns 1 into 0 and 12 into 11, and keeps the index inside the table even for
  // month 0. The month comes from the table and not from strftime, whose names follow the locale.
  std::snprintf(Buf, sizeof Buf, "%.2d-%s-%.4d %.2d:%.2d:%.2d %s", P.Day, Months[(P.Month + 11) % 12], P.Year, P.Hour,
                P.Minute, P.Second, UtcOffsetText(D).c_str());
  return Buf;
}

TDateTime ImapDateToDateTime(const std::string& S) {
  int Day = 0, Year = 0, Hour = 0, Minute = 0, Second = 0, Zone = 0, Used = 0;
  char Mon[4] = {}, Sign = 0;
  // Eight conversions must succeed; %n is not counted among them, and comparing it with the length
  // rejects trailing text. %2d skips a leading blank, so " 5-Jan-2024 ..." is read too. %3c writes
  // no terminator: the zeroed fourth byte of Mon supplies it.
  if (std::sscanf(S.c_str(), "%2d-%3c-%4d %2d:%2d:%2d %c%4d%n", &Day, Mon, &Year, &Hour, &Minute, &Second, &Sign,
                  &Zone, &Used) != 8 ||
      size_t(Used) != S.size() || (Sign != '+' && Sign != '-'))
    return 0;
  int Month = 0;
  for (int I = 0; I < 12; ++I)
    if (EqualsNoCase(Mon, Months[I])) Month = I + 1;
  // Second 60 is let through for a leap second; timegm carries it into the next minute.
  if (Month == 0 || Day < 1 || Day > 31 || Year < 1970 || Hour > 23 || Minute > 59 || Second > 60 || Zone % 100 > 59)
    return 0;
  std::tm Tm{};
  Tm.tm_year = Year - 1900;
  Tm.tm_mon = Month - 1;
  Tm.tm_mday = Day;
  Tm.tm_hour = Hour;
  Tm.tm_min = Minute;
  Tm.tm_sec = Second;
  // Zone holds hours and minutes as one decimal number: "+0530" is read as 530, giving 5 * 3600 +
  // 30 * 60 = 19800 seconds. The sign is scanned apart from the digits and applied last.
  const int64_t OffsetSeconds = int64_t(Zone / 100 * 3600 + Zone % 100 * 60) * (Sign == '-' ? -1 : 1);
  // timegm reads the fields as UTC, whatever zone this computer is in. Subtracting the offset then
  // gives the real moment: 12:00 +0200 becomes 10:00 UTC.
  return UnixToDateTime(int64_t(timegm(&Tm)) - OffsetSeconds);
}

bool ParseUid(const std::string& S, uint32_t& Uid) {
  // The limit of ten digits keeps std::stoull from throwing on overflow. Ten digits can still pass
  // 32 bits, such as 4294967296, hence the range test after it. Zero is refused since no message
  // has that UID, and Uid keeps its old value on each failure.
  if (S.empty() || S.size() > 10 || S.find_first_not_of("0123456789") != std::string::npos) return false;
  const uint64_t V = std::stoull(S);
  if (V == 0 || V > UINT32_MAX) return false;
  Uid = static_cast<uint32_t>(V);
  return true;
}

// Takes its own copy, so sorting does not disturb the caller's order. 7, 3, 5, 4, 5 becomes
// "3:5,7"; an empty list gives an empty text.
std::string UidSetText(std::vector<uint32_t> UIDs) {
  std::sort(UIDs.begin(), UIDs.end());
  UIDs.erase(std::unique(UIDs.begin(), UIDs.end()), UIDs.end());
  std::string Out;
  for (size_t I = 0; I < UIDs.size();) {
    // The list is sorted and free of duplicates here, so J can walk to the end of a run of
    // consecutive UIDs. A run of one is written as a single number, without a colon.
    size_t J = I;
    while (J + 1 < UIDs.size() && UIDs[J + 1] == UIDs[J] + 1) ++J;
    if (!Out.empty()) Out += ',';
    Out += std::to_string(UIDs[I]);
    if (J > I) Out += ':' + std::to_string(UIDs[J]);
    I = J + 1;
  }
  return Out;
}

// The first rule that matches decides: folders set in the account, then the inbox, then the flags
// the server gives, and last the folder's own name. A user's choice thus wins over what the server
// says. Flags are tried in table order, not in the order the server lists them.
TFolderKind DetectFolderKind(const std::string& Flags, const std::string& Path, const TAccount& A) {
  const std::string LPath = LowerAscii(Path);
  // An unset folder name must not match; otherwise it would equal an empty path.
  auto Configured = [&](const std::string& F) { return !F.empty() && LowerAscii(F) == LPath; };
  if (Configured(A.SentFolder)) return fkSent;
  if (Configured(A.DraftsFolder)) return fkDrafts;
  if (Configured(A.TrashFolder)) return fkTrash;
  if (LPath == "inbox") return fkInbox;
  const std::vector<std::string> FlagWords = SplitWords(Flags);
  static const std::pair<const char*, TFolderKind> FlagKinds[] = {
      {"\\sent", fkSent}, {"\\drafts", fkDrafts}, {"\\trash", fkTrash}, {"\\junk", fkSpam}, {"\\archive", fkArchive}};
  for (const auto& [Flag, Kind] : FlagKinds)
    for (const auto& W : FlagWords)
      if (EqualsNoCase(W, Flag)) return Kind;
  // The server's name is modified UTF-7: "Envoy&AOk-s" is compared as "envoyés".
  const size_t Cut = LPath.find_last_of("/.");
  // Cuts from Path and not from LPath, because modified UTF-7 carries base64, where case matters:
  // lowering comes after decoding. The position found in LPath fits Path since lowering ASCII
  // keeps the length. "INBOX.Sent" is compared as "sent".
  const std::string Last = LowerAscii(ImapUTF7Decode(Cut == std::string::npos ? Path : Path.substr(Cut + 1)));
  static const std::pair<TFolderKind, std::vector<std::string>> Names[] = {
      {fkSent, {"sent", "sent items", "sent messages", "sent mail", "verzonden", "verzonden items", "envoy\xc3\xa9s"}},
      {fkDrafts, {"drafts", "concepten", "draft", "brouillons"}},
      {fkTrash, {"trash", "deleted items", "deleted messages", "prullenbak", "verwijderde items", "bin", "corbeille"}},
      {fkSpam, {"junk", "spam", "junk e-mail", "ongewenste e-mail", "bulk mail"}},
      {fkArchive, {"archive", "archief", "archives"}}};
  for (const auto& [Kind, List] : Names)
    if (std::find(List.begin(), List.end(), Last) != List.end()) return Kind;
  return fkNormal;
}

// ---- session commands ----

std::string TTovanImap::SendFetch(const std::string& UidSet, const std::string& Items) {
  // The set goes into the command without quoting, so it is tested first. An empty tag means
  // nothing was sent. Sending apart from collecting lets TFetchPipe have several fetches under way
  // on one connection.
  if (!IsSequenceSet(UidSet)) return {};
  return SendCommand("UID FETCH " + UidSet + " (" + Items + ")");
}

bool TTovanImap::FetchLiterals(const std::string& UidSet, const std::string& Items, std::vector<TFetchedItem>& Out) {
  return CollectLiterals(SendFetch(UidSet, Items), Out);
}

bool TTovanImap::CollectLiterals(const std::string& Tag, std::vector<TFetchedItem>& Out, size_t MaxBytes) {
  Out.clear();
  // The limit holds for this one answer and is put back before the result is looked at, so a
  // failed fetch does not leave it on later commands.
  ResponseByteLimit = MaxBytes;
  const std::string Word = ReadTagged(Tag);
  ResponseByteLimit = MaxResponseBytes;
  if (Word != "OK") return false;
  Out = TakeFetchedItems(FullResult);
  return true;
}

bool TTovanImap::FetchPeek(uint32_t UID, std::string& Raw) {
  Raw.clear();
  std::vector<TFetchedItem> Items;
  if (!FetchLiterals(std::to_string(UID), "BODY.PEEK[]", Items)) return false;
  // A server may slip FETCH data about other messages into the answer, so the item is chosen by
  // UID and not by position.
  for (auto& It : Items)
    if (It.Uid == UID) {
      Raw = std::move(It.Literal);
      return true;
    }
  // Reached when the command succeeded but brought no such message, for instance because it was
  // deleted meanwhile.
  return false;
}

bool TTovanImap::FetchSizes(const std::string& UidSet, std::vector<std::pair<uint32_t, int64_t>>& Out) {
  Out.clear();
  if (!IsSequenceSet(UidSet)) return false;
  if (Command("UID FETCH " + UidSet + " (RFC822.SIZE)") != "OK") return false;
  Out = ParseSizesAnswer(FullResult);
  return true;
}

bool TTovanImap::ListFull(std::vector<TListEntry>& List) {
  List.clear();
  if (Command("LIST \"\" \"*\"") != "OK") return false;
  List = ParseListAnswer(FullResult);
  return true;
}

bool TTovanImap::FolderStatus(const std::string& Path, int64_t& Msgs, int64_t& UidNext, int64_t& Unseen) {
  // -1 stands for an unknown figure. The message count alone decides the return value, so callers
  // have to test UidNext and Unseen themselves.
  Msgs = UidNext = Unseen = -1;
  if (CommandWithArg("STATUS ", Path, " (MESSAGES UIDNEXT UNSEEN)") != "OK") return false;
  const TStatusFigures F = ParseStatusAnswer(FullResult);
  Msgs = F.Messages;
  UidNext = F.UidNext;
  Unseen = F.Unseen;
  return Msgs >= 0;
}

size_t TTovanImap::SearchAnswerBound(int64_t Count) {
  // Count must not be negative, as the sum is cast to an unsigned type; callers test for an
  // unknown count first.
  return SearchAnswerBase + static_cast<size_t>(Count + SearchArrivalSlack) * SearchBytesPerUid;
}

bool TTovanImap::UIDSearchAll(std::vector<std::string>& List) {
  List.clear();
  SearchComplete = false;
  // The answer can hold no more UIDs than the folder has messages (and what arrives meanwhile):
  // a larger one ends the connection before it fills memory.
  const int64_t Count = SelectedCount;
  // A SEARCH answer can put all UIDs on one line, so the line limit has to follow the response
  // limit. std::min only ever lowers it, and the saved value returns before the outcome is tested.
  const size_t SavedLine = MaxLineLength;
  if (Count >= 0) {
    ResponseByteLimit = std::min(MaxResponseBytes, SearchAnswerBound(Count));
    MaxLineLength = std::min(MaxLineLength, ResponseByteLimit);
  }
  const std::string Word = Command("UID SEARCH ALL");
  ResponseByteLimit = MaxResponseBytes;
  MaxLineLength = SavedLine;
  if (Word != "OK") return false;
  // With an unknown count there is nothing to derive a limit from, so the general line limit caps
  // the number of UIDs.
  const size_t MaxUids = Count >= 0 ? static_cast<size_t>(Count + SearchArrivalSlack) : MaxResponseLines;
  TSearchAnswer A = ParseSearchAnswer(FullResult, Count, MaxUids);
  List = std::move(A.Uids);
  // Later searches take their bound from this count. A return of true says only that the server
  // answered OK; whether the list is whole is in SearchComplete.
  SelectedCount = A.Count;
  SearchComplete = A.Complete;
  return true;
}

bool TTovanImap::UIDFetchFlags(std::vector<std::string>& List) {
  List.clear();
  if (Command("UID FETCH 1:* (UID FLAGS)") != "OK") return false;
  List = ParseFlagsAnswer(FullResult);
  return true;
}

bool TTovanImap::UIDFetchFlagsOf(const std::string& UidSet, std::vector<std::string>& List) {
  List.clear();
  if (!IsSequenceSet(UidSet) || Command("UID FETCH " + UidSet + " (UID FLAGS)") != "OK") return false;
  List = ParseFlagsAnswer(FullResult);
  return true;
}

bool TTovanImap::UIDFetchChangedFlags(int64_t ModSeq, std::vector<std::string>& List) {
  List.clear();
  // Without a positive mod-sequence there is no point to compare from, so nothing is sent and the
  // caller gets false, as for a refused command.
  if (ModSeq <= 0 || Command("UID FETCH 1:* (UID FLAGS) (CHANGEDSINCE " + std::to_string(ModSeq) + ")") != "OK")
    return false;
  List = ParseFlagsAnswer(FullResult);
  return true;
}

bool TTovanImap::UIDSearchAbove(uint32_t Uid, std::vector<uint32_t>& List) {
  List.clear();
  // Uid + 1 would wrap to 0 here. No UID can be higher, so the empty list is the right answer and
  // needs no command.
  if (Uid == UINT32_MAX) return true;
  // "n:*" also names the highest message when it is below n; only what is above Uid counts.
  const int64_t Count = SelectedCount;
  const size_t MaxUids = Count >= 0 ? static_cast<size_t>(Count + SearchArrivalSlack) : MaxResponseLines;
  if (Count >= 0) ResponseByteLimit = std::min(MaxResponseBytes, SearchAnswerBound(Count));
  const std::string Word = Command("UID SEARCH UID " + std::to_string(Uid + 1) + ":*");
  ResponseByteLimit = MaxResponseBytes;
  if (Word != "OK") return false;
  TSearchAnswer A = ParseSearchAnswer(FullResult, Count, MaxUids);
  // Unlike UIDSearchAll, an incomplete list counts as failure here, and SelectedCount keeps its
  // value.
  if (!A.Complete) return false;
  SelectedCount = A.Count;
  for (const auto& S : A.Uids) {
    uint32_t U = 0;
    // With Uid 50 and 40 as the highest message, the server answers "51:*" with 40, which is
    // dropped here.
    if (ParseUid(S, U) && U > Uid) List.push_back(U);
  }
  std::sort(List.begin(), List.end());
  List.erase(std::unique(List.begin(), List.end()), List.end());
  return true;
}

bool TTovanImap::EnableQresync() {
  QresyncEnabled = false;
  if (!HasCapability("QRESYNC") || !HasCapability("ENABLE") || Command("ENABLE QRESYNC") != "OK") return false;
  // OK alone does not prove that the extension is on: the server has to name it in an ENABLED
  // line. The loop leaves out the last line, the tagged answer, and I + 1 avoids an unsigned
  // underflow on an empty result. The 9 is the length of "* ENABLED".
  for (size_t I = 0; I + 1 < FullResult.size(); ++I)
    if (StartsNoCase(FullResult[I], "* ENABLED"))
      for (const auto& W : SplitWords(FullResult[I].substr(9)))
        if (EqualsNoCase(W, "QRESYNC")) QresyncEnabled = true;
  return QresyncEnabled;
}

bool TTovanImap::SelectForSync(const std::string& Path, int64_t KnownUidValidity, int64_t KnownModSeq) {
  // All results of an earlier selection are cleared first, so that a failure or a plain select
  // cannot leave another folder's changes behind.
  SelectedModSeq = -1;
  SelectedWithQresync = QresyncEnabled && KnownUidValidity > 0 && KnownModSeq > 0;
  SelectedVanishedValid = false;
  SelectedVanished.clear();
  SelectedChanges.clear();
  std::string Params;
  // UIDVALIDITY 7 and mod-sequence 90 give " (QRESYNC (7 90))"; the leading space parts it from
  // the folder name. When no earlier state is known, CONDSTORE still asks for the mod-sequence a
  // next sync can start from.
  if (SelectedWithQresync)
    Params = " (QRESYNC (" + std::to_string(KnownUidValidity) + " " + std::to_string(KnownModSeq) + "))";
  else if (HasCapability("CONDSTORE") || QresyncEnabled)
    Params = " (CONDSTORE)";
  if (Params.empty()) return SelectFolder(Path);
  // A SELECT that fails leaves the connection with no folder selected, even if one was open
  // before. The fields are therefore emptied before the command and filled only after OK.
  SelectedCount = SelectedUidValidity = SelectedUidNext = -1;
  SelectedFolder.clear();
  if (CommandWithArg("SELECT ", Path, Params) != "OK") return false;
  const TSelectFigures F = ParseSelectAnswer(FullResult);
  SelectedCount = F.Exists;
  SelectedUidValidity = F.UidValidity;
  SelectedUidNext = F.UidNext;
  SelectedFolder = Path;
  SelectedModSeq = ParseHighestModSeq(FullResult);
  // With QRESYNC the answer to SELECT itself carries the vanished UIDs and changed flags since the
  // known state. SelectedVanishedValid tells whether the vanished list can be used; an empty list
  // alone does not.
  if (SelectedWithQresync) {
    SelectedVanishedValid = ParseVanishedAnswer(FullResult, SelectedVanished);
    SelectedChanges = ParseFlagsAnswer(FullResult);
  }
  return true;
}

bool TTovanImap::UIDStore(const std::string& UIDs, const std::string& What) {
  if (!IsSequenceSet(UIDs)) return false;
  return Command("UID STORE " + UIDs + " " + What) == "OK";
}

bool TTovanImap::UIDStoreUnchangedSince(const std::string& UIDs, int64_t ModSeq, const std::string& What,
                                        TUidRanges& Modified, std::vector<std::pair<uint32_t, int64_t>>* ModSeqs) {
  Modified.clear();
  bool Ok;
  // Without a known mod-sequence or CONDSTORE the store goes out unconditionally. Modified then
  // stays empty, so an empty Modified does not prove that the server checked for changes.
  if (ModSeq <= 0 || !HasCapability("CONDSTORE")) {
    Ok = UIDStore(UIDs, What);
  } else {
    if (!IsSequenceSet(UIDs)) return false;
    Ok = Command("UID STORE " + UIDs + " (UNCHANGEDSINCE " + std::to_string(ModSeq) + ") " + What) == "OK";
    // Read whatever the outcome, because a server may name the messages it skipped in a refusal as
    // well as in an OK. The code sits in the tagged line, which is the last one.
    if (!FullResult.empty()) Modified = ParseModifiedCode(FullResult.back());
  }
  // ModSeqs may be null. It is appended to, so one list can gather several stores, whereas
  // Modified is emptied on each call.
  if (Ok && ModSeqs) {
    const auto Named = ParseModSeqAnswer(FullResult);
    ModSeqs->insert(ModSeqs->end(), Named.begin(), Named.end());
  }
  return Ok;
}

bool TTovanImap::UIDFetchFlagsAndModSeqs(const std::string& UidSet, std::vector<std::string>& Flags,
                                         std::vector<std::pair<uint32_t, int64_t>>& ModSeqs) {
  Flags.clear();
  ModSeqs.clear();
  if (!IsSequenceSet(UidSet)) return false;
  // On a server without CONDSTORE the call still succeeds, with the flags filled and ModSeqs
  // empty.
  const bool WithModSeq = HasCapability("CONDSTORE");
  if (Command("UID FETCH " + UidSet + (WithModSeq ? " (UID FLAGS MODSEQ)" : " (UID FLAGS)")) != "OK") return false;
  Flags = ParseFlagsAnswer(FullResult);
  if (WithModSeq) ModSeqs = ParseModSeqAnswer(FullResult);
  return true;
}

bool TTovanImap::UIDCopy(const std::string& UIDs, const std::string& Folder) {
  if (!IsSequenceSet(UIDs)) return false;
  return CommandWithArg("UID COPY " + UIDs + " ", Folder, "") == "OK";
}

// EXPUNGE removes every message marked \Deleted in the selected folder, including those another
// client marked.
bool TTovanImap::Expunge() { return Command("EXPUNGE") == "OK"; }

bool TTovanImap::AppendEx(const std::string& Folder, const std::string& Flags, const std::string& Date,
                          const std::vector<std::string>& Lines) {
  static const std::vector<std::string> EmptyMessage = {""};  // IMAP has no empty message
  return AppendMessage(Folder, Lines.empty() ? EmptyMessage : Lines, Flags, Date);
}

// ---- login factories ----

// A password that could not be read is never replaced by an empty one at the server.
static void CheckPassword(const char* What, const std::string& Host, const std::string& Pass, const TAccount& A) {
  // Throws only when the password is empty and a reason for that is recorded. An empty password
  // without such a reason goes on to the login, where the server decides.
  if (Pass.empty() && !A.SecretError.empty()) throw EMailNetError(TR(What) + Host + TR(" mislukt: ") + A.SecretError);
}

// Logs in with the account's access token; when the server refuses it, once more with a
// freshly refreshed one on a new connection. No password goes out on this path.
template <class TClient>
static std::unique_ptr<TClient> LoginWithToken(const TAccount& A, const char* What, const std::string& Host,
                                               const std::function<std::unique_ptr<TClient>()>& Make) {
  std::string Token = OAuthAccessToken(A, false);
  for (int Attempt = 0;; ++Attempt) {
    auto C = Make();
    C->UseOAuth = true;
    C->AccessToken = Token;
    C->Password.clear();
    if (C->Login()) return C;
    // An empty TokenRefusal means the login failed for another reason, such as the network, which
    // a new token would not cure. The attempt count ends the loop after the second login, so it
    // always leaves by return or throw.
    if (C->TokenRefusal.empty() || Attempt > 0) {
      const std::string Why = C->TokenRefusal.empty() ? std::string() : " (" + C->TokenRefusal + ")";
      throw EMailNetError(LoginFailure(What, Host, *C) + Why);
    }
    Token = OAuthAccessToken(A, true);
  }
}

// Returns a client that is logged in, or throws EMailNetError with the reason; a failed login
// never gives null. Make holds the shared setup because the token path may need a second, fresh
// client.
std::unique_ptr<TTovanImap> NewIMAP(const TAccount& A, int32_t TimeoutSec) {
  auto Make = [&] {
    auto C = std::make_unique<TTovanImap>();
    Configure(*C, A.InHost, A.InPort, A.InSecurity, TimeoutSec);
    C->UserName = A.InUser;
    C->Uid = true;
    return C;
  };
  if (A.AuthKind == akOAuth)
    return LoginWithToken<TTovanImap>(A, "IMAP-aanmelding bij ", A.InHost, Make);
  CheckPassword("IMAP-aanmelding bij ", A.InHost, A.InPass, A);
  auto C = Make();
  C->Password = A.InPass;
  if (!C->Login()) throw EMailNetError(LoginFailure("IMAP-aanmelding bij ", A.InHost, *C));
  return C;
}

std::unique_ptr<TPop3Client> NewPOP3(const TAccount& A, int32_t TimeoutSec) {
  auto Make = [&] {
    auto C = std::make_unique<TPop3Client>();
    Configure(*C, A.InHost, A.InPort, A.InSecurity, TimeoutSec);
    C->UserName = A.InUser;
    return C;
  };
  if (A.AuthKind == akOAuth) return LoginWithToken<TPop3Client>(A, "POP3-aanmelding bij ", A.InHost, Make);
  CheckPassword("POP3-aanmelding bij ", A.InHost, A.InPass, A);
  auto C = Make();
  C->Password = A.InPass;
  if (!C->Login()) throw EMailNetError(LoginFailure("POP3-aanmelding bij ", A.InHost, *C));
  return C;
}

std::unique_ptr<TSmtpClient> NewSMTP(const TAccount& A, int32_t TimeoutSec) {
  auto Make = [&] {
    auto C = std::make_unique<TSmtpClient>();
    Configure(*C, A.SmtpHost, A.SmtpPort, A.SmtpSecurity, TimeoutSec);
    return C;
  };
  // This path does not look at SmtpAuth: an account with a token logs in at the outgoing server
  // too.
  if (A.AuthKind == akOAuth) {
    // The token was given for the mailbox: the outgoing server gets the same user.
    auto MakeWithUser = [&] {
      auto C = Make();
      C->UserName = A.SmtpUser.empty() ? A.InUser : A.SmtpUser;
      return C;
    };
    return LoginWithToken<TSmtpClient>(A, "SMTP-aanmelding bij ", A.SmtpHost, MakeWithUser);
  }
  auto C = Make();
  if (A.SmtpAuth) {
    // User name and password are chosen as a pair. An account without its own SMTP user takes both
    // from the incoming side, even if SmtpPass is filled. CheckPassword then tests the password
    // that was chosen.
    const bool Own = !A.SmtpUser.empty();
    C->UserName = Own ? A.SmtpUser : A.InUser;
    C->Password = Own ? A.SmtpPass : A.InPass;
    CheckPassword("SMTP-aanmelding bij ", A.SmtpHost, C->Password, A);
  }
  // Login also runs when SmtpAuth is off; user name and password are then left as the new client
  // has them.
  if (!C->Login()) throw EMailNetError(LoginFailure("SMTP-aanmelding bij ", A.SmtpHost, *C));
  return C;
}

bool TestIncoming(const TAccount& A, std::string& Msg) {
  // The factories report failure by throwing, so reaching Logout means that connecting and logging
  // in worked. No folder or message is opened. Each protocol other than POP3 is tested as IMAP,
  // with a time-out of 15 seconds.
  try {
    if (A.InProto == ipPOP3) {
      NewPOP3(A, 15)->Logout();
    } else {
      NewIMAP(A, 15)->Logout();
    }
    Msg = TR("Inkomende server: OK");
    return true;
  } catch (const std::exception& E) {
    Msg = E.what();
    return false;
  }
}

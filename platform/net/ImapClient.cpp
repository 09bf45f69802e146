// platform/net/ImapClient.cpp — IMAP4rev1 commands, response reading with literals, login.
#include "platform/net/ImapClient.h"

#include <algorithm>
#include <charconv>

#include "platform/net/Sasl.h"
#include "platform/sys/Ascii.h"

namespace {

// The decimal number that starts at S[Pos], or -1 when none does; the callers find where it stands.
int64_t NumberAt(const std::string& S, size_t Pos) {
  int64_t V = -1;
  // Parsing stops at the first character that is no digit, so "17] ok" gives 17. Text that starts
  // with no number, or a number too large for 64 bits, sets an error and becomes -1.
  auto Res = std::from_chars(S.data() + Pos, S.data() + S.size(), V);
  return Res.ec == std::errc() ? V : -1;
}

// A number of a sequence set: digits without a leading zero, 1..4294967295, or "*".
bool IsSeqNumber(const std::string& S) {
  if (S == "*") return true;
  // Ten characters at most keep stoull from throwing on overflow; ten-digit values above the
  // range, such as 4294967296, are then refused by the comparison.
  if (S.empty() || S.size() > 10 || S[0] == '0' || S.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoull(S) <= UINT32_MAX;
}

}  // namespace

// Cuts S at the commas and tests the items one by one. "1:*,7" is tested as "1:*" and "7"; "1,,2"
// and "1," leave an empty item, which IsSeqNumber refuses. SetPrefix relies on this check, as it
// puts the set into the command line unquoted.
bool TImapClient::IsSequenceSet(const std::string& S) {
  if (S.empty()) return false;
  for (size_t P = 0;;) {
    size_t E = S.find(',', P);
    const std::string Item = S.substr(P, E == std::string::npos ? std::string::npos : E - P);
    const size_t Colon = Item.find(':');
    // The split is at the first colon, so "1:2:3" leaves "2:3" as the second half, which fails as
    // a number.
    const bool Ok = Colon == std::string::npos ? IsSeqNumber(Item)
                                               : IsSeqNumber(Item.substr(0, Colon)) && IsSeqNumber(Item.substr(Colon + 1));
    if (!Ok) return false;
    if (E == std::string::npos) return true;
    P = E + 1;
  }
}

// An empty S still gives a pair of quotes, so an empty result can only mean that S has no quoted
// form. AddArgument depends on that difference.
std::string TImapClient::QuotedOrEmpty(const std::string& S) {
  std::string Out = "\"";
  for (char C : S) {
    unsigned char U = static_cast<unsigned char>(C);
    // A quoted string cannot hold CR, LF or NUL, and bytes from 0x80 up are outside its 7-bit
    // characters; such text has to travel as a literal.
    if (U == '\r' || U == '\n' || U == 0 || U >= 0x80) return {};
    if (C == '\\' || C == '"') Out += '\\';
    Out += C;
  }
  return Out + "\"";
}

// Reads the number between the last '{' and a '}' that ends the line. "* 1 FETCH (BODY[] {42}"
// gives 42 and so does "{42+}", while "{}", "{+}" and "{4x}" give -1.
int64_t TImapClient::LiteralSize(const std::string& Line) {
  if (Line.empty() || Line.back() != '}') return -1;
  size_t Open = Line.rfind('{');
  if (Open == std::string::npos) return -1;
  size_t End = Line.size() - 1;
  if (End > Open + 1 && Line[End - 1] == '+') --End;
  if (End == Open + 1) return -1;
  uint64_t V = 0;
  auto Res = std::from_chars(Line.data() + Open + 1, Line.data() + End, V);
  // A number too large to hold is still an announcement. Returning -1 would make ReadResponseLine
  // take the line as complete; INT64_MAX lets its size limit refuse it.
  if (Res.ec == std::errc::result_out_of_range) return INT64_MAX;
  if (Res.ec != std::errc() || Res.ptr != Line.data() + End) return -1;
  return V > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(V);
}

bool TImapClient::HasCapability(const std::string& Name) const {
  // The stored words are already upper-cased, so upper-casing the argument makes the comparison
  // ignore case. Whole words are compared: "AUTH" does not find "AUTH=PLAIN".
  return std::find(FCapabilities.begin(), FCapabilities.end(), UpperAscii(Name)) != FCapabilities.end();
}

std::string TImapClient::NextTag() {
  char Buf[16];
  // Four digits are the least width, not a limit: T0001 comes first and T10000 follows T9999. The
  // buffer has room for the largest 32-bit counter.
  std::snprintf(Buf, sizeof Buf, "T%04u", ++FTagCounter);
  return Buf;
}

// Collects one whole response: a line, then a literal and a further line for as long as the latest
// line announces a literal. "* 1 FETCH (BODY[] {5}", "hello" and ")" become three items of
// FullResult. A "+" line goes to FContinuation instead and leaves FullResult as it was.
bool TImapClient::ReadResponseLine(bool& Continuation) {
  std::string Line;
  if (!FSock.ReadLine(Line, MaxLineLength)) return false;
  Continuation = !Line.empty() && Line[0] == '+';
  if (Continuation) {
    FContinuation = std::move(Line);
    return true;
  }
  for (;;) {
    // The size has to be taken before Line is moved into FullResult, since its content cannot be
    // relied on afterwards.
    int64_t Size = LiteralSize(Line);
    if (!CountResponse(Line.size())) return false;
    FullResult.push_back(std::move(Line));
    if (Size < 0) return true;
    // Size is not negative here, so the cast keeps its value.
    if (static_cast<uint64_t>(Size) > MaxLiteralLength)
      return Fail("The server announced a literal of " + std::to_string(Size) + " bytes, more than the " +
                  std::to_string(MaxLiteralLength) + " this program accepts",
                  seTooLarge);
    // Counted before a byte is read: an answer over the bound ends before it fills memory. The
    // literal grows with what arrives; the announced size is only a claim.
    if (!CountResponse(static_cast<size_t>(Size))) return false;
    std::string Literal;
    if (!FSock.ReadBytes(static_cast<size_t>(Size), Literal)) {
      if (FSock.LastError() == seClosed) FSock.Fail(seClosed, "The server closed the connection in the middle of a literal");
      return false;
    }
    FullResult.push_back(std::move(Literal));
    // The response goes on after the literal, on what reads as a line of its own.
    if (!FSock.ReadLine(Line, MaxLineLength)) return false;
  }
}

// Untagged responses that arrive before the "+" are kept in FullResult. When the result is false,
// an empty Word usually means that reading failed, a filled one that the server has already
// finished the command.
bool TImapClient::AwaitContinuation(const std::string& Tag, std::string& Word) {
  Word.clear();
  const std::string Prefix = Tag + " ";
  for (;;) {
    // The index marks the first line of the response about to be read. With literals in it the
    // response takes several items, so the last item need not be the one that carries the tag.
    size_t First = FullResult.size();
    bool Continuation = false;
    if (!ReadResponseLine(Continuation)) return false;
    if (Continuation) return true;
    const std::string& Head = FullResult[First];
    // The blank in the prefix keeps T1000 from matching a line tagged T10000.
    if (Head.compare(0, Prefix.size(), Prefix) == 0) {
      ResultString = FullResult.back();
      auto W = SplitWords(Head);
      Word = W.size() > 1 ? UpperAscii(W[1]) : std::string();
      return false;
    }
  }
}

// Reads whole responses until one begins with the tag, and keeps those before it in FullResult.
// "T0003 ok done" returns "OK"; a failed read returns an empty string. An answer with another tag
// is kept like an untagged line, which is why pipelined tags must be read in the order sent.
std::string TImapClient::ReadUntilTagged(const std::string& Tag) {
  const std::string Prefix = Tag + " ";
  for (;;) {
    size_t First = FullResult.size();
    bool Continuation = false;
    if (!ReadResponseLine(Continuation)) return {};
    // By now the whole command is out and there is nothing left to send, so reading on would leave
    // both sides waiting for each other.
    if (Continuation) {
      Fail("The server asked for data the command did not announce");
      return {};
    }
    const std::string& Head = FullResult[First];
    if (Head.compare(0, Prefix.size(), Prefix) == 0) {
      ResultString = FullResult.back();
      auto W = SplitWords(Head);
      return W.size() > 1 ? UpperAscii(W[1]) : std::string();
    }
  }
}

// Sends the parts as one command: text parts as they are, literal parts announced with their
// size. A synchronising literal waits for the continuation request; a tagged answer in its
// place ends the command.
std::string TImapClient::Run(const std::vector<TPart>& Parts) {
  // Cleared before any check, so a command that is refused below does not leave the previous
  // answer behind for the caller to read.
  FullResult.clear();
  ResultString.clear();
  BeginResponse();
  if (!FSock.Connected()) {
    // An error already recorded tells why the connection ended and is kept.
    if (FSock.LastError() == 0) FSock.Fail(seNotConnected, "Not connected to the server");
    return {};
  }
  // All text parts are checked before the first byte goes out. A line break would end the command
  // early and make the server read the rest as another one; a literal may contain one because its
  // length is announced.
  for (const auto& P : Parts)
    if (!P.Literal && HasLineBreakOrNul(P.Text)) {
      Fail("A command may not contain a line break", seBadArgument);
      return {};
    }
  const std::string Tag = NextTag();
  const bool NonSync = HasCapability("LITERAL+");
  std::string Out = Tag + " ";
  // For the text "APPEND x " and the literal "hi", LITERAL+ sends "T0001 APPEND x {2+}", CR LF,
  // "hi" and CR LF in one go. Without it the buffer is sent up to the CR LF after "{2}", and "hi"
  // follows once the "+" has come.
  for (const auto& P : Parts) {
    if (!P.Literal) {
      Out += P.Text;
      continue;
    }
    Out += "{" + std::to_string(P.Text.size()) + (NonSync ? "+}\r\n" : "}\r\n");
    if (!NonSync) {
      if (!FSock.SendBytes(Out)) return {};
      Out.clear();
      std::string Word;
      // After a tagged answer the server expects a new command and would read the remaining parts
      // as one, so they are not sent.
      if (!AwaitContinuation(Tag, Word)) return Word;
    }
    Out += P.Text;
  }
  // This ends the command itself, and is needed after a final literal too, as the announced size
  // does not cover it.
  Out += "\r\n";
  if (!FSock.SendBytes(Out)) return {};
  return ReadUntilTagged(Tag);
}

std::string TImapClient::Command(const std::string& Line) { return Run({{Line, false}}); }

// Leaves FullResult and ResultString alone, so the answer to an earlier command can still be in
// use. Line must not need a literal, because nothing here waits for a continuation request.
std::string TImapClient::SendCommand(const std::string& Line) {
  if (!FSock.Connected()) {
    if (FSock.LastError() == 0) FSock.Fail(seNotConnected, "Not connected to the server");
    return {};
  }
  if (HasLineBreakOrNul(Line)) {
    Fail("A command may not contain a line break", seBadArgument);
    return {};
  }
  const std::string Tag = NextTag();
  return FSock.SendBytes(Tag + " " + Line + "\r\n") ? Tag : std::string();
}

std::string TImapClient::ReadTagged(const std::string& Tag) {
  FullResult.clear();
  ResultString.clear();
  BeginResponse();
  // An empty tag comes from a SendCommand that failed; no answer to it will arrive, so reading
  // would wait in vain.
  if (Tag.empty()) return {};
  return ReadUntilTagged(Tag);
}

// ResultString is not touched. The caller finds the tag or the "*" at the start of FullResult[0].
bool TImapClient::ReadResponse() {
  FullResult.clear();
  BeginResponse();
  bool Continuation = false;
  if (!ReadResponseLine(Continuation)) return false;
  return !Continuation || Fail("The server asked for data the command did not announce");
}

std::string TImapClient::UploadCommand(const std::string& Line, const std::vector<std::string>& Lines) {
  return RunWithLines({}, Line + " ", Lines);
}

std::string TImapClient::RunWithLines(std::vector<TPart> Parts, const std::string& Line,
                                      const std::vector<std::string>& Lines) {
  Parts.push_back({Line, false});
  Parts.push_back({JoinCrLf(Lines), true});
  return Run(Parts);
}

// Line is the text gathered since the last part. A quoted argument is added to it; a literal one
// first moves Line into Parts and then starts it afresh, so the order on the wire is kept. The
// caller has to push what is left in Line at the end.
void TImapClient::AddArgument(std::vector<TPart>& Parts, std::string& Line, const std::string& Arg) {
  std::string Quoted = QuotedOrEmpty(Arg);
  if (!Quoted.empty()) {
    Line += Quoted;
    return;
  }
  Parts.push_back({Line, false});
  Parts.push_back({Arg, true});
  Line.clear();
}

std::string TImapClient::CommandWithArg(const std::string& Before, const std::string& Arg,
                                        const std::string& After, const std::string& Literal) {
  std::vector<TPart> Parts;
  std::string Line = Before;
  AddArgument(Parts, Line, Arg);
  Line += After;
  Parts.push_back({Line, false});
  // Nothing is put between After and the literal's announcement, so After has to end with the
  // blank that separates them.
  if (!Literal.empty()) Parts.push_back({Literal, true});
  return Run(Parts);
}

bool TImapClient::SelectFolder(const std::string& Path) {
  std::vector<TPart> Parts;
  std::string Line = "SELECT ";
  AddArgument(Parts, Line, Path);
  Parts.push_back({Line, false});
  // A SELECT that fails leaves no folder selected on the server, so the old figures and name are
  // dropped before the command is sent and set again after an OK.
  SelectedCount = SelectedUidValidity = SelectedUidNext = -1;
  SelectedFolder.clear();
  if (Run(Parts) != "OK") return false;
  const TSelectFigures F = ParseSelectAnswer(FullResult);
  SelectedCount = F.Exists;
  SelectedUidValidity = F.UidValidity;
  SelectedUidNext = F.UidNext;
  SelectedFolder = Path;
  return true;
}

TImapClient::TSelectFigures TImapClient::ParseSelectAnswer(const std::vector<std::string>& Answer) {
  TSelectFigures F;
  // The last item is the tagged line and holds no figure. Writing I + 1 < size() also keeps an
  // empty answer from wrapping below zero.
  for (size_t I = 0; I + 1 < Answer.size(); ++I) {
    const std::string& L = Answer[I];
    if (L.compare(0, 2, "* ") != 0) continue;
    std::string U = UpperAscii(L);
    size_t P;
    // 13 and 9 are the lengths of the searched texts, so the number is read right behind them: "*
    // OK [UIDNEXT 44] next" gives 44. For "* 23 EXISTS" it starts at 2, behind "* ".
    if ((P = U.find("[UIDVALIDITY ")) != std::string::npos) F.UidValidity = NumberAt(L, P + 13);
    else if ((P = U.find("[UIDNEXT ")) != std::string::npos) F.UidNext = NumberAt(L, P + 9);
    else if (U.size() > 9 && U.compare(U.size() - 7, 7, " EXISTS") == 0) F.Exists = NumberAt(L, 2);
  }
  return F;
}

bool TImapClient::AppendMessage(const std::string& Folder, const std::vector<std::string>& Lines,
                                const std::string& Flags, const std::string& Date) {
  std::vector<TPart> Parts;
  std::string Line = "APPEND ";
  AddArgument(Parts, Line, Folder);
  if (!Flags.empty()) Line += " (" + Flags + ")";
  if (!Date.empty()) Line += " " + QuotedOrEmpty(Date);
  // The blank separates the last argument from the announcement of the message literal.
  return RunWithLines(std::move(Parts), Line + " ", Lines) == "OK";
}

// Builds the start shared by Fetch, Store and Copy, such as "UID FETCH 1:*" with Uid set. A
// malformed set returns false before anything is sent, with the old answer cleared.
bool TImapClient::SetPrefix(const std::string& Verb, const std::string& Ids, std::string& Out) {
  if (!IsSequenceSet(Ids)) {
    FullResult.clear();
    ResultString.clear();
    return false;
  }
  Out = (Uid ? "UID " : "") + Verb + " " + Ids;
  return true;
}

bool TImapClient::Search(const std::string& Criteria, std::vector<std::string>& Ids) {
  Ids.clear();
  if (Command(std::string(Uid ? "UID " : "") + "SEARCH " + Criteria) != "OK") return false;
  // A server may spread the result over several lines, so all are gathered. 8 is the length of "*
  // SEARCH": "* SEARCH 4 9" gives "4" and "9", and a bare "* SEARCH" gives nothing, which is still
  // a success.
  for (const auto& L : FullResult)
    if (StartsNoCase(L, "* SEARCH"))
      for (auto& W : SplitWords(L.substr(8))) Ids.push_back(std::move(W));
  return true;
}

bool TImapClient::Fetch(const std::string& Ids, const std::string& Items) {
  std::string Line;
  return SetPrefix("FETCH", Ids, Line) && Command(Line + " " + Items) == "OK";
}

bool TImapClient::Store(const std::string& Ids, const std::string& Items) {
  std::string Line;
  return SetPrefix("STORE", Ids, Line) && Command(Line + " " + Items) == "OK";
}

bool TImapClient::Copy(const std::string& Ids, const std::string& Folder) {
  std::string Line;
  if (!SetPrefix("COPY", Ids, Line)) return false;
  std::vector<TPart> Parts;
  // The blank belongs to the text before the folder, so it is sent whether the name is quoted or
  // becomes a literal.
  Line += " ";
  AddArgument(Parts, Line, Folder);
  Parts.push_back({Line, false});
  return Run(Parts) == "OK";
}

// The greeting answers no command and has no tag, so it is read directly and kept in ResultString
// rather than FullResult.
bool TImapClient::ReadGreeting(bool& PreAuth) {
  PreAuth = false;
  std::string Line;
  if (!FSock.ReadLine(Line, MaxLineLength)) return false;
  ResultString = Line;
  if (StartsNoCase(Line, "* OK")) return true;
  if (StartsNoCase(Line, "* PREAUTH")) {
    PreAuth = true;
    return true;
  }
  FSock.Close();
  return false;  // "* BYE ..." or not IMAP at all; ResultString shows what came
}

// The old list is replaced after an OK; a failed command leaves it in place.
bool TImapClient::AskCapabilities() {
  if (Command("CAPABILITY") != "OK") return false;
  FCapabilities = ParseCapabilityAnswer(FullResult);
  return true;
}

std::vector<std::string> TImapClient::ParseCapabilityAnswer(const std::vector<std::string>& Answer) {
  std::vector<std::string> Out;
  for (const auto& L : Answer)
    if (StartsNoCase(L, "* CAPABILITY "))
      for (auto& W : SplitWords(L.substr(13))) Out.push_back(UpperAscii(W));
  return Out;
}

bool TImapClient::Authenticate() {
  if (UserName.find('\0') != std::string::npos || Password.find('\0') != std::string::npos)
    return Fail("The user name or password holds a NUL character, which IMAP cannot carry", seBadCredentials);
  if (!HasCapability("LOGINDISABLED")) {
    std::vector<TPart> Parts;
    std::string Line = "LOGIN ";
    // Going through AddArgument lets a name or password with quotes, backslashes or non-ASCII
    // bytes reach the server unchanged.
    AddArgument(Parts, Line, UserName);
    Line += " ";
    AddArgument(Parts, Line, Password);
    Parts.push_back({Line, false});
    return Run(Parts) == "OK";
  }
  if (!HasCapability("AUTH=PLAIN"))
    return Fail("The server disables LOGIN and offers no AUTHENTICATE PLAIN", seNoAuthMethod);
  // PLAIN carries three fields parted by NUL, the first of them left empty here. That is why a NUL
  // inside the name or password is refused above.
  const std::string Token = Base64Encode(std::string(1, '\0') + UserName + std::string(1, '\0') + Password);
  if (HasCapability("SASL-IR")) return Command("AUTHENTICATE PLAIN " + Token) == "OK";
  // Without SASL-IR the token answers a "+" that belongs to no literal, which Run cannot do, so
  // the exchange is run by hand.
  FullResult.clear();
  ResultString.clear();
  BeginResponse();
  const std::string Tag = NextTag();
  std::string Word;
  if (!FSock.SendBytes(Tag + " AUTHENTICATE PLAIN\r\n") || !AwaitContinuation(Tag, Word)) return false;
  if (!FSock.SendBytes(Token + "\r\n")) return false;
  return ReadUntilTagged(Tag) == "OK";
}

// AUTHENTICATE with the access token. An error challenge in place of success carries the
// server's reason; the exchange is then ended as the mechanism asks and the NO follows.
bool TImapClient::AuthenticateOAuth() {
  if (!CheckOAuthReady()) return false;
  const std::string Mech =
      ChooseOAuthMechanism(HasCapability("AUTH=OAUTHBEARER"), HasCapability("AUTH=XOAUTH2"), OAuthMechanism);
  if (Mech.empty())
    return Fail(OAuthMechanism.empty() ? "The server offers no OAuth sign-in (AUTH=OAUTHBEARER or AUTH=XOAUTH2)"
                                       : "The server does not offer AUTH=" + OAuthMechanism,
                seNoAuthMethod);
  const std::string Response = OAuthInitialResponse(Mech, UserName, TargetHost, FPort, AccessToken);
  FullResult.clear();
  ResultString.clear();
  BeginResponse();
  const std::string Tag = NextTag();
  // Tells the two meanings of a "+" apart: before the response has gone out it asks for it,
  // afterwards it brings an error challenge.
  bool ResponseSent = HasCapability("SASL-IR");
  if (!FSock.SendBytes(Tag + " AUTHENTICATE " + Mech + (ResponseSent ? " " + Response : std::string()) + "\r\n"))
    return false;
  std::string Reason;
  for (int Round = 0;; ++Round) {
    std::string Word;
    if (!AwaitContinuation(Tag, Word)) {
      if (Word == "OK") return true;
      // An empty Word points to a failed read, which says nothing about the token, so no refusal
      // is noted.
      if (!Word.empty()) NoteTokenRefused(Reason.empty() ? ResultString : Reason);
      return false;
    }
    // Two answers are enough: without SASL-IR, round 0 sends the response and round 1 acknowledges
    // an error challenge. A third request ends the loop.
    if (Round >= 2) return Fail("The server kept asking for more during the sign-in");
    std::string Answer = Response;
    if (ResponseSent) {
      // Skips the "+ " in front of the challenge; a bare "+" gives an empty one.
      Reason = OAuthChallengeReason(FContinuation.size() > 2 ? FContinuation.substr(2) : std::string());
      Answer = OAuthErrorAck(Mech);
    }
    ResponseSent = true;
    if (!FSock.SendBytes(Answer + "\r\n")) return false;
  }
}

bool TImapClient::Login() {
  // Dropped before connecting, so a login that fails part way does not keep the state of an
  // earlier session.
  FLoggedIn = false;
  FCapabilities.clear();
  if (!OpenConnection("143", "993")) return false;
  bool PreAuth = false;
  if (!ReadGreeting(PreAuth)) return false;
  if (PreAuth) {
    // A server that skips authentication on a connection we meant to encrypt first would
    // have us talk in the clear; that is never what the account asked for.
    if (AutoTls && !FSock.IsTls())
      return Fail("The server sent PREAUTH on a connection that was to be upgraded with STARTTLS", seNoEncryption);
    FLoggedIn = AskCapabilities();
    return FLoggedIn;
  }
  if (!AskCapabilities()) return false;
  if (AutoTls && !FSock.IsTls()) {
    if (!HasCapability("STARTTLS"))
      return Fail("The server does not offer STARTTLS; the connection is not continued without encryption", seNoEncryption);
    if (Command("STARTTLS") != "OK") {
      std::string Reply = ResultString;
      return Fail("The server refused STARTTLS" + (Reply.empty() ? std::string() : ": " + Reply), seNoEncryption);
    }
    if (!UpgradeToTls()) return false;
    // The list from before the upgrade arrived unencrypted and may differ from what the server
    // offers under TLS, so the choice of sign-in must rest on a new one.
    if (!AskCapabilities()) return false;
  }
  if (!(UseOAuth ? AuthenticateOAuth() : Authenticate())) return false;
  // The capabilities often grow after login; the tagged OK may carry the new list.
  std::string Reply = ResultString;
  FLoggedIn = true;
  // "T0004 OK [CAPABILITY IMAP4rev1 IDLE] done" yields IMAP4REV1 and IDLE; 12 is the length of
  // "[CAPABILITY ".
  size_t P = UpperAscii(Reply).find("[CAPABILITY ");
  if (P != std::string::npos) {
    size_t End = Reply.find(']', P);
    FCapabilities.clear();
    for (auto& W : SplitWords(Reply.substr(P + 12, End == std::string::npos ? std::string::npos : End - P - 12)))
      FCapabilities.push_back(UpperAscii(W));
  } else {
    // The result is ignored because the sign-in has already succeeded; on failure the earlier list
    // stays.
    AskCapabilities();
  }
  FullResult.clear();
  // Asking for the capabilities overwrites ResultString, so the answer to the sign-in is put back
  // for the caller.
  ResultString = Reply;
  return true;
}

// The socket is closed whatever the server says; the result tells whether it confirmed with OK.
bool TImapClient::Logout() {
  bool Ok = FSock.Connected() && Command("LOGOUT") == "OK";
  FSock.Close();
  FLoggedIn = false;
  return Ok;
}

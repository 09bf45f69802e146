// platform/net/ImapClient.h — a blocking IMAP4rev1 client that keeps every response line and
// every literal byte-exact.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/MailClient.h"

class TImapClient : public TMailClient {
public:
  bool Uid = false;  // Search, Fetch, Store and Copy work on UIDs
  size_t MaxLineLength = 64u << 20;    // one response line (a SEARCH of millions of UIDs fits)
  size_t MaxLiteralLength = 256u << 20;

  // Connects (TLS as set), asks CAPABILITY, upgrades with STARTTLS for AutoTls, then LOGIN,
  // or AUTHENTICATE PLAIN where the server disables LOGIN; with UseOAuth AUTHENTICATE
  // OAUTHBEARER or XOAUTH2 (the initial response on the command line where SASL-IR is offered). A PREAUTH greeting is accepted only
  // when no upgrade was asked for; with AutoTls a server without STARTTLS ends the login
  // before any credential is sent.
  bool Login();
  bool Logout();

  // Sends one tagged command line; returns the completion word ("OK", "NO", "BAD"), or ""
  // when no tagged answer arrived (then the socket's error says why). FullResult holds every
  // response line, each literal as one item right after the line announcing it, the tagged line
  // last; ResultString holds the tagged line.
  std::string Command(const std::string& Line);
  // Sends Line followed by a literal made of Lines, each ended by CR LF (with LITERAL+ when
  // offered, else after the server's continuation request).
  std::string UploadCommand(const std::string& Line, const std::vector<std::string>& Lines);
  // Pipelining: sends a plain command line without waiting and returns its tag (empty when it
  // could not be sent); ReadTagged then reads its answer as Command would. Answers come in the
  // order the commands went out, so each tag is read in turn.
  std::string SendCommand(const std::string& Line);
  std::string ReadTagged(const std::string& Tag);
  // Reads one whole response (a line with the literals it announces) into FullResult, cleared
  // first, counted on its own against ResponseByteLimit; ResponseBytes() then says what it cost.
  // For callers that route the answers of several pipelined commands themselves. A continuation
  // request fails the connection like any other error.
  bool ReadResponse();
  // Sends Before + Arg + After as one command, Arg quoted or, where it cannot be quoted, as a
  // literal; a non-empty Literal follows After as the command's last argument (APPEND).
  std::string CommandWithArg(const std::string& Before, const std::string& Arg, const std::string& After,
                             const std::string& Literal = {});

  // SELECT by server path (quoted, or a literal where needed). The untagged answers stay in
  // FullResult; the usual figures are read out of them (-1 when the server sent none).
  bool SelectFolder(const std::string& Path);
  int64_t SelectedCount = -1, SelectedUidValidity = -1, SelectedUidNext = -1;
  // The figures of a collected SELECT answer; -1 where it gave none.
  struct TSelectFigures {
    int64_t Exists = -1, UidValidity = -1, UidNext = -1;
  };
  static TSelectFigures ParseSelectAnswer(const std::vector<std::string>& Answer);
  std::string SelectedFolder;
  // APPEND of Lines, each ended by CR LF; Flags (names separated by blanks) and Date (an IMAP
  // date-time) go with it when not empty.
  bool AppendMessage(const std::string& Folder, const std::vector<std::string>& Lines, const std::string& Flags = {},
                     const std::string& Date = {});

  // Commands that follow the Uid switch. Ids is a message set such as "5" or "1:*".
  bool Search(const std::string& Criteria, std::vector<std::string>& Ids);
  bool Fetch(const std::string& Ids, const std::string& Items);
  bool Store(const std::string& Ids, const std::string& Items);
  bool Copy(const std::string& Ids, const std::string& Folder);

  // The words of the CAPABILITY lines of a collected answer, upper-cased.
  static std::vector<std::string> ParseCapabilityAnswer(const std::vector<std::string>& Answer);
  // The words of the last CAPABILITY answer, upper-cased.
  const std::vector<std::string>& Capabilities() const { return FCapabilities; }
  bool HasCapability(const std::string& Name) const;
  bool LoggedIn() const { return FLoggedIn; }

  // A string argument: the quoted form where it can be quoted, otherwise empty (send a literal).
  static std::string QuotedOrEmpty(const std::string& S);
  // A sequence set as IMAP writes it: numbers or "*", single or as "a:b" ranges, joined by commas.
  static bool IsSequenceSet(const std::string& S);
  // The announced size when Line ends in "{N}" or "{N+}"; -1 otherwise.
  static int64_t LiteralSize(const std::string& Line);

private:
  struct TPart {
    std::string Text;
    bool Literal;
  };
  std::string Run(const std::vector<TPart>& Parts);
  // Parts, then Line, then Lines (each ended by CR LF) as the command's last literal.
  std::string RunWithLines(std::vector<TPart> Parts, const std::string& Line, const std::vector<std::string>& Lines);
  std::string ReadUntilTagged(const std::string& Tag);
  // Reads until the server's "+"; false when the tagged answer (its word in Word) or an error came instead.
  bool AwaitContinuation(const std::string& Tag, std::string& Word);
  bool ReadResponseLine(bool& Continuation);  // appends one line (with its literals) to FullResult
  bool ReadGreeting(bool& PreAuth);
  bool AskCapabilities();
  bool Authenticate();
  bool AuthenticateOAuth();
  void AddArgument(std::vector<TPart>& Parts, std::string& Line, const std::string& Arg);
  std::string NextTag();
  bool SetPrefix(const std::string& Verb, const std::string& Ids, std::string& Out);

  std::vector<std::string> FCapabilities;
  std::string FContinuation;  // the last continuation request, as the server sent it
  unsigned FTagCounter = 0;
  bool FLoggedIn = false;
};

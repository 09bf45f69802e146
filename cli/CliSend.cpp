// cli/CliSend.cpp — send: builds one message and sends it through the account's SMTP server, its
// copy filed in the server's Sent folder as the account asks.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/CliStore.h"
#include "platform/sys/Folders.h"
#include "uMailNet.h"
#include "uMime.h"

namespace {

// Builds one mail from the command line and sends it from a stored account, waiting for the
// result. SendCommand checks the options and reads the named files before it opens the store, so
// bad input ends the command without touching the database. It then finds the account, gathers the
// recipients, builds the message and hands it to a TSendThread with the path from SentFolderOf.
// Usage reports wrong options, Fail the other problems met before sending starts.
int Usage(const std::string& Error) {
  std::fprintf(stderr, "tovanmail-cli send: %s\n", Error.c_str());
  return CliUsage();
}

int Fail(const std::string& Error) {
  std::fprintf(stderr, "tovanmail-cli send: %s\n", Error.c_str());
  return 1;
}

std::string JoinList(const std::vector<std::string>& Parts) {
  std::string R;
  for (const auto& P : Parts) R += (R.empty() ? "" : ", ") + P;
  return R;
}

// The server path of the account's Sent folder: its own setting, else the stored folder of that kind.
std::string SentFolderOf(TMailDB& DB, const TAccount& A) {
  if (!A.SentFolder.empty()) return A.SentFolder;
  TFolderInfo F;
  const int32_t Id = DB.FolderByKind(A.ID, fkSent);
  // A stored path that begins with "#" is not handed on as a server path; the result is then
  // empty, as it is when no such folder is found.
  if (Id && DB.GetFolder(Id, F) && F.Path.rfind("#", 0) != 0) return F.Path;
  return {};
}

int SendCommand(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--account", "--to", "--cc", "--bcc", "--subject", "--text", "--html", "--attach"}, {}, O,
                       Error))
    return Usage(Error);
  if (O.Positional.size() != 1) return Usage("give one database file");
  int32_t AccountId = 0;
  if (!ParseCliInt(O.Get("--account"), 1, INT32_MAX, AccountId)) return Usage("--account is an account id");
  if (!O.Has("--to")) return Usage("--to is required");
  if (!O.Has("--subject")) return Usage("--subject is required");
  if (!O.Has("--text") && !O.Has("--html")) return Usage("give --text FILE, --html FILE or both");

  std::string Text, Html;
  if (O.Has("--text") && !ReadRegularFile(O.Get("--text"), Text)) return Fail("cannot read " + O.Get("--text"));
  if (O.Has("--html") && !ReadRegularFile(O.Get("--html"), Html)) return Fail("cannot read " + O.Get("--html"));
  // With only --html given, the plain text is derived from it, so the message has a text version
  // either way.
  if (!O.Has("--text")) Text = HtmlToText(Html);
  // Every attachment must be there now: the message is never sent without one the user named.
  const std::vector<std::string> Files = O.All("--attach");
  // The contents are read only as a test and dropped again, since BuildMessage is given the paths.
  for (const auto& F : Files) {
    std::string Probe;
    if (!ReadRegularFile(F, Probe)) return Fail("cannot read the attachment " + F);
  }

  TCliStore Store(O.Positional[0]);
  TMailDB& DB = Store.DB();
  TAccount Acc;
  bool Found = false;
  for (const auto& A : DB.LoadAccounts(false))
    if (A.ID == AccountId) {
      Acc = A;
      Found = true;
    }
  if (!Found) return Fail("no account " + std::to_string(AccountId));
  if (Acc.SmtpHost.empty()) return Fail("account " + std::to_string(AccountId) + " has no outgoing server");

  const std::string To = JoinList(O.All("--to")), Cc = JoinList(O.All("--cc")), Bcc = JoinList(O.All("--bcc"));
  std::vector<std::string> Items, Rcpt;
  // An option left out leaves an empty piece between the commas; the loop below drops entries
  // without an address. Bcc has to be included here, because Rcpt is the recipient list the send
  // thread gets.
  SplitAddresses(To + "," + Cc + "," + Bcc, Items);
  for (const auto& I : Items)
    if (!AddrOnly(I).empty()) Rcpt.push_back(AddrOnly(I));
  if (Rcpt.empty()) return Fail("no recipient address");

  std::string MsgID;
  std::vector<std::string> Lines = BuildMessage(Acc, To, Cc, O.Get("--subject"), Text, Html, &Files, {}, "", "", 3,
                                                false, MsgID, {});
  TSendThread T(Acc, std::move(Lines), std::move(Rcpt), SentFolderOf(DB, Acc), Store.Loaded().TimeoutSec);
  // Set before Start: T lives on the stack and must outlast its thread, as OK and Error are read
  // after WaitFor.
  T.FreeOnTerminate = false;
  if (!T.Start()) return Fail("the worker thread could not be started");
  T.WaitFor();
  if (!T.OK()) {
    std::printf("Error: %s\n", T.Error().c_str());
    return 1;
  }
  std::printf("Sent: %s\n", MsgID.c_str());
  return 0;
}

TCliRegistration Register({"send",
                           "send DB --account ID --to ADDR... [--cc ADDR...] [--bcc ADDR...] --subject S "
                           "(--text FILE | --html FILE) [--attach FILE...]",
                           SendCommand});

}  // namespace

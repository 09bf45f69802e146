// cli/CliAccount.cpp — account add, list and delete. Passwords come from standard input only.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "cli/Cli.h"
#include "cli/CliSecretInput.h"
#include "uDB.h"

namespace {

// One registered command takes its first argument as the action and passes the rest to that
// action's handler, whose result is the exit code: 0 when done, 1 for an unknown account id, 2 for
// wrong usage. Adding an account checks the options while filling a TAccount, and only then reads
// the passwords and opens the database. Mistakes in the options therefore end the command before
// it waits for input or touches a store.
const std::map<std::string, TSecurity> Securities = {{"none", secNone}, {"ssl", secSSL}, {"starttls", secSTARTTLS}};
// Indexed by a TSecurity value, so the order has to match the enum; Securities maps the other way.
const char* const SecurityNames[] = {"none", "ssl", "starttls"};

// Prints the specific reason, then the general usage, and passes on its 2 so that a handler can
// return the call directly.
int Usage(const std::string& Error) {
  std::fprintf(stderr, "tovanmail-cli account: %s\n", Error.c_str());
  return CliUsage();
}

// Port 0 and 65536 are both refused.
bool ParsePort(const std::string& S, int32_t& Port) { return ParseCliInt(S, 1, 65535, Port); }

int Add(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args,
                       {"--name", "--email", "--proto", "--in-host", "--in-port", "--in-security", "--in-user",
                        "--smtp-host", "--smtp-port", "--smtp-security", "--smtp-user", "--sent-folder",
                        "--drafts-folder", "--trash-folder"},
                       {"--smtp-auth", "--leave-on-server", "--save-sent"}, O, Error))
    return Usage(Error);
  // Whatever is neither an option nor an option's value counts as positional, so a stray word is
  // refused here too.
  if (O.Positional.size() != 1) return Usage("give one database file");
  for (const char* Required : {"--name", "--email", "--proto", "--in-host", "--in-port", "--in-security", "--in-user"})
    if (!O.Has(Required)) return Usage(std::string(Required) + " is required");

  TAccount A;
  A.Name = O.Get("--name");
  A.Email = O.Get("--email");
  const std::string Proto = O.Get("--proto");
  if (Proto != "imap" && Proto != "pop3") return Usage("--proto is imap or pop3");
  A.InProto = Proto == "imap" ? ipIMAP : ipPOP3;
  A.InHost = O.Get("--in-host");
  if (!ParsePort(O.Get("--in-port"), A.InPort)) return Usage("--in-port is a number from 1 to 65535");
  // The lookup is exact: "ssl" is found, "SSL" is refused.
  auto Sec = Securities.find(O.Get("--in-security"));
  if (Sec == Securities.end()) return Usage("--in-security is none, ssl or starttls");
  A.InSecurity = Sec->second;
  A.InUser = O.Get("--in-user");
  A.SmtpHost = O.Get("--smtp-host");
  // The SMTP settings are optional. Without the option the field keeps the value TAccount starts
  // with, but a port that is given must be valid.
  if (O.Has("--smtp-port") && !ParsePort(O.Get("--smtp-port"), A.SmtpPort))
    return Usage("--smtp-port is a number from 1 to 65535");
  if (O.Has("--smtp-security")) {
    Sec = Securities.find(O.Get("--smtp-security"));
    if (Sec == Securities.end()) return Usage("--smtp-security is none, ssl or starttls");
    A.SmtpSecurity = Sec->second;
  }
  A.SmtpAuth = O.Has("--smtp-auth");
  A.SmtpUser = O.Get("--smtp-user");
  A.SentFolder = O.Get("--sent-folder");
  A.DraftsFolder = O.Get("--drafts-folder");
  A.TrashFolder = O.Get("--trash-folder");
  A.PopLeaveOnServer = O.Has("--leave-on-server");
  A.SaveSentOnServer = O.Has("--save-sent");
  A.Enabled = true;

  // Order matters: the first line becomes the incoming password, the second the SMTP one.
  const auto Secrets = ReadSecretLines(2, {"Incoming password", "SMTP password"});
  A.InPass = Secrets[0];
  A.SmtpPass = Secrets[1];

  TMailDB DB(O.Positional[0]);
  // Counted before the new account is saved, so the first account gets 0. The colour number then
  // runs from 1 to 6 and starts over: counts 0, 5 and 6 give 1, 6 and 1.
  const int32_t Count = (int32_t)DB.Scalar("SELECT COUNT(*) FROM accounts", {}, 0);
  A.Color = LabelColor(Count % 6 + 1);  // as the accounts dialog colours a new account
  A.SortOrder = Count;
  DB.SaveAccount(A);
  // Standard output carries just the id, the value that "account delete" takes.
  std::printf("%d\n", A.ID);
  return 0;
}

// One line per account, tab-separated; a password shows only whether it can be read.
int List(const TCliArgs& Args) {
  if (Args.size() != 1) return Usage("give one database file");
  TMailDB DB(Args[0]);
  // A stored security value outside 0 to 2 prints as "none" instead of indexing past the end of
  // SecurityNames.
  for (const TAccount& A : DB.LoadAccounts(false))
    std::printf("%d\t%s\t%s\t%s\t%s\t%d\t%s\t%s\t%s\t%d\t%s\t%d\t%s\t%s\t%s\t%s\n", A.ID, A.Name.c_str(),
                A.Email.c_str(), A.InProto == ipPOP3 ? "pop3" : "imap", A.InHost.c_str(), A.InPort,
                SecurityNames[A.InSecurity >= 0 && A.InSecurity <= 2 ? A.InSecurity : 0], A.InUser.c_str(),
                A.SmtpHost.c_str(), A.SmtpPort,
                SecurityNames[A.SmtpSecurity >= 0 && A.SmtpSecurity <= 2 ? A.SmtpSecurity : 0], A.SmtpAuth ? 1 : 0,
                A.SmtpUser.c_str(), A.Enabled ? "enabled" : "disabled", A.InPass.empty() ? "in-pass:empty" : "in-pass:set",
                A.SmtpPass.empty() ? "smtp-pass:empty" : "smtp-pass:set");
  return 0;
}

int Delete(const TCliArgs& Args) {
  if (Args.size() != 2) return Usage("give the database file and the account id");
  int32_t ID = 0;
  if (!ParseCliInt(Args[1], 1, INT32_MAX, ID)) return Usage("the account id is a positive number");
  TMailDB DB(Args[0]);
  // Looking first lets an unknown id end with a message and exit code 1 instead of passing for a
  // deletion.
  if (DB.Scalar("SELECT COUNT(*) FROM accounts WHERE id=:p0", {ID}, 0) == 0) {
    std::fprintf(stderr, "tovanmail-cli account: no account %d\n", ID);
    return 1;
  }
  DB.DeleteAccount(ID);
  return 0;
}

int Account(const TCliArgs& Args) {
  if (Args.empty()) return CliUsage();
  // Needs the check for empty Args above. For "delete mail.db 3" Rest holds "mail.db" and "3", so
  // the handlers count arguments without the action.
  const TCliArgs Rest(Args.begin() + 1, Args.end());
  if (Args[0] == "add") return Add(Rest);
  if (Args[0] == "list") return List(Rest);
  if (Args[0] == "delete") return Delete(Rest);
  return CliUsage();
}

// Constructing this static object registers the command before main runs. The usage text is
// written by hand, so an option added to or dropped from Add has to be changed here as well.
TCliRegistration Register(
    {"account",
     "account add DB --name N --email E --proto imap|pop3 --in-host H --in-port P --in-security none|ssl|starttls "
     "--in-user U [--smtp-host H --smtp-port P --smtp-security none|ssl|starttls --smtp-auth --smtp-user U] "
     "[--sent-folder PATH] [--drafts-folder PATH] [--trash-folder PATH] [--leave-on-server] [--save-sent]\n"
     "         (passwords on standard input: first line incoming, second line SMTP)\n"
     "       tovanmail-cli account list DB\n"
     "       tovanmail-cli account delete DB ID",
     Account});

}  // namespace

// cli/CliDemo.cpp — demo-store: a store filled from generated messages, for looking at the windows
// with realistic content and for start-up benchmarks, without any server.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "uDB.h"
#include "uMime.h"
#include "uTypes.h"

namespace {

struct TDemoAccount {
  const char* Name;
  const char* Email;
  TColor Color;
  const char* Delim;
  std::vector<std::pair<const char*, const char*>> Folders;  // path (as the server spells it), name
};

const std::vector<TDemoAccount>& DemoAccounts() {
  static const std::vector<TDemoAccount> A = {
      {"Werk", "anna.peeters@example.com", RGB(66, 133, 244), "/",
       {{"Klanten", "Klanten"}, {"Klanten/Acme", "Acme"}, {"Klanten/Globex", "Globex"}, {"Projecten", "Projecten"},
        {"Projecten/2024", "2024"}, {"Projecten/2025", "2025"}, {"Entw&APw-rfe", "Entwürfe"}}},
      {"Privé", "anna@example.org", RGB(52, 168, 83), ".",
       {{"INBOX.Reizen", "Reizen"}, {"INBOX.Reizen.Italië", "Italië"}, {"INBOX.Facturen", "Facturen"},
        {"INBOX.Vereniging", "Vereniging"}}},
      {"Nieuwsbrieven", "anna.news@example.net", RGB(251, 140, 0), "/", {{"Tech", "Tech"}, {"Koken", "Koken"}}},
  };
  return A;
}

const char* const Senders[][2] = {
    {"Jan Janssens", "jan@example.com"},        {"Marie Dubois", "marie.dubois@example.fr"},
    {"Thomas Müller", "t.mueller@example.de"},  {"Sophie Martin", "sophie@example.org"},
    {"Pieter de Vries", "pieter@example.nl"},   {"Lotte Claes", "lotte.claes@example.be"},
    {"GitHub", "noreply@example.com"},          {"Elena Rossi", "elena.rossi@example.it"},
};
const char* const Subjects[] = {
    "Offerte voor het nieuwe project",  "Re: Vergadering donderdag",  "Factuur maart",
    "Planning volgende week",           "Vraag over de levering",     "Foto's van het weekend",
    "Ihre Bestellung wurde versandt",   "Compte rendu de la réunion", "Weekly digest: 12 new issues",
    "Uitnodiging: teamlunch",           "Re: Contract verlenging",    "Nieuwe versie beschikbaar",
};
const char* const Bodies[] = {
    "Hallo,\r\n\r\nIn de bijlage vind je de offerte zoals besproken. Laat gerust weten als er vragen zijn.\r\n\r\n"
    "Met vriendelijke groeten,\r\n",
    "Dag iedereen,\r\n\r\nDonderdag om 10 uur in zaal 2. Agenda volgt.\r\n\r\nGroeten,\r\n",
    "Bonjour,\r\n\r\nVoici le compte rendu de notre réunion de ce matin.\r\n\r\nCordialement,\r\n",
    "Guten Tag,\r\n\r\nIhre Bestellung ist unterwegs und kommt morgen an.\r\n\r\nMit freundlichen Grüßen,\r\n",
};

std::string RfcDate(std::time_t T) {
  char B[64];
  std::tm Tm{};
  gmtime_r(&T, &Tm);
  std::strftime(B, sizeof B, "%a, %d %b %Y %H:%M:%S +0000", &Tm);
  return B;
}

// One generated message; N picks sender, subject and body, so the same N gives the same message.
std::string DemoMessage(int64_t N, const std::string& To, std::time_t When) {
  const auto& S = Senders[N % 8];
  std::string Raw = "From: \"" + std::string(S[0]) + "\" <" + S[1] + ">\r\nTo: " + To + "\r\nSubject: " +
                    Subjects[N % 12] + "\r\nDate: " + RfcDate(When) + "\r\nMessage-ID: <demo." +
                    std::to_string(N) + "@example.com>\r\nMIME-Version: 1.0\r\n";
  if (N % 5 == 0) {
    Raw += "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>" + std::string(Subjects[N % 12]) +
           "</p><p>" + Bodies[N % 4] + "</p><p><b>" + S[0] + "</b></p></body></html>\r\n";
  } else {
    Raw += "Content-Type: text/plain; charset=utf-8\r\n\r\n" + std::string(Bodies[N % 4]) + S[0] + "\r\n";
  }
  return Raw;
}

int DemoStore(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--messages", "--folders", "--accounts"}, {}, O, Error) || O.Positional.size() != 1) {
    if (!Error.empty()) std::fprintf(stderr, "tovanmail-cli demo-store: %s\n", Error.c_str());
    return CliUsage();
  }
  int32_t Count = 600, Extra = 0, AccountCount = 2;
  if ((O.Has("--accounts") && !ParseCliInt(O.Get("--accounts"), 1, int32_t(DemoAccounts().size()), AccountCount)) ||
      (O.Has("--messages") && !ParseCliInt(O.Get("--messages"), 0, 10000000, Count)) ||
      (O.Has("--folders") && !ParseCliInt(O.Get("--folders"), 0, 100000, Extra)))
    return CliUsage();
  TMailDB DB(O.Positional[0]);
  if (DB.Scalar("SELECT COUNT(*) FROM accounts", {}, 0) > 0) {
    std::fprintf(stderr, "tovanmail-cli demo-store: %s already holds accounts; give a new file\n",
                 O.Positional[0].c_str());
    return 1;
  }
  std::vector<std::vector<int32_t>> FoldersOf;
  std::vector<std::string> Emails;
  int32_t SortOrder = 0;
  for (int32_t AccIdx = 0; AccIdx < AccountCount; ++AccIdx) {
    const TDemoAccount& D = DemoAccounts()[size_t(AccIdx)];
    TAccount A;
    A.Name = D.Name;
    A.DisplayName = "Anna Peeters";
    A.Email = D.Email;
    A.Color = D.Color;
    A.InProto = ipIMAP;
    A.Enabled = false;  // nothing to fetch from: the demo never reaches a server
    A.SortOrder = SortOrder++;
    DB.SaveAccount(A);
    std::vector<int32_t> Ids = {DB.FolderByKind(A.ID, fkInbox)};
    const std::string Root = std::string(D.Delim) == "." ? "INBOX." : "";
    for (auto [Path, Name, Kind] : {std::tuple{"Sent", "Verzonden", fkSent}, std::tuple{"Drafts", "Concepten", fkDrafts},
                                    std::tuple{"Archive", "Archief", fkArchive}, std::tuple{"Junk", "Ongewenst", fkSpam},
                                    std::tuple{"Trash", "Prullenbak", fkTrash}})
      Ids.push_back(DB.EnsureFolder(A.ID, Root + Path, Name, Kind, D.Delim));
    for (const auto& [Path, Name] : D.Folders) Ids.push_back(DB.EnsureFolder(A.ID, Path, Name, fkNormal, D.Delim));
    FoldersOf.push_back(Ids);
    Emails.push_back(D.Email);
  }
  const auto Accounts = DB.LoadAccounts(false);
  // More ordinary folders, spread over the accounts, for large stores.
  for (int32_t I = 0; I < Extra; ++I) {
    const size_t Acc = size_t(I) % FoldersOf.size();
    char Name[32];
    std::snprintf(Name, sizeof Name, "Archief %04d", I + 1);
    const std::string Root = std::string(DemoAccounts()[Acc].Delim) == "." ? "INBOX." : "";
    FoldersOf[Acc].push_back(DB.EnsureFolder(Accounts[Acc].ID, Root + Name, Name, fkNormal,
                                             DemoAccounts()[Acc].Delim));
  }
  const std::time_t Now = std::time(nullptr);
  for (int64_t N = 0; N < Count;) {
    TWriteScope Batch(DB);  // one commit for a thousand messages
    for (int I = 0; I < 1000 && N < Count; ++I, ++N) {
      const size_t Acc = size_t(N % 7 < 4 ? 0 : N % 7 < 6 ? 1 : 2) % Accounts.size();
      const auto& Ids = FoldersOf[Acc];
      // Half of the mail lands in the inbox, the rest over the other folders.
      const int32_t Folder = N % 2 == 0 ? Ids[0] : Ids[size_t(N / 2) % Ids.size()];
      const std::string Raw = DemoMessage(N, Emails[Acc], Now - N * 1800);
      TMsgFull M;
      ParseRawMail(Raw, M);
      M.Summary.AccountID = Accounts[Acc].ID;
      M.Summary.FolderID = Folder;
      M.Summary.UID = "L" + std::to_string(N + 1);
      M.Summary.IsRead = N % 3 != 0;
      M.Summary.IsFlagged = N % 11 == 0;
      M.Summary.LabelIdx = N % 13 == 0 ? int32_t(1 + N % 6) : 0;
      DB.InsertMessage(M, Raw);
    }
    Batch.Release();
  }
  DB.Commit();
  std::printf("%zu accounts, %lld folders, %d messages in %s\n", Accounts.size(),
              (long long)DB.Scalar("SELECT COUNT(*) FROM folders", {}, 0), Count, O.Positional[0].c_str());
  return 0;
}

TCliRegistration Register({"demo-store", "demo-store DB [--accounts 1-3] [--messages N] [--folders N]", DemoStore});

}  // namespace

// cli/CliDemo.cpp — demo-store: a store filled from generated messages, for looking at the windows
// with realistic content and for start-up benchmarks, without any server.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/sys/Folders.h"
#include "uDB.h"
#include "uMime.h"
#include "uTypes.h"

namespace {

namespace fs = std::filesystem;

// Fills a database with made-up accounts, folders and mail. DemoStore checks the options, refuses
// a store that already has accounts, saves the accounts and their folders, then inserts the
// messages in batches. DemoMessage and DemoOwnMessage build each message as raw text through
// DemoRaw, and ParseRawMail turns that text into the record that is stored. For given account and
// folder options the message number N settles account, folder, text and flags, while dates count
// back from the current time. DemoAccounts, FoldersOf, Emails and the loaded account list are
// matched by index, so they must keep one order.
struct TDemoAccount {
  const char* Name;
  const char* Email;
  TColor Color;
  const char* Delim;
  std::vector<std::pair<const char*, const char*>> Folders;  // path (as the server spells it), name
};

// The list is built on the first call and shared by reference afterwards. Its size is the upper
// limit for --accounts, and its order is the index order DemoStore relies on.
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

// DemoMessage picks a row with a literal N % 8 and Correspondents holds row numbers, so adding,
// removing or moving a row means changing both.
const char* const Senders[][2] = {
    {"Jan Janssens", "jan@example.com"},        {"Marie Dubois", "marie.dubois@example.fr"},
    {"Thomas Müller", "t.mueller@example.de"},  {"Sophie Martin", "sophie@example.org"},
    {"Pieter de Vries", "pieter@example.nl"},   {"Lotte Claes", "lotte.claes@example.be"},
    {"GitHub", "noreply@example.com"},          {"Elena Rossi", "elena.rossi@example.it"},
};
// Subject and body of each generated message, in the language of the subject.
const char* const Mails[][2] = {
    {"Offerte voor het nieuwe project",
     "Hallo,\r\n\r\nIn de bijlage vind je de offerte voor het nieuwe project, zoals besproken.\r\n\r\n"
     "Met vriendelijke groeten,\r\n"},
    {"Re: Vergadering donderdag", "Dag iedereen,\r\n\r\nDonderdag om 10 uur in zaal 2. Agenda volgt.\r\n\r\nGroeten,\r\n"},
    {"Factuur maart", "Beste klant,\r\n\r\nHierbij de factuur voor maart. Graag binnen 30 dagen betalen.\r\n\r\nGroeten,\r\n"},
    {"Planning volgende week",
     "Hoi,\r\n\r\nMaandag en dinsdag werk ik thuis, woensdag ben ik op kantoor.\r\n\r\nTot dan,\r\n"},
    {"Vraag over de levering", "Goedemiddag,\r\n\r\nWanneer wordt mijn bestelling geleverd?\r\n\r\nAlvast bedankt,\r\n"},
    {"Foto's van het weekend", "Hoi!\r\n\r\nHier zijn de foto's van zaterdag. Wat een mooie dag.\r\n\r\nLiefs,\r\n"},
    {"Ihre Bestellung wurde versandt",
     "Guten Tag,\r\n\r\nIhre Bestellung ist unterwegs und kommt morgen an.\r\n\r\nMit freundlichen Grüßen,\r\n"},
    {"Compte rendu de la réunion",
     "Bonjour,\r\n\r\nVoici le compte rendu de notre réunion de ce matin.\r\n\r\nCordialement,\r\n"},
    {"Weekly digest: 12 new issues", "Hello,\r\n\r\n12 new issues were opened this week.\r\n\r\nRegards,\r\n"},
    {"Uitnodiging: teamlunch", "Dag allemaal,\r\n\r\nVrijdag om 12 uur lunchen we samen. Wie komt er?\r\n\r\nGroeten,\r\n"},
    {"Re: Contract verlenging",
     "Hallo,\r\n\r\nWe verlengen het contract graag met een jaar. Het getekende exemplaar volgt.\r\n\r\nGroeten,\r\n"},
    {"Nieuwe versie beschikbaar", "Beste gebruiker,\r\n\r\nVersie 2.1 staat klaar om te installeren.\r\n\r\nHet team,\r\n"},
};
// Taken from the array itself, so a new row in Mails comes into use without another change.
constexpr int64_t MailCount = sizeof Mails / sizeof Mails[0];

// What the demo user sent, and drafts she is still writing: "{name}" is the recipient's first name.
const char* const Sent[][2] = {
    {"Re: Offerte voor het nieuwe project",
     "Hallo {name},\r\n\r\nBedankt voor de offerte. We bekijken ze deze week en laten je vrijdag iets weten.\r\n\r\n"
     "Met vriendelijke groeten,\r\nAnna\r\n"},
    {"Re: Planning volgende week",
     "Hoi {name},\r\n\r\nWoensdag past mij goed. Zullen we om half tien beginnen?\r\n\r\nGroeten,\r\nAnna\r\n"},
    {"Aw: Ihre Bestellung wurde versandt",
     "Hallo {name},\r\n\r\nvielen Dank, die Lieferung ist heute angekommen.\r\n\r\nViele Grüße\r\nAnna Peeters\r\n"},
    {"Re: Compte rendu de la réunion",
     "Bonjour {name},\r\n\r\nMerci pour le compte rendu. J'ajoute un point pour la prochaine fois : le budget du "
     "deuxième trimestre.\r\n\r\nBien à vous,\r\nAnna\r\n"},
    {"Foto's van zaterdag",
     "Hoi {name},\r\n\r\nHier zijn mijn foto's van zaterdag. Die van het meer vind ik de mooiste.\r\n\r\nLiefs,\r\nAnna\r\n"},
    {"Re: Vraag over de levering",
     "Beste {name},\r\n\r\nUw bestelling vertrekt morgen; u krijgt een mail met de volgcode zodra ze onderweg is."
     "\r\n\r\nMet vriendelijke groeten,\r\nAnna Peeters\r\n"},
};
const char* const Drafts[][2] = {
    {"Voorstel voor de planning van het najaar",
     "Hallo {name},\r\n\r\nHier alvast een eerste voorstel voor de planning van het najaar:\r\n\r\n"
     "- september: de nieuwe offerte afronden\r\n- oktober: \r\n"},
    {"Re: Uitnodiging: teamlunch", "Hoi {name},\r\n\r\nIk kom graag! Zal ik "},
};
// The people the demo user writes to (the senders without the automated one).
const int Correspondents[] = {0, 1, 2, 3, 4, 5, 7};

// gmtime_r gives UTC, which is what the fixed +0000 claims. The day and month names come from
// strftime and are English only while the time locale is "C". For T = 0 the result is "Thu, 01 Jan
// 1970 00:00:00 +0000", 31 characters, well inside the buffer.
std::string RfcDate(std::time_t T) {
  char B[64];
  std::tm Tm{};
  gmtime_r(&T, &Tm);
  std::strftime(B, sizeof B, "%a, %d %b %Y %H:%M:%S +0000", &Tm);
  return B;
}

// Cuts at the first blank, so "Pieter de Vries" gives "Pieter". Without a blank, find returns npos
// and substr keeps the whole name.
std::string FirstName(const std::string& Name) { return Name.substr(0, Name.find(' ')); }

// Replaces the first "{name}" only; 6 is the length of that placeholder. A text without it comes
// back unchanged.
std::string WithName(std::string Text, const std::string& Name) {
  const size_t At = Text.find("{name}");
  if (At != std::string::npos) Text.replace(At, 6, Name);
  return Text;
}

// A plain-text body as HTML: a paragraph per blank-line block, line breaks kept.
std::string TextToHtml(const std::string& Text) {
  std::string Html = "<html><body><p>";
  for (size_t I = 0; I < Text.size(); ++I) {
    // The blank line has to be tested before the single line break, or it would come out as two
    // <br>. Near the end of the text compare sees fewer characters and simply finds no match.
    // "A\r\n\r\nB\r\n" becomes "<p>A</p><p>B<br></p>" inside the body.
    if (Text.compare(I, 4, "\r\n\r\n") == 0) {
      Html += "</p><p>";
      // Three here and one from the loop step over the four characters of the blank line.
      I += 3;
    } else if (Text.compare(I, 2, "\r\n") == 0) {
      Html += "<br>";
      ++I;
    } else {
      Html += Text[I];
    }
  }
  return Html + "</p></body></html>\r\n";
}

// The header block ends with the empty line after Content-Type, and Body is plain text with CRLF
// line ends in both cases; Html only decides whether it is converted first. N goes into the
// Message-ID, so messages with different numbers have different IDs.
std::string DemoRaw(const std::string& From, const std::string& To, const std::string& Subject, const std::string& Body,
                    int64_t N, std::time_t When, bool Html) {
  std::string Raw = "From: " + From + "\r\nTo: " + To + "\r\nSubject: " + Subject + "\r\nDate: " + RfcDate(When) +
                    "\r\nMessage-ID: <demo." + std::to_string(N) + "@example.com>\r\nMIME-Version: 1.0\r\n";
  if (Html) return Raw + "Content-Type: text/html; charset=utf-8\r\n\r\n" + TextToHtml(Body);
  return Raw + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + Body;
}

// One generated message to the demo user; N picks sender, subject and body, so the same N gives
// the same message.
std::string DemoMessage(int64_t N, const std::string& To, std::time_t When) {
  const auto& S = Senders[N % 8];
  // The sender's name is added below the closing words of the body as a signature. N = 10 gives
  // sender 2 and text 10, as HTML because 10 divides by 5. With 8 senders and 12 texts the same
  // pair returns after 24 messages.
  return DemoRaw("\"" + std::string(S[0]) + "\" <" + S[1] + ">", To, Mails[N % MailCount][0],
                 std::string(Mails[N % MailCount][1]) + S[0] + "\r\n", N, When, N % 5 == 0);
}

// One message the demo user wrote (sent, or a draft), to one of her correspondents.
std::string DemoOwnMessage(int64_t N, const std::string& Me, bool Draft, std::time_t When) {
  // Goes through Correspondents so that row 6 of Senders, the automated one, is never written to:
  // N = 13 gives entry 6, which is row 7.
  const auto& To = Senders[Correspondents[N % 7]];
  const auto& Mail = Draft ? Drafts[N % 2] : Sent[N % 6];
  return DemoRaw("\"Anna Peeters\" <" + Me + ">", "\"" + std::string(To[0]) + "\" <" + To[1] + ">", Mail[0],
                 WithName(Mail[1], FirstName(To[0])), N, When, N % 5 == 0);
}

int DemoStore(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--messages", "--folders", "--accounts"}, {}, O, Error) || O.Positional.size() > 1) {
    if (!Error.empty()) std::fprintf(stderr, "tovanmail-cli demo-store: %s\n", Error.c_str());
    return CliUsage();
  }
  // These defaults stand when an option is absent, because ParseCliInt is called only for options
  // that were given. A value it does not accept ends in the usage text.
  int32_t Count = 600, Extra = 0, AccountCount = 2;
  if ((O.Has("--accounts") && !ParseCliInt(O.Get("--accounts"), 1, int32_t(DemoAccounts().size()), AccountCount)) ||
      (O.Has("--messages") && !ParseCliInt(O.Get("--messages"), 0, 10000000, Count)) ||
      (O.Has("--folders") && !ParseCliInt(O.Get("--folders"), 0, 100000, Extra)))
    return CliUsage();
  // Without a file, the store the program opens; a folder that does not exist yet is made, private.
  const std::string File = O.Positional.empty() ? DefaultDBFile() : O.Positional[0];
  // A bare file name has an empty parent path, and then there is no folder to make.
  const std::string Folder = fs::path(File).parent_path().string();
  if (!Folder.empty() && !ForceDirectories(Folder, 0700)) {
    std::fprintf(stderr, "tovanmail-cli demo-store: cannot create the folder %s: %s\n", Folder.c_str(),
                 std::strerror(errno));
    return 1;
  }
  TMailDB DB(File);
  // Without a DB argument this is the program's own store, so the check has to come before the
  // first SaveAccount to keep demo accounts from being mixed with existing ones.
  if (DB.Scalar("SELECT COUNT(*) FROM accounts", {}, 0) > 0) {
    std::fprintf(stderr, "tovanmail-cli demo-store: %s already holds accounts; give a new file\n", File.c_str());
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
    // The inbox is looked up, not made, so it must exist once SaveAccount returns. The order of
    // Ids matters: the message loop takes entry 0 as the inbox, 1 as Sent and 2 as Drafts, so new
    // folders belong at the end.
    std::vector<int32_t> Ids = {DB.FolderByKind(A.ID, fkInbox)};
    // Accounts with "." as delimiter keep their folders below the inbox: "INBOX.Sent" there, plain
    // "Sent" with "/". The paths in D.Folders are already complete and get no prefix.
    const std::string Root = std::string(D.Delim) == "." ? "INBOX." : "";
    for (auto [Path, Name, Kind] : {std::tuple{"Sent", "Verzonden", fkSent}, std::tuple{"Drafts", "Concepten", fkDrafts},
                                    std::tuple{"Archive", "Archief", fkArchive}, std::tuple{"Junk", "Ongewenst", fkSpam},
                                    std::tuple{"Trash", "Prullenbak", fkTrash}})
      Ids.push_back(DB.EnsureFolder(A.ID, Root + Path, Name, Kind, D.Delim));
    for (const auto& [Path, Name] : D.Folders) Ids.push_back(DB.EnsureFolder(A.ID, Path, Name, fkNormal, D.Delim));
    FoldersOf.push_back(Ids);
    Emails.push_back(D.Email);
  }
  // The accounts were saved disabled, and the loops below need them all in this list, in the order
  // saved, because its index is also used for FoldersOf and Emails.
  const auto Accounts = DB.LoadAccounts(false);
  // More ordinary folders, spread over the accounts, for large stores.
  for (int32_t I = 0; I < Extra; ++I) {
    // Deals the folders out in turn: with two accounts "Archief 0001" goes to the first and
    // "INBOX.Archief 0002" to the second.
    const size_t Acc = size_t(I) % FoldersOf.size();
    char Name[32];
    std::snprintf(Name, sizeof Name, "Archief %04d", I + 1);
    const std::string Root = std::string(DemoAccounts()[Acc].Delim) == "." ? "INBOX." : "";
    FoldersOf[Acc].push_back(DB.EnsureFolder(Accounts[Acc].ID, Root + Name, Name, fkNormal,
                                             DemoAccounts()[Acc].Delim));
  }
  const std::time_t Now = std::time(nullptr);
  // The inner loop advances N, so each pass here is one batch; the default 600 messages fit in a
  // single one.
  for (int64_t N = 0; N < Count;) {
    TWriteScope Batch(DB);  // one commit for a thousand messages
    for (int I = 0; I < 1000 && N < Count; ++I, ++N) {
      // Of seven messages in a row, three accounts get 4, 2 and 1. With two accounts the last
      // share wraps round to the first, giving 5 and 2; with one account everything goes there.
      const size_t Acc = size_t(N % 7 < 4 ? 0 : N % 7 < 6 ? 1 : 2) % Accounts.size();
      const auto& Ids = FoldersOf[Acc];
      // Half of the mail lands in the inbox, the rest over the other folders.
      const int32_t Folder = N % 2 == 0 ? Ids[0] : Ids[size_t(N / 2) % Ids.size()];
      const bool Own = Folder == Ids[1] || Folder == Ids[2];  // Sent and Drafts hold what she wrote
      // Each message is half an hour older than the one before, so N = 0 is the newest and N = 48
      // is exactly a day old.
      const std::string Raw = Own ? DemoOwnMessage(N, Emails[Acc], Folder == Ids[2], Now - N * 1800)
                                  : DemoMessage(N, Emails[Acc], Now - N * 1800);
      TMsgFull M;
      ParseRawMail(Raw, M);
      M.Summary.AccountID = Accounts[Acc].ID;
      M.Summary.FolderID = Folder;
      M.Summary.UID = "L" + std::to_string(N + 1);
      M.Summary.IsRead = Own || N % 3 != 0;
      M.Summary.IsFlagged = !Own && N % 11 == 0;
      // Every thirteenth message gets a label from 1 to 6, the others 0 for none: N = 0 gives 1, N
      // = 13 gives 2, N = 26 gives 3.
      M.Summary.LabelIdx = N % 13 == 0 ? int32_t(1 + N % 6) : 0;
      DB.InsertMessage(M, Raw);
    }
    Batch.Release();
  }
  DB.Commit();
  std::printf("%zu accounts, %lld folders, %d messages in %s\n", Accounts.size(),
              (long long)DB.Scalar("SELECT COUNT(*) FROM folders", {}, 0), Count, File.c_str());
  return 0;
}

// Constructing this object at program start is what registers the command. The 1-3 in the usage
// text is written by hand and has to follow the size of DemoAccounts.
TCliRegistration Register({"demo-store",
                           "demo-store [DB] [--accounts 1-3] [--messages N] [--folders N]   (no DB: the program's own store)",
                           DemoStore});

}  // namespace

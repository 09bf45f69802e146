// bench/StoreBench.cpp — the store on a large generated mailbox, side by side with notmuch on the same messages.
//
// Generates realistic messages (headers as servers write them, plain and HTML bodies, quoted replies,
// attachments of several kinds), stores them with InsertMessage and writes the same raw bytes as a
// Maildir; then times listing, searching in each scope, the deep search, the raw fallback, the search
// indexer's batches, and notmuch indexing and searching the Maildir. Prints figures and ratios.
//
//   store_bench [--count N] [--dir PATH] [--keep] [--no-notmuch] [--reuse-notmuch] [--reuse-store] [--backlog N]
//
// --backlog N: the idle indexer's ticks are timed on a backlog of N messages (10 000 unless given).
//
// --reuse-notmuch keeps the Maildir and notmuch's database that an earlier run with --keep left in
// PATH (the generator makes the same messages for the same count), so notmuch new is not run again;
// --reuse-store likewise keeps the store of such a run (its word index is completed first).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sys/Ascii.h"
#include "uDB.h"

// Builds a reproducible mailbox in memory, one message at a time, and feeds the same message to
// both engines under test: to the store through InsertMessage and to a Maildir file for notmuch.
// One seeded random source inside the generator drives vocabulary, message content and raw text,
// so the sequence of draws decides every byte. The main function then works in a fixed order: fill
// or reopen the store, complete its word index, time the queries, time opening and idle ticks, and
// last run notmuch as a child process. The tick measurements take index rows away and refill part
// of them, so they must come after the queries. Each query's results sit in vectors parallel to
// the case list, which the closing table reads by index.
extern char** environ;
namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;
// Milliseconds as a fraction, taken from the steady clock, so a change of the system time during a
// run cannot distort or reverse a measurement.
double MsSince(TClock::time_point T) { return std::chrono::duration<double, std::milli>(TClock::now() - T).count(); }

// ---- vocabulary with a Zipf-like frequency, as in real text ----

const char* const CommonWords[] = {
    "the", "to", "and", "of", "a", "in", "is", "for", "that", "you", "it", "on", "with", "we", "this", "be",
    "are", "as", "have", "will", "at", "your", "from", "or", "can", "our", "by", "not", "please", "if", "all",
    "an", "was", "but", "they", "me", "so", "about", "meeting", "thanks", "would", "there", "new", "team",
    "report", "project", "time", "next", "week", "call", "attached", "update", "review", "know", "let", "could",
    "should", "just", "also", "more", "some", "today", "tomorrow", "any", "question", "questions", "send",
    "sent", "file", "files", "draft", "budget", "plan", "schedule", "client", "customer", "order", "invoice",
    "payment", "contract", "proposal", "agenda", "notes", "minutes", "deadline", "friday", "monday", "office",
    "travel", "hotel", "flight", "lunch", "dinner", "holiday", "server", "release", "version", "issue", "fix",
    "test", "build", "design", "feedback", "approval", "quarter", "sales", "numbers", "forecast", "summary",
};

// Joins two to four syllables. The same word can come out more than once, since two syllables
// allow just 22 x 22 = 484 forms; StandAlone passes over such repeats.
std::string PseudoWord(std::mt19937_64& R) {
  static const char* const Syl[] = {"ka", "lo", "mi", "ra", "ven", "tor", "sel", "quin", "dra", "pel", "mo",
                                    "zu", "bri", "tan", "gor", "vi", "lex", "nor", "sha", "fen", "wul", "cri"};
  std::string W;
  const int N = 2 + (int)(R() % 3);
  for (int I = 0; I < N; ++I) W += Syl[R() % (sizeof Syl / sizeof *Syl)];
  return W;
}

// Word list ordered by rank, with a running total of the weights beside it. FWords and FCumul have
// the same length and must stay in step, because Pick turns a position in one into a word of the
// other.
class TVocabulary {
public:
  // Advances the caller's random source while filling the list to 20000 words. The common words go
  // in first and so take the low ranks, which makes them the frequent ones.
  explicit TVocabulary(std::mt19937_64& R) {
    for (const char* W : CommonWords) FWords.push_back(W);
    while (FWords.size() < 20000) FWords.push_back(PseudoWord(R));
    double Sum = 0;
    for (size_t I = 0; I < FWords.size(); ++I) FCumul.push_back(Sum += 1.0 / std::pow(I + 1.0, 1.07));
    // Scales the sums to end at exactly 1, the last being Sum / Sum. A draw from 0 to 1 therefore
    // finds an entry every time and Pick needs no check for the end.
    for (auto& C : FCumul) C /= Sum;
  }
  const std::string& Pick(std::mt19937_64& R) const {
    // Finds the first running total that is not below the draw, by binary search. Words with wide
    // intervals, those of low rank, are hit most often.
    const double U = std::uniform_real_distribution<double>(0, 1)(R);
    return FWords[std::lower_bound(FCumul.begin(), FCumul.end(), U) - FCumul.begin()];
  }
  const std::string& Rank(size_t I) const { return FWords[I]; }
  // The first word from rank I on that is no part of another word, so substring and term search agree.
  const std::string& StandAlone(size_t I) const {
    for (; I + 1 < FWords.size(); ++I) {
      // Counts the list entries that contain the candidate, itself included. A count of 1 means
      // nothing else contains it; a word listed twice counts 2 and is rejected.
      size_t Inside = 0;
      for (const auto& W : FWords) Inside += W.find(FWords[I]) != std::string::npos;
      if (Inside == 1) return FWords[I];
    }
    // Reached when no candidate passes; the last word is then returned without having been tested.
    return FWords.back();
  }

private:
  std::vector<std::string> FWords;
  std::vector<double> FCumul;
};

const char* const FirstNames[] = {"Anna", "Bram", "Chloé", "David", "Emma", "Finn", "Greta", "Hugo", "Ines",
                                  "Jan",  "Klaus", "Lotte", "Marc", "Noor", "Olivier", "Petra", "Quentin",
                                  "Rosa", "Sven", "Tess", "Ulrich", "Vera", "Willem", "Yara", "Zoë"};
const char* const LastNames[] = {"de Vries", "Janssen", "Bakker", "Martin", "Dubois", "Müller", "Schmidt",
                                 "Smith",    "Jones",   "Peeters", "Lambert", "Fischer", "Weber", "Visser"};
const char* const Domains[] = {"example.com", "example.org", "example.net", "corp.example", "mail.example",
                               "shop.example", "news.example", "bank.example"};

// One message in two forms: the fields the store keeps and the raw bytes written from those same
// fields. Both engines thus hold the same text, whichever form they read.
struct TGenerated {
  TMsgFull M;
  std::string Raw;
};

// Makes messages from a fixed seed. Adding, removing or reordering a draw changes every later
// message, and a Maildir or store kept from an earlier run would then no longer match what the
// generator produces.
class TGenerator {
public:
  // The vocabulary is drawn from the same source before the first message. Constructing the
  // generator is enough to get the query words back, even when a kept store is reopened and no
  // message is made.
  TGenerator() : FRand(20261231), FVocab(FRand) {}
  const TVocabulary& Vocab() const { return FVocab; }

  // Fills the fields first and writes the raw text from them last. N must be unique in the run, as
  // it becomes the UID and part of the message ID. Sent puts the bench user in the sender's place
  // and also adds draws for the recipient's address, so the folder order influences the random
  // sequence too.
  TGenerated Make(int N, int32_t AccountID, int32_t FolderID, bool Sent) {
    TGenerated G;
    TMsgFull& M = G.M;
    std::mt19937_64& R = FRand;
    const std::string FromName = Person(), FromAddr = Address(FromName);
    const std::string To = Person();
    M.Summary.AccountID = AccountID;
    M.Summary.FolderID = FolderID;
    M.Summary.UID = std::to_string(N);
    M.Summary.FromName = Sent ? "Bench User" : FromName;
    M.Summary.FromAddr = Sent ? "bench@example.org" : FromAddr;
    M.Summary.ToList = Sent ? "\"" + To + "\" <" + Address(To) + ">" : "bench@example.org";
    if (R() % 4 == 0) M.CcList = "\"" + Person() + "\" <" + Address(Person()) + ">";
    M.Summary.Subject = (R() % 3 == 0 ? "Re: " : "") + Sentence(3 + R() % 6, false);
    // One step of N is 1800 / 110000, about 0.0164 days, while the random part stays below 0.01.
    // Dates therefore rise strictly with N. With the default count N ends at 110000, which spans
    // 1800 days.
    M.Summary.Date = 44000 + N * (1800.0 / 110000) + (R() % 1000) / 100000.0;  // five years, in order
    M.Summary.IsRead = R() % 10 != 0;
    M.Summary.IsFlagged = R() % 40 == 0;
    M.MessageID = "<" + std::to_string(N) + "." + std::to_string(R() % 1000000) + "@bench.example>";

    // Greets by first name, the part of To before the space. This opening puts "hello" into every
    // message, which the every-message queries in main rely on.
    std::string Text = "Hello " + To.substr(0, To.find(' ')) + ",\r\n\r\n";
    const int Paragraphs = 1 + (int)(R() % 5);
    for (int P = 0; P < Paragraphs; ++P) Text += Paragraph(R) + "\r\n\r\n";
    if (R() % 3 == 0) {
      Text += "On a weekday, " + FromName + " wrote:\r\n";
      const std::string Q = Paragraph(R) + "\r\n" + Paragraph(R);
      // Quotes in slices of 72 bytes, cutting through words where a slice ends. The paragraphs
      // consist of ASCII vocabulary words, so a cut cannot split a multi-byte character.
      for (size_t B = 0; B < Q.size(); B += 72) Text += "> " + Q.substr(B, 72) + "\r\n";
    }
    Text += "-- \r\n" + (Sent ? std::string("Bench User") : FromName) + "\r\n";
    M.BodyText = Text;
    M.Summary.Snippet = Text.substr(0, 200);
    for (char& C : M.Summary.Snippet)
      if (C == '\r' || C == '\n') C = ' ';
    // Four messages in ten get an HTML twin of the plain text. The flag is also passed to RawText,
    // so the fields and the raw bytes agree on whether it exists.
    const bool Html = R() % 10 < 4;
    if (Html) M.BodyHtml = ToHtml(Text);

    const unsigned Kind = R() % 100;  // about one in eight messages carries attachments
    // The limits add up: 0 to 4 is a PDF, 5 to 7 a photo, 8 and 9 a CSV, 10 and 11 a forwarded
    // message, and 12 slides together with a CSV. From 13 on there is no attachment.
    if (Kind < 5) M.Attachments.push_back(Binary("report-" + std::to_string(N) + ".pdf", "application/pdf"));
    else if (Kind < 8) M.Attachments.push_back(Binary("photo" + std::to_string(N % 97) + ".jpg", "image/jpeg"));
    else if (Kind < 10) M.Attachments.push_back(Csv(N));
    else if (Kind < 12) M.Attachments.push_back(Forwarded());
    else if (Kind < 13) {
      M.Attachments.push_back(Binary("slides.pptx", "application/vnd.openxmlformats-officedocument"));
      M.Attachments.push_back(Csv(N));
    }
    // Has to follow the attachments, because the raw text encodes them and Size is the length of
    // the finished raw message.
    G.Raw = RawText(M, Html);
    M.Summary.Size = (int64_t)G.Raw.size();
    return G;
  }

private:
  std::string Person() {
    return std::string(FirstNames[FRand() % std::size(FirstNames)]) + " " + LastNames[FRand() % std::size(LastNames)];
  }
  // Takes the lower-cased first name and drops bytes outside ASCII, so "Chloé Martin" gives an
  // address starting with "chlo." and a number below 50. The number and domain are drawn anew, so
  // two calls for one name usually differ.
  std::string Address(const std::string& Name) {
    std::string A;
    for (char C : Name.substr(0, Name.find(' ')))
      if ((unsigned char)C < 0x80) A += LowerAscii(C);
    return A + "." + std::to_string(FRand() % 50) + "@" + Domains[FRand() % std::size(Domains)];
  }
  // Draws words by frequency and capitalises the first letter. Stop adds the full stop; subjects
  // go without it.
  std::string Sentence(size_t Words, bool Stop) {
    std::string S;
    for (size_t I = 0; I < Words; ++I) S += (I ? " " : "") + FVocab.Pick(FRand);
    if (!S.empty()) S[0] = UpperAscii(S[0]);
    return Stop ? S + "." : S;
  }
  std::string Paragraph(std::mt19937_64& R) {
    std::string P;
    const int Sentences = 1 + (int)(R() % 6);
    for (int I = 0; I < Sentences; ++I) P += (I ? " " : "") + Sentence(5 + R() % 15, true);
    return P;
  }
  // Turns blank lines into paragraphs and single line ends into breaks, and escapes angle
  // brackets, which the quote marks of replies bring in.
  static std::string ToHtml(const std::string& Text) {
    std::string H = "<html><head><meta charset=\"utf-8\"><style>p{margin:0 0 1em}</style></head>"
                    "<body style=\"font-family:Arial,sans-serif;font-size:14px\"><div dir=\"ltr\"><p>";
    for (size_t I = 0; I < Text.size(); ++I) {
      // The four-character break must be tested before the two-character one, or each blank line
      // would become two line breaks. Near the end of the text compare takes just the characters
      // left, so it does not match or read past the end.
      if (Text.compare(I, 4, "\r\n\r\n") == 0) {
        H += "</p>\r\n<p style=\"color:#222\">";
        // Skips three characters here and the fourth through the loop's own increment.
        I += 3;
      } else if (Text.compare(I, 2, "\r\n") == 0) {
        H += "<br>\r\n";
        ++I;
      } else if (Text[I] == '<') {
        H += "&lt;";
      } else if (Text[I] == '>') {
        H += "&gt;";
      } else {
        H += Text[I];
      }
    }
    return H + "</p><p><a href=\"https://www.example.com/unsubscribe\">Manage preferences</a></p></div></body></html>";
  }
  // Fills the attachment with random bytes, which hardly compress, so the store and the Maildir
  // carry its full weight.
  TAttachment Binary(const std::string& Name, const std::string& Mime) {
    // Sizes spread like real attachments: mostly tens of kilobytes, sometimes a few hundred.
    const double Kb = std::exp(std::normal_distribution<double>(std::log(60.0), 0.9)(FRand));
    // The cast applies before the multiplication, so sizes are whole kilobytes: a draw of 60.7
    // gives 60 x 1024 = 61440 bytes. The cap of 2000 KB keeps a rare extreme draw from swelling
    // the run.
    std::string Data((size_t)std::min(Kb, 2000.0) * 1024, '\0');
    for (size_t I = 0; I < Data.size(); I += 8) {
      const uint64_t V = FRand();
      std::memcpy(&Data[I], &V, std::min<size_t>(8, Data.size() - I));
    }
    return {0, Name, Mime, "", Data};
  }
  // Makes 20 to 319 rows. Month and day are built from I % 9 and I % 10, giving 2025-01-10 to
  // 2025-09-19, all real dates. Descriptions come from the vocabulary, so they hold the same words
  // as the message texts.
  TAttachment Csv(int N) {
    std::string D = "date,account,description,amount\r\n";
    const int Rows = 20 + (int)(FRand() % 300);
    for (int I = 0; I < Rows; ++I)
      D += "2025-0" + std::to_string(1 + I % 9) + "-1" + std::to_string(I % 10) + ",INV-" + std::to_string(N) + "-" +
           std::to_string(I) + "," + FVocab.Pick(FRand) + " " + FVocab.Pick(FRand) + "," +
           std::to_string(FRand() % 100000 / 100.0) + "\r\n";
    return {0, "statement-" + std::to_string(N) + ".csv", "text/csv", "", D};
  }
  // The data is a complete small message with its own headers, as message/rfc822 requires.
  TAttachment Forwarded() {
    std::string D = "From: " + Person() + " <" + Address("x y") + ">\r\nSubject: " + Sentence(5, false) +
                    "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + Paragraph(FRand) +
                    "\r\n" + Paragraph(FRand) + "\r\n";
    return {0, "forwarded.eml", "message/rfc822", "", D};
  }

  // Encodes three bytes into four characters and breaks the line after 76 of them, that is after
  // 57 bytes. Missing bytes count as zero and their places become "=": the single byte "A" gives
  // "QQ==".
  static std::string Base64(const std::string& S) {
    static const char* T = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string R;
    R.reserve(S.size() * 4 / 3 + S.size() / 38 + 8);
    size_t Line = 0;
    for (size_t I = 0; I < S.size(); I += 3) {
      const uint32_t N = ((uint8_t)S[I] << 16) | (I + 1 < S.size() ? (uint8_t)S[I + 1] << 8 : 0) |
                         (I + 2 < S.size() ? (uint8_t)S[I + 2] : 0);
      // No mask is needed here, since N holds 24 bits and the shift leaves the top six.
      R += T[N >> 18];
      R += T[(N >> 12) & 63];
      R += I + 1 < S.size() ? T[(N >> 6) & 63] : '=';
      R += I + 2 < S.size() ? T[N & 63] : '=';
      if ((Line += 4) >= 76) {
        R += "\r\n";
        Line = 0;
      }
    }
    return R + "\r\n";
  }
  // Writes headers, then the body, then the attachments. It draws from the random source for the
  // server headers, so it belongs to the reproducible sequence just as Make does.
  std::string RawText(const TMsgFull& M, bool Html) {
    std::string H;
    for (int I = 0; I < 3; ++I)
      H += "Received: from mx" + std::to_string(FRand() % 20) + ".example.net (mx.example.net [192.0.2." +
           std::to_string(FRand() % 250) + "])\r\n\tby mail.example.org with ESMTPS id " +
           std::to_string(FRand()) + "\r\n\tfor <bench@example.org>; Tue, 3 Jun 2025 10:12:13 +0200\r\n";
    // Sixty characters stay short of the encoder's first line break at 76, so the value fits on
    // one folded header line. A break inside it would end the header early.
    H += "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.com; s=s1;\r\n\tb=" +
         Base64(std::to_string(FRand()) + std::to_string(FRand()) + std::to_string(FRand())).substr(0, 60) + "\r\n";
    H += "Message-ID: " + M.MessageID + "\r\nDate: Tue, 3 Jun 2025 10:12:13 +0200\r\nFrom: \"" +
         M.Summary.FromName + "\" <" + M.Summary.FromAddr + ">\r\nTo: " + M.Summary.ToList + "\r\n";
    if (!M.CcList.empty()) H += "Cc: " + M.CcList + "\r\n";
    H += "Subject: " + M.Summary.Subject + "\r\nMIME-Version: 1.0\r\n";
    const std::string TextPart = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                                 M.BodyText + "\r\n";
    // Body begins with its own Content-Type line. That lets the same string complete the message
    // headers when there is no attachment, or serve as the first part after a "--mix" boundary
    // when there is one.
    std::string Body = TextPart;
    if (Html)
      Body = "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n" + TextPart +
             "--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
             M.BodyHtml + "\r\n--alt--\r\n";
    if (M.Attachments.empty()) return H + Body;
    std::string Mixed = H + "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n--mix\r\n" + Body;
    for (const auto& A : M.Attachments) {
      // Text and nested messages go in unencoded, the rest as base64. For message/rfc822 this is a
      // rule of MIME, which allows no base64 on such a part.
      const bool Text = A.MimeType.rfind("text/", 0) == 0 || A.MimeType.rfind("message/", 0) == 0;
      Mixed += "--mix\r\nContent-Type: " + A.MimeType + "; name=\"" + A.FileName +
               "\"\r\nContent-Disposition: attachment; filename=\"" + A.FileName + "\"\r\n";
      Mixed += Text ? "Content-Transfer-Encoding: 8bit\r\n\r\n" + A.Data + "\r\n"
                    : "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(A.Data);
    }
    return Mixed + "--mix--\r\n";
  }

  // Must be declared before FVocab: members are initialised in declaration order, and the
  // vocabulary draws from this source while it is constructed.
  std::mt19937_64 FRand;
  TVocabulary FVocab;
};

// ---- running notmuch ----

struct TChildRun {
  double Ms = 0;
  long MaxRssKb = 0;
  long Lines = 0;
  int Exit = -1;
};

// Runs a program found through PATH, counts the lines it prints and waits for its end. Env entries
// are added to the environment of this process. The output itself is discarded.
TChildRun RunChild(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
  int Out[2];
  if (pipe(Out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t Fa;
  posix_spawn_file_actions_init(&Fa);
  // The child's standard output becomes the write end of the pipe, and the child gives up the read
  // end, which belongs to the parent.
  posix_spawn_file_actions_adddup2(&Fa, Out[1], 1);
  posix_spawn_file_actions_addclose(&Fa, Out[0]);
  std::vector<std::string> EnvAll;
  for (char** E = environ; *E; ++E) EnvAll.push_back(*E);
  EnvAll.insert(EnvAll.end(), Env.begin(), Env.end());
  // These arrays point into the strings of Args and EnvAll. EnvAll must be complete before the
  // pointers are taken, because growing the vector could move its strings.
  std::vector<char*> Argv, Envp;
  for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  for (const auto& E : EnvAll) Envp.push_back(const_cast<char*>(E.c_str()));
  Argv.push_back(nullptr);
  Envp.push_back(nullptr);
  TChildRun R;
  const auto Start = TClock::now();
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, Argv[0], &Fa, nullptr, Argv.data(), Envp.data()) != 0) {
    close(Out[0]);
    close(Out[1]);
    return R;
  }
  posix_spawn_file_actions_destroy(&Fa);
  // The parent has to close its own copy of the write end. While that stays open, the read loop
  // below would not see the end of the output and would wait forever.
  close(Out[1]);
  char Buf[65536];
  ssize_t N;
  while ((N = read(Out[0], Buf, sizeof Buf)) > 0) R.Lines += std::count(Buf, Buf + N, '\n');
  close(Out[0]);
  int Status = 0;
  struct rusage Use {};
  // Waits after the output is drained; the other way round, a child with more output than the pipe
  // holds would block and not exit. wait4 reports the usage of this one child, not the sum of all
  // children so far.
  wait4(Pid, &Status, 0, &Use);
  R.Ms = MsSince(Start);
  R.MaxRssKb = Use.ru_maxrss;
  R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return R;
}

// Adds up the lengths of the regular files below P. A directory that does not exist gives 0
// instead of an exception, since the iterator then starts at its end.
uint64_t TreeSize(const fs::path& P) {
  uint64_t S = 0;
  std::error_code Ec;
  for (auto It = fs::recursive_directory_iterator(P, Ec); It != fs::recursive_directory_iterator(); It.increment(Ec))
    if (It->is_regular_file(Ec)) S += It->file_size(Ec);
  return S;
}

double Mb(uint64_t Bytes) { return Bytes / 1048576.0; }

// One query, expressed for both engines. Folder through Deep are the arguments of the store's list
// calls; NotmuchQuery states the same scope and words in notmuch's syntax.
struct TSearchCase {
  std::string Label;
  int32_t Folder;
  TSearchScope Scope;
  int32_t Account;
  std::string Words;
  bool Deep;
  std::string NotmuchQuery;  // empty: no counterpart
};

}  // namespace

// Returns 0 when index and scan agreed on every query, 1 when they differed or no temporary
// directory could be made, and 2 for a wrong command line.
int main(int argc, char** argv) {
  // Line buffering shows progress as it happens, also when the output goes to a pipe or file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int Count = 100000;
  std::string Dir;
  int Backlog = 10000;
  bool Keep = false, Notmuch = true, Reuse = false, ReuseStore = false;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    // An option that needs a value but comes last fails the I + 1 test, matches no later branch
    // and ends in the usage message.
    if (A == "--count" && I + 1 < argc) Count = std::atoi(argv[++I]);
    else if (A == "--backlog" && I + 1 < argc) Backlog = std::atoi(argv[++I]);
    else if (A == "--dir" && I + 1 < argc) Dir = argv[++I];
    else if (A == "--keep") Keep = true;
    else if (A == "--no-notmuch") Notmuch = false;
    else if (A == "--reuse-notmuch") Reuse = true;
    else if (A == "--reuse-store") ReuseStore = true;
    else {
      std::fprintf(stderr, "usage: store_bench [--count N] [--dir PATH] [--keep] [--no-notmuch] [--reuse-notmuch] "
                           "[--reuse-store] [--backlog N]\n");
      return 2;
    }
  }
  if (Dir.empty()) {
    // mkdtemp replaces the six X characters in place, so T holds the real path afterwards.
    std::string T = (fs::temp_directory_path() / "tovan-bench-XXXXXX").string();
    if (!mkdtemp(T.data())) return 1;
    Dir = T;
  }
  fs::create_directories(Dir);
  const fs::path DbFile = fs::path(Dir) / "tovanmail.db", MailDir = fs::path(Dir) / "mail";
  ReuseStore = ReuseStore && fs::exists(DbFile);
  if (!ReuseStore) {
    // The log and shared-memory files belong to the old database and have to go with it, as do its
    // pack files. Otherwise the new store would start beside remains of another.
    fs::remove(DbFile);
    fs::remove(DbFile.string() + "-wal");
    fs::remove(DbFile.string() + "-shm");
    fs::remove_all(TMailDB::PackDir(DbFile.string()));
  }
  Reuse = Reuse && fs::exists(MailDir / ".notmuch");
  if (ReuseStore && !Reuse) Notmuch = false;  // its Maildir is written while the store is generated
  if (!Reuse) fs::remove_all(MailDir);

  // The large inbox holds Count messages; three smaller folders (a tenth more in all) give the
  // account and store scopes something beyond it.
  struct TFolderPlan {
    int32_t Account;
    const char* Path;
    TFolderKind Kind;
    int Messages;
  };
  // The large inbox must stay first, because the queries take FolderIDs[0] as their folder. With
  // the default count the others hold 4000, 2000 and 4000 messages, 110000 in all.
  const std::vector<TFolderPlan> Plan = {{1, "INBOX", fkInbox, Count},
                                         {1, "Sent", fkSent, Count / 25},
                                         {1, "Archive", fkArchive, Count / 50},
                                         {2, "INBOX", fkInbox, Count / 25}};
  TMailDB DB(DbFile.string());
  TGenerator Gen;
  std::vector<int32_t> FolderIDs;
  int Total = 0;
  uint64_t RawBytes = 0, Attachments = 0;
  double InsertMs = 0;
  if (ReuseStore) {
    // Looks the ids up in the order of Plan, so FolderIDs lines up with it exactly as after a
    // fresh fill.
    for (const auto& F : Plan)
      FolderIDs.push_back((int32_t)DB.Scalar("SELECT id FROM folders WHERE account_id=:p0 AND path=:p1",
                                             {F.Account, F.Path}, 0));
    Total = (int)DB.Scalar("SELECT count(*) FROM messages", {}, 0);
    RawBytes = (uint64_t)DB.Scalar("SELECT sum(size) FROM messages", {}, 0);
    Attachments = (uint64_t)DB.Scalar("SELECT count(*) FROM attachments", {}, 0);
    std::printf("the store of an earlier run in %s\n", Dir.c_str());
  } else {
  // Plan refers to the accounts as 1 and 2. This relies on an empty store numbering these two rows
  // in the order given.
  DB.Exec("INSERT INTO accounts(name, email, enabled) VALUES('Work', 'bench@example.org', 1), "
          "('Home', 'home@example.net', 1)");
  for (const auto& F : Plan) {
    DB.Exec("INSERT INTO folders(account_id, path, name, kind, delim) VALUES(:p0, :p1, :p1, :p2, '/')",
            {F.Account, F.Path, (int32_t)F.Kind});
    // Has to follow the folder's INSERT at once, as another insert in between would change the
    // last id.
    FolderIDs.push_back((int32_t)DB.LastID());
    fs::create_directories(MailDir / ("acct" + std::to_string(F.Account)) / F.Path / "cur");
    fs::create_directories(MailDir / ("acct" + std::to_string(F.Account)) / F.Path / "new");
    fs::create_directories(MailDir / ("acct" + std::to_string(F.Account)) / F.Path / "tmp");
  }
  DB.Commit();

  // Interleave the folders the way mail arrives, so dates and ids mix across them.
  std::vector<int> Left;
  for (const auto& F : Plan) Left.push_back(F.Messages), Total += F.Messages;
  std::printf("generating and storing %d messages (commit per message) in %s\n", Total, Dir.c_str());
  // A separate source with its own seed, so choosing folders takes no draws from the message
  // generator.
  std::mt19937 Pick(7);
  for (int N = 1; N <= Total; ++N) {
    int Remaining = 0;
    for (int L : Left) Remaining += L;
    // Picks a folder with a chance equal to its share of the messages still to come. With 3, 1, 0
    // and 1 left, slot 3 passes the first folder, becomes 0 and lands in the second; slot 4 passes
    // three folders and lands in the fourth. A folder with nothing left is always stepped over.
    int Slot = (int)(Pick() % Remaining), F = 0;
    while (Slot >= Left[F]) Slot -= Left[F++];
    --Left[F];
    TGenerated G = Gen.Make(N, Plan[F].Account, FolderIDs[F], Plan[F].Kind == fkSent);
    RawBytes += G.Raw.size();
    Attachments += G.M.Attachments.size();
    // The clock covers InsertMessage alone; making the message and writing the Maildir file stay
    // outside.
    const auto T = TClock::now();
    DB.InsertMessage(G.M, G.Raw);
    InsertMs += MsSince(T);
    // Maildir keeps flags after ":2," in the file name, and S marks a message as seen. Files that
    // carry flags belong in "cur".
    const fs::path File = MailDir / ("acct" + std::to_string(Plan[F].Account)) / Plan[F].Path / "cur" /
                          (std::to_string(N) + ".bench:2," + (G.M.Summary.IsRead ? "S" : ""));
    // With a kept Maildir the file is there already. The message was generated all the same,
    // because the store needs it.
    if (!Reuse) std::ofstream(File, std::ios::binary).write(G.Raw.data(), (std::streamsize)G.Raw.size());
    if (N % 20000 == 0) std::printf("  %d stored\n", N), std::fflush(stdout);
  }
  }
  std::printf("\nmessages            %d (%llu attachments), raw %.1f MB, mean %.1f KB\n", Total,
              (unsigned long long)Attachments, Mb(RawBytes), RawBytes / 1024.0 / Total);
  if (!ReuseStore)
    std::printf("insert              %.0f msg/s, %.1f MB/s raw (%.1f s, InsertMessage only)\n",
              Total / (InsertMs / 1000), Mb(RawBytes) / (InsertMs / 1000), InsertMs / 1000);

  // The text index takes new messages in batches, as the program's idle indexer does.
  std::vector<double> IndexBatches;
  const auto TB = TClock::now();
  for (int32_t Batch = 25;; Batch = 1000) {  // the first batch is the idle timer's size
    const auto T = TClock::now();
    if (DB.BuildTextIndex(Batch) == 0) break;
    IndexBatches.push_back(MsSince(T));
  }
  const double BuildMs = MsSince(TB);
  std::printf("index build         %.1f s (%.0f msg/s in batches of 1000; a batch of 25: %.1f ms)\n",
              BuildMs / 1000, Total / (BuildMs / 1000), IndexBatches.empty() ? 0.0 : IndexBatches[0]);
  // The checkpoint cannot run inside an open transaction, so the commit comes first. Truncating
  // the log moves its content into the database file, whose size is read next.
  DB.Commit();
  DB.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const uint64_t DbBytes = fs::file_size(DbFile) + TreeSize(TMailDB::PackDir(DbFile));  // with the raw bytes
  // SQLite names automatic indexes with its own prefix, so the plain msg_terms pattern would miss
  // them and they need a pattern of their own.
  std::printf("index size          %.1f MB (terms %.1f MB)\n",
              Mb((uint64_t)DB.Scalar("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'msg_fts%' OR name LIKE "
                                     "'msg_terms%' OR name LIKE 'sqlite_autoindex_msg_terms%'",
                                     {}, 0)),
              Mb((uint64_t)DB.Scalar("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'msg_terms%' OR name LIKE "
                                     "'sqlite_autoindex_msg_terms%'",
                                     {}, 0)));
  std::printf("store size          %.1f MB (%.2f x raw; database and pack files)\n", Mb(DbBytes),
              (double)DbBytes / RawBytes);

  // ---- queries ----
  const TVocabulary& V = Gen.Vocab();
  // Rank sets how rare a query word is: 3000 is rare, 400 fairly common. Both lie beyond the fixed
  // list, so these are made-up words.
  const std::string Common = "invoice", One = V.StandAlone(3000);
  const std::string ThreeA = "budget", ThreeB = "friday", ThreeC = V.StandAlone(400);
  const std::string Three = ThreeA + " " + ThreeB + " " + ThreeC;
  const std::string NmThree = ThreeA + " and " + ThreeB + " and " + ThreeC;
  // Neither the word list nor any chain of syllables can produce this word, so the query finds
  // nothing and goes on to the raw fallback.
  const std::string Missing = "quartzxylophone";
  const std::string Every = "hello";  // every message's text starts with it
  const int32_t Inbox = FolderIDs[0];
  // Each row gives the store's arguments and then the matching notmuch query. The last has none:
  // "zu" occurs as a syllable inside longer words, which a substring search finds and a search for
  // whole terms does not.
  const std::vector<TSearchCase> Cases = {
      {"list inbox", Inbox, ssFolder, 1, "", false, "folder:acct1/INBOX"},
      {"common word, folder", Inbox, ssFolder, 1, Common, false, "folder:acct1/INBOX and " + Common},
      {"common word, all", Inbox, ssAll, 0, Common, false, Common},
      {"every-msg word, folder", Inbox, ssFolder, 1, Every, false, "folder:acct1/INBOX and " + Every},
      {"every-msg word, account", Inbox, ssAccount, 1, Every, false, "path:acct1/** and " + Every},
      {"every-msg word, all", Inbox, ssAll, 0, Every, false, Every},
      {"1 word, folder", Inbox, ssFolder, 1, One, false, "folder:acct1/INBOX and " + One},
      {"3 words, folder", Inbox, ssFolder, 1, Three, false, "folder:acct1/INBOX and " + NmThree},
      {"1 word, account", Inbox, ssAccount, 1, One, false, "path:acct1/** and " + One},
      {"3 words, account", Inbox, ssAccount, 1, Three, false, "path:acct1/** and " + NmThree},
      {"1 word, all", Inbox, ssAll, 0, One, false, One},
      {"3 words, all", Inbox, ssAll, 0, Three, false, NmThree},
      {"1 word, deep, folder", Inbox, ssFolder, 1, One, true, "folder:acct1/INBOX and " + One},
      {"no hit + raw fallback", Inbox, ssFolder, 1, Missing, false, "folder:acct1/INBOX and " + Missing},
      {"phrase, all", Inbox, ssAll, 0, "\"" + ThreeA + " " + ThreeB + "\"", false,
       "\"" + ThreeA + " " + ThreeB + "\""},
      {"2-letter word, folder", Inbox, ssFolder, 1, "zu", false, ""},
  };
  std::printf("\nsearch words: common \"%s\", rare \"%s\", three \"%s\", missing \"%s\"\n", Common.c_str(),
              One.c_str(), Three.c_str(), Missing.c_str());
  std::vector<double> OurMs, ScanMs, ListMs;
  std::vector<size_t> OurRows;
  int Differ = 0;
  // Reduces a result to its ids in list order. Comparing two such vectors therefore checks the
  // order of the rows as well as their presence.
  auto Ids = [](const TMsgSummaryArray& L) {
    std::vector<int32_t> R;
    for (const auto& S : L) R.push_back(S.ID);
    return R;
  };
  // Each case runs first without the index, then with it, and the two answers are compared. The
  // timed rounds follow with the index on again; the comparison run before them has already warmed
  // the caches.
  for (const auto& C : Cases) {
    // The scan the index replaces, once, as the reference for the answer and the time.
    DB.FUseTextIndex = false;
    auto T0 = TClock::now();
    const auto Scan = Ids(DB.GetMessageList(C.Folder, C.Words, lfAll, C.Scope, C.Account, C.Deep));
    ScanMs.push_back(MsSince(T0));
    DB.FUseTextIndex = true;
    const auto Indexed = Ids(DB.GetMessageList(C.Folder, C.Words, lfAll, C.Scope, C.Account, C.Deep));
    if (Indexed != Scan) {
      ++Differ;
      std::printf("  DIFFERENT ANSWER for %s: index %zu rows, scan %zu rows\n", C.Label.c_str(), Indexed.size(),
                  Scan.size());
    }
    // Keeps the fastest of three rounds, the one least disturbed by other activity on the machine.
    double Best = 1e300;
    size_t Rows = 0;
    for (int Rep = 0; Rep < 3; ++Rep) {
      const auto T = TClock::now();
      Rows = DB.GetMessageList(C.Folder, C.Words, lfAll, C.Scope, C.Account, C.Deep).size();
      Best = std::min(Best, MsSince(T));
    }
    OurMs.push_back(Best);
    OurRows.push_back(Rows);
    // What the window's list asks for: the ids and the read state alone.
    double BestIds = 1e300;
    for (int Rep = 0; Rep < 3; ++Rep) {
      std::vector<int32_t> IDs;
      int32_t Unread = 0;
      const auto T = TClock::now();
      DB.GetMessageIDs(C.Folder, C.Words, lfAll, C.Scope, C.Account, C.Deep, IDs, Unread);
      BestIds = std::min(BestIds, MsSince(T));
    }
    ListMs.push_back(BestIds);
  }
  std::printf("index vs scan       %s\n", Differ ? "ANSWERS DIFFER" : "same ids for every query");

  // ---- opening: this store against an empty one ----
  auto OpenMs = [](const std::string& File) {
    double Best = 1e300;
    for (int Rep = 0; Rep < 5; ++Rep) {
      const auto T = TClock::now();
      TMailDB Other(File);
      Best = std::min(Best, MsSince(T));
    }
    return Best;
  };
  DB.Commit();  // a fresh snapshot after the other connections' writes
  const std::string EmptyFile = (fs::path(Dir) / "empty.db").string();
  { TMailDB Create(EmptyFile); }
  // Both files exist by now, so creating a database is not part of either figure. The difference
  // shows what the amount of stored mail adds to opening.
  const double OpenEmpty = OpenMs(EmptyFile), OpenFull = OpenMs(DbFile.string());
  DB.Commit();
  std::printf("open                empty %.2f ms, %d messages %.2f ms: +%.2f ms\n", OpenEmpty, Total, OpenFull,
              OpenFull - OpenEmpty);

  // ---- the idle work's ticks on this finished store, opened as the program opens it ----
  {
    ::sync();
    // A second connection, separate from DB, so the first tick starts without anything DB has in
    // memory.
    TMailDB Fresh(DbFile.string());
    std::vector<double> Times;
    int Working = 0;
    for (int I = 0; I < 200; ++I) {
      const auto T = TClock::now();
      const int32_t N = Fresh.IdleWork(25);
      Times.push_back(MsSince(T));
      // The time is recorded before this test, so the tick that found nothing to do is the last
      // entry in Times.
      if (N == 0) break;
      ++Working;
    }
    // Leaves out the last entry, the tick without work. For times of 5, 3 and 0.1 ms the maximum
    // is 5 and 0.1 is printed as the closing figure. With a single entry the range is empty and
    // the iterator still points at that entry; the printout then shows 0.
    const double First = Times.front(), PassMax = *std::max_element(Times.begin(), Times.end() - 1);
    std::printf("idle ticks, indexed  first %.2f ms, %d ticks with work (max %.2f ms), then %.3f ms\n", First,
                Working, Working ? PassMax : 0.0, Times.back());
    Times.clear();
    // All work is done at this point, so these calls measure what an idle tick costs when there is
    // nothing left to do.
    for (int I = 0; I < 50; ++I) {
      const auto T = TClock::now();
      Fresh.IdleWork(25);
      Times.push_back(MsSince(T));
    }
    std::sort(Times.begin(), Times.end());
    std::printf("idle ticks, finished 50 ticks: median %.3f ms, max %.3f ms\n", Times[Times.size() / 2],
                Times.back());
  }
  DB.Commit();

  // ---- the idle indexer's ticks (BuildSearchIndex(25) every 250 ms on the interface thread) ----
  const int IndexMessages = std::min(Total, Backlog);
  // Times one indexing run over the backlog in ticks of 25 messages. It stops when the backlog is
  // covered or the indexer reports nothing left, and that empty call is not counted.
  auto Ticks = [&](const char* What) {
    // What the steps before wrote (gigabytes at this size) is flushed first, so its write-back does
    // not land inside the ticks.
    ::sync();
    std::vector<double> Times;
    for (int Messages = 0; Messages < IndexMessages;) {
      const auto T = TClock::now();
      const int32_t N = DB.BuildSearchIndex(25);
      if (N == 0) break;
      Times.push_back(MsSince(T));
      Messages += N;
      // The program's ticks come a quarter of a second apart, time enough for the log to be copied
      // into the database and started again; back to back it would only grow.
      if (Times.size() % 250 == 0) {
        // Runs between two measurements, so the commit and the checkpoint do not show up in any
        // tick.
        DB.Commit();
        DB.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
      }
    }
    std::sort(Times.begin(), Times.end());
    double Sum = 0;
    for (double B : Times) Sum += B;
    // Needs the sorted list. It counts the ticks strictly above 16 ms; one of exactly 16 is not
    // included.
    const size_t Over = Times.end() - std::upper_bound(Times.begin(), Times.end(), 16.0);
    if (!Times.empty())
      std::printf("indexer ticks       %s: %zu ticks, mean %.2f ms, median %.2f, p95 %.2f, p99 %.2f, max %.2f; "
                  "%zu over 16 ms\n",
                  What, Times.size(), Sum / Times.size(), Times[Times.size() / 2], Times[Times.size() * 95 / 100],
                  Times[Times.size() * 99 / 100], Times.back(), Over);
  };
  // Removes the search rows of the newest messages to create a backlog of known size. The cursor
  // is then set back to 0 so the indexer begins its pass again.
  DB.Exec("DELETE FROM msg_search WHERE message_id IN (SELECT id FROM messages ORDER BY id DESC LIMIT :p0)",
          {IndexMessages});
  DB.Commit();
  DB.FIndexCursor = 0;
  const std::string Of = std::to_string(IndexMessages) + " messages";
  Ticks(("search rows of " + Of).c_str());
  DB.RebuildTextIndex();  // as a store whose word index is to be built
  // Stops after IndexMessages messages, so a larger store is left with an unfinished word index.
  // No query follows in this run, and the batch loop above completes the index when a kept store
  // is reused.
  Ticks(("word index of " + Of).c_str());

  struct rusage Self {};
  // Read before notmuch starts, and limited to this process. It is the peak of the whole run so
  // far, generator and full scans included.
  getrusage(RUSAGE_SELF, &Self);
  std::printf("peak memory (ours)  %.1f MB resident\n", Self.ru_maxrss / 1024.0);

  // ---- notmuch on the same messages ----
  std::vector<TChildRun> Nm(Cases.size());
  TChildRun NmNew;
  bool HaveNotmuch = false;
  if (Notmuch) {
    const fs::path Config = fs::path(Dir) / "notmuch-config";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // notmuch reads it. The empty exclude_tags keeps notmuch from hiding messages by tag.
    std::ofstream(Config) << "[database]\npath=" << MailDir.string()
                          << "\n[user]\nname=Bench User\nprimary_email=bench@example.org\n"
                             "[new]\ntags=inbox;\nignore=\n[search]\nexclude_tags=\n"
                             "[maildir]\nsynchronize_flags=false\n";
    const std::vector<std::string> Env = {"NOTMUCH_CONFIG=" + Config.string()};
    // A kept database counts as a successful run, so the searches go ahead; its times stay 0 and
    // are not printed.
    if (Reuse) NmNew.Exit = 0;
    else NmNew = RunChild({"notmuch", "new", "--quiet"}, Env);
    HaveNotmuch = NmNew.Exit == 0;
    if (!HaveNotmuch) std::printf("\nnotmuch new failed (exit %d); is notmuch installed?\n", NmNew.Exit);
    for (size_t I = 0; HaveNotmuch && I < Cases.size(); ++I) {
      if (Cases[I].NotmuchQuery.empty()) continue;
      const std::vector<std::string> Args = {"notmuch", "search", "--output=messages", "--sort=newest-first",
                                             "--limit=5000", Cases[I].NotmuchQuery};
      // An untimed first run loads the database into the file cache, giving notmuch the same warm
      // start as the store had.
      RunChild(Args, Env);
      TChildRun Best;
      // A start value above any real time, so the first round is always taken over.
      Best.Ms = 1e300;
      for (int Rep = 0; Rep < 3; ++Rep) {
        TChildRun R = RunChild(Args, Env);
        if (R.Ms < Best.Ms) Best = R;
      }
      Nm[I] = Best;
    }
  }

  std::printf("\n%-24s %10s %9s %10s %7s %12s %7s %9s\n", "query", "ours ms", "list ms", "scan ms", "rows",
              "notmuch ms", "rows", "ours/nm");
  // Cases without a notmuch query, or a run without notmuch, print the store's columns alone. This
  // also avoids dividing by the zero time of an entry that was not measured. A last column below 1
  // means the store was faster.
  for (size_t I = 0; I < Cases.size(); ++I) {
    if (HaveNotmuch && !Cases[I].NotmuchQuery.empty())
      std::printf("%-24s %10.2f %9.2f %10.2f %7zu %12.2f %7ld %9.2f\n", Cases[I].Label.c_str(), OurMs[I], ListMs[I],
                  ScanMs[I], OurRows[I], Nm[I].Ms, Nm[I].Lines, OurMs[I] / Nm[I].Ms);
    else
      std::printf("%-24s %10.2f %9.2f %10.2f %7zu\n", Cases[I].Label.c_str(), OurMs[I], ListMs[I], ScanMs[I],
                  OurRows[I]);
  }
  if (HaveNotmuch) {
    const uint64_t NmDb = TreeSize(MailDir / ".notmuch");
    if (Reuse) {
      std::printf("\nnotmuch new         not run (the database of an earlier run)\n");
    } else {
      std::printf("\nnotmuch new         %.0f msg/s (%.1f s), peak %.1f MB resident\n", Total / (NmNew.Ms / 1000),
                  NmNew.Ms / 1000, NmNew.MaxRssKb / 1024.0);
      // Reads the other way from the query table: the rates share the same Total, so their ratio
      // is notmuch's time over ours, and above 1 the store is faster. InsertMs is set here,
      // because a reused store either comes with a reused notmuch database or switches notmuch
      // off.
      std::printf("insert ratio        ours %.0f msg/s / notmuch %.0f msg/s = %.2f\n", Total / (InsertMs / 1000),
                  Total / (NmNew.Ms / 1000), NmNew.Ms / InsertMs);
      std::printf("peak memory ratio   ours %.1f MB / notmuch new %.1f MB = %.2f\n", Self.ru_maxrss / 1024.0,
                  NmNew.MaxRssKb / 1024.0, (double)Self.ru_maxrss / NmNew.MaxRssKb);
    }
    std::printf("size                ours %.1f MB (whole messages) / notmuch index %.1f MB + maildir %.1f MB\n",
                Mb(DbBytes), Mb(NmDb), Mb(RawBytes));
    std::printf("(notmuch times include starting its process; its search matches stemmed terms, ours substrings)\n");
  }

  // Deletes the whole directory, also one named with --dir, so a later run with either reuse
  // option needs --keep on this one.
  if (!Keep) fs::remove_all(Dir);
  return Differ ? 1 : 0;
}

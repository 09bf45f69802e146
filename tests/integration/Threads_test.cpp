// Conversations against Dovecot's UID THREAD REFERENCES on the same mailbox: 10 000 generated
// messages, and the corpus mail. The server also joins threads whose roots share a base subject,
// and it gives each later copy of a duplicated Message-ID an id of its own, where the store keeps
// copies in one conversation; every difference must be one of those two.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "MailNetSupport.h"
#include "TestSupport.h"
#include "uMime.h"

namespace {

struct TGenMsg {
  std::string MsgId, Subject, InReplyTo, References;
  bool Stored = true;  // false: a missing parent, referenced but never delivered
};

// Conversations with distinct subjects; some replies carry only In-Reply-To, some parents are
// never delivered, and some unrelated messages reuse a conversation's "Re:" subject.
std::vector<TGenMsg> Generate(int Count) {
  std::mt19937 Rnd(35);
  std::vector<TGenMsg> L;
  int Topics = 0;
  while ((int)L.size() < Count) {
    TGenMsg M;
    M.MsgId = "t" + std::to_string(L.size()) + "@thread.test";
    const unsigned Kind = Rnd() % 20;
    if (L.empty() || Kind < 6) {
      M.Subject = "Topic " + std::to_string(++Topics);
    } else if (Kind == 6) {  // unrelated, with a subject the server joins on
      M.Subject = "Re: Topic " + std::to_string(1 + Rnd() % Topics);
    } else {
      const TGenMsg& P = L[L.size() - 1 - Rnd() % std::min<size_t>(L.size(), 300)];
      std::string Base = P.Subject.rfind("Re: ", 0) == 0 ? P.Subject.substr(4) : P.Subject;
      M.Subject = "Re: " + Base;
      M.InReplyTo = "<" + P.MsgId + ">";
      if (Kind != 7) M.References = (P.References.empty() ? "" : P.References + " ") + "<" + P.MsgId + ">";
      if (Kind == 8) L.back().Stored = false;
    }
    L.push_back(M);
  }
  return L;
}

std::string Raw(const TGenMsg& M, int N) {
  std::string S = "From: Alice <alice@tovan.test>\r\nTo: Bob <bob@tovan.test>\r\nSubject: " + M.Subject +
                  "\r\nDate: " + DaysAgo(400 - N * 0.001) + "\r\nMessage-ID: <" + M.MsgId + ">\r\n";
  if (!M.InReplyTo.empty()) S += "In-Reply-To: " + M.InReplyTo + "\r\n";
  if (!M.References.empty()) S += "References: " + M.References + "\r\n";
  return S + "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nBody\r\n";
}

// The top-level groups of a THREAD answer, as UID lists.
std::vector<std::vector<uint32_t>> ParseThreads(const std::string& Line) {
  std::vector<std::vector<uint32_t>> T;
  int Depth = 0;
  for (size_t I = Line.find("THREAD") + 6; I < Line.size(); ++I) {
    const char C = Line[I];
    if (C == '(') {
      if (Depth++ == 0) T.emplace_back();
    } else if (C == ')') {
      --Depth;
    } else if (std::isdigit((unsigned char)C) && Depth > 0) {
      size_t E = I;
      while (E < Line.size() && std::isdigit((unsigned char)Line[E])) ++E;
      T.back().push_back((uint32_t)std::stoul(Line.substr(I, E - I)));
      I = E - 1;
    }
  }
  return T;
}

// Near enough to the server's base subject for these mailboxes: no "Re:", "Fwd:", "[list]" in front,
// no "(fwd)" behind, a "[Fwd: ...]" unwrapped, blanks folded, case ignored.
std::string BaseSubject(std::string S) {
  std::string L;
  for (char C : S) L += (char)std::tolower((unsigned char)C);
  for (bool Again = true; Again;) {
    Again = false;
    while (!L.empty() && std::isspace((unsigned char)L.front())) L.erase(0, 1);
    while (!L.empty() && std::isspace((unsigned char)L.back())) L.pop_back();
    if (L.size() >= 5 && L.compare(L.size() - 5, 5, "(fwd)") == 0) L.erase(L.size() - 5), Again = true;
    if (L.rfind("[fwd:", 0) == 0 && L.back() == ']') L = L.substr(5, L.size() - 6), Again = true;
    for (const char* P : {"re:", "fwd:", "fw:", "re :", "aw:", "sv:"})
      if (L.rfind(P, 0) == 0) L.erase(0, std::strlen(P)), Again = true;
    if (!L.empty() && L.front() == '[' && L.find(']') != std::string::npos) L.erase(0, L.find(']') + 1), Again = true;
  }
  std::string Folded;
  for (char C : L)
    if (!std::isspace((unsigned char)C) || (!Folded.empty() && Folded.back() != ' ')) Folded += std::isspace((unsigned char)C) ? ' ' : C;
  return Folded;
}

struct TOracleResult {
  size_t Messages = 0, ServerThreads = 0, Conversations = 0;
  size_t SubjectJoins = 0, SubjectJoinMessages = 0;  // server threads made of several conversations
  size_t DuplicateSplits = 0;                        // conversations the server splits at a duplicated id
  std::vector<std::string> Unexplained;
};

class ThreadOracleTest : public MailNetTest {
protected:
  // Delivers Raws to User's inbox, stores what the server holds as the synchronisation would, and
  // compares the store's conversations with the server's threads.
  TOracleResult Compare(const std::string& User, const std::vector<std::string>& Raws) {
    TOracleResult R;
    SeedNewInbox(User, Raws);
    auto C = Login(User);
    EXPECT_TRUE(C->SelectFolder("INBOX"));
    std::vector<TFetchedItem> Items;
    EXPECT_TRUE(C->FetchLiterals("1:*", "BODY.PEEK[]", Items));
    EXPECT_EQ(C->Command("UID THREAD REFERENCES UTF-8 ALL"), "OK");
    std::string ThreadLine;
    for (const std::string& L : C->FullResult)
      if (L.rfind("* THREAD", 0) == 0) ThreadLine = L;
    C->Logout();
    const auto Server = ParseThreads(ThreadLine);
    std::map<uint32_t, size_t> ServerThreadOf;
    for (size_t T = 0; T < Server.size(); ++T)
      for (uint32_t U : Server[T]) ServerThreadOf[U] = T;

    const TAccount A = Account(User);
    const int32_t Inbox = DB->EnsureFolder(A.ID, "INBOX", "INBOX", fkInbox, "/");
    std::map<int32_t, uint32_t> UidOf;
    std::map<uint32_t, TMsgFull> Parsed;
    std::map<std::string, int> IdCount;
    for (const TFetchedItem& It : Items) {
      TMsgFull M;
      ParseRawMail(It.Literal, M);
      M.Summary.AccountID = A.ID;
      M.Summary.FolderID = Inbox;
      M.Summary.UID = std::to_string(It.Uid);
      UidOf[DB->InsertMessage(M, "")] = It.Uid;
      ++IdCount[M.MessageID];
      Parsed[It.Uid] = M;
    }
    R.Messages = Items.size();
    R.ServerThreads = Server.size();
    EXPECT_EQ(ServerThreadOf.size(), Items.size());

    std::map<size_t, std::vector<size_t>> OursInServer;
    std::set<size_t> Split;  // conversations the server split at a duplicated Message-ID
    const auto Ours = DB->Conversations(Inbox);
    R.Conversations = Ours.size();
    for (size_t I = 0; I < Ours.size(); ++I) {
      std::set<size_t> In;
      bool Duplicate = false;
      for (int32_t Id : Ours[I].Messages) {
        const uint32_t Uid = UidOf.at(Id);
        In.insert(ServerThreadOf.at(Uid));
        Duplicate |= !Parsed[Uid].MessageID.empty() && IdCount[Parsed[Uid].MessageID] > 1;
      }
      if (In.size() > 1) {
        if (Duplicate)
          ++R.DuplicateSplits, Split.insert(I);
        else
          R.Unexplained.push_back("conversation " + std::to_string(Ours[I].ID) + " spans server threads");
      }
      for (size_t T : In) OursInServer[T].push_back(I);
    }
    for (const auto& [T, Parts] : OursInServer) {
      if (Parts.size() == 1 || std::any_of(Parts.begin(), Parts.end(), [&](size_t P) { return Split.count(P) > 0; }))
        continue;
      std::set<std::string> Subjects;
      for (size_t P : Parts) Subjects.insert(BaseSubject(Parsed[UidOf.at(Ours[P].Messages.front())].Summary.Subject));
      if (Subjects.size() == 1) {
        ++R.SubjectJoins;
        R.SubjectJoinMessages += Server[T].size();
      } else {
        R.Unexplained.push_back("server thread " + std::to_string(T) + " joins subjects " + *Subjects.begin() +
                                " | " + *Subjects.rbegin());
      }
    }
    std::printf("%zu messages: %zu server threads, %zu conversations; %zu server threads (%zu messages) join "
                "conversations by subject, %zu conversations the server splits at a duplicated Message-ID\n",
                R.Messages, R.ServerThreads, R.Conversations, R.SubjectJoins, R.SubjectJoinMessages,
                R.DuplicateSplits);
    return R;
  }
};

TEST_F(ThreadOracleTest, ConversationsEqualServerThreadsApartFromSubjectJoins) {
  std::vector<std::string> Delivered;
  const std::vector<TGenMsg> Gen = Generate(10000);
  for (size_t I = 0; I < Gen.size(); ++I)
    if (Gen[I].Stored) Delivered.push_back(Raw(Gen[I], (int)I));
  const TOracleResult R = Compare("thr1", Delivered);
  EXPECT_EQ(R.Unexplained, std::vector<std::string>());
  EXPECT_EQ(R.DuplicateSplits, 0u) << "every generated Message-ID is unique";
  EXPECT_GT(R.SubjectJoins, 0u) << "the mailbox has unrelated messages with a conversation's subject";
}

TEST_F(ThreadOracleTest, CorpusMailThreadsAsTheServerDoesApartFromSubjectsAndDuplicateIds) {
  TOVAN_NEED_CORPUS();
  std::vector<std::string> Raws;
  for (const std::string& F : CorpusMailFiles()) {
    std::ifstream In(F, std::ios::binary);
    std::stringstream B;
    B << In.rdbuf();
    if (B.str().find(':') != std::string::npos && B.str().size() < 4 * 1024 * 1024) Raws.push_back(B.str());
  }
  ASSERT_GT(Raws.size(), 100u);
  const TOracleResult R = Compare("thr2", Raws);
  EXPECT_EQ(R.Unexplained, std::vector<std::string>());
}

}  // namespace

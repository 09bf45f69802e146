// Conversations against Dovecot's UID THREAD REFERENCES on the same generated mailbox. The
// server also joins threads whose roots share a subject; the store does not, so every
// difference must be such a join, and no conversation of the store may span two server threads.
#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>

#include "MailNetSupport.h"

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

std::string BaseSubject(std::string S) {
  while (S.rfind("Re: ", 0) == 0) S = S.substr(4);
  return S;
}

class ThreadOracleTest : public MailNetTest {};

TEST_F(ThreadOracleTest, ConversationsEqualServerThreadsApartFromSubjectJoins) {
  const std::vector<TGenMsg> Gen = Generate(10000);
  std::vector<std::string> Delivered;
  std::map<std::string, std::string> SubjectOf;
  std::map<std::string, const TGenMsg*> ByMsgId;
  for (size_t I = 0; I < Gen.size(); ++I)
    if (Gen[I].Stored) {
      Delivered.push_back(Raw(Gen[I], (int)I));
      SubjectOf["<" + Gen[I].MsgId + ">"] = Gen[I].Subject;
      ByMsgId["<" + Gen[I].MsgId + ">"] = &Gen[I];
    }
  SeedNewInbox("thr1", Delivered);

  // The server's threads, as sets of Message-IDs.
  auto C = Login("thr1");
  ASSERT_TRUE(C->SelectFolder("INBOX"));
  std::vector<TFetchedItem> Headers;
  ASSERT_TRUE(C->FetchLiterals("1:*", "BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)]", Headers));
  std::map<uint32_t, std::string> IdOfUid;
  for (const TFetchedItem& H : Headers) {
    const size_t B = H.Literal.find('<'), E = H.Literal.find('>');
    ASSERT_NE(E, std::string::npos) << H.Literal;
    IdOfUid[H.Uid] = H.Literal.substr(B, E - B + 1);
  }
  ASSERT_EQ(IdOfUid.size(), Delivered.size());
  ASSERT_EQ(C->Command("UID THREAD REFERENCES UTF-8 ALL"), "OK");
  std::string ThreadLine;
  for (const std::string& L : C->FullResult)
    if (L.rfind("* THREAD", 0) == 0) ThreadLine = L;
  C->Logout();
  std::map<std::string, size_t> ServerThreadOf;
  const auto Server = ParseThreads(ThreadLine);
  for (size_t T = 0; T < Server.size(); ++T)
    for (uint32_t U : Server[T]) ServerThreadOf[IdOfUid.at(U)] = T;
  ASSERT_EQ(ServerThreadOf.size(), Delivered.size());

  // The same messages in the store, in the order the server numbered them.
  const TAccount A = Account("thr1");
  const int32_t Inbox = DB->EnsureFolder(A.ID, "INBOX", "INBOX", fkInbox, "/");
  for (const auto& [Uid, MsgId] : IdOfUid) {
    const TGenMsg& G = *ByMsgId.at(MsgId);
    TMsgFull M;
    M.Summary.AccountID = A.ID;
    M.Summary.FolderID = Inbox;
    M.Summary.UID = std::to_string(Uid);
    M.Summary.Subject = G.Subject;
    M.Summary.Date = 45000 + Uid;
    M.MessageID = MsgId;
    M.InReplyTo = G.InReplyTo;
    M.References = G.References;
    DB->InsertMessage(M, "");
  }
  const auto Ours = DB->Conversations(Inbox);

  // Each of our conversations lies in one server thread; a server thread made of several of ours
  // joined them by subject.
  std::map<size_t, std::vector<size_t>> OursInServer;
  for (size_t I = 0; I < Ours.size(); ++I) {
    std::set<size_t> In;
    for (const std::string& Id : Ours[I].MessageIDs) In.insert(ServerThreadOf.at(Id));
    ASSERT_EQ(In.size(), 1u) << "conversation " << Ours[I].ID << " spans server threads";
    OursInServer[*In.begin()].push_back(I);
  }
  size_t Joined = 0, JoinedMessages = 0;
  for (const auto& [T, Parts] : OursInServer) {
    if (Parts.size() == 1) continue;
    ++Joined;
    JoinedMessages += Server[T].size();
    std::set<std::string> Subjects;
    for (size_t P : Parts) Subjects.insert(BaseSubject(SubjectOf.at(Ours[P].MessageIDs.front())));
    EXPECT_EQ(Subjects.size(), 1u) << "server thread " << T << " joins conversations of different subjects";
  }
  std::printf("%zu messages: %zu server threads, %zu conversations; %zu server threads (%zu messages) join "
              "conversations by subject\n",
              Delivered.size(), Server.size(), Ours.size(), Joined, JoinedMessages);
  EXPECT_EQ(OursInServer.size(), Server.size());
  EXPECT_GT(Joined, 0u) << "the mailbox has unrelated messages with a conversation's subject";
}

}  // namespace

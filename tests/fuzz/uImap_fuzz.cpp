// Fuzz target for a hostile IMAP server: the client's login and every command reader of the
// session, the pipelined FETCH reader and the answer parsers, over one scripted connection.
// Option bits: 1 STARTTLS wanted, 2 TLS from the start, 4 commands by sequence number.
#include "FuzzPeer.h"
#include "uMailNet.h"

using namespace fuzzpeer;

namespace {

void CheckList(const std::vector<TListEntry>& List) {
  for (const auto& E : List) {
    Require(E.Delim.size() <= 1);
    Require(!E.Path.empty() && !HasControl(E.Path));
  }
}

void CheckSearch(const TSearchAnswer& A, size_t MaxUids) {
  Require(A.Uids.size() <= MaxUids);
  for (const auto& U : A.Uids) {
    uint32_t V;
    Require(ParseUid(U, V));
  }
}

// The parsers on the input read as one collected answer.
void ParseAsAnswer(const std::string& Server) {
  std::vector<std::string> Answer = Lines(Server);
  CheckList(ParseListAnswer(Answer));
  (void)ParseStatusAnswer(Answer);
  CheckSearch(ParseSearchAnswer(Answer, 5, 10), 10);
  CheckSearch(ParseSearchAnswer(Answer, -1, 100), 100);
  (void)ParseFlagsAnswer(Answer);
  (void)ParseSizesAnswer(Answer);
  (void)TImapClient::ParseSelectAnswer(Answer);
  (void)TImapClient::ParseCapabilityAnswer(Answer);
  TFetchedItem It;
  (void)TakeFetchedItem(Answer, It);
  for (const auto& F : TakeFetchedItems(Answer)) Require(F.Uid != 0);
}

void Session(TTovanImap& C, size_t Sent) {
  if (!C.Login()) return;
  std::vector<TListEntry> List;
  if (C.ListFull(List)) CheckList(List);
  RequireKeptAtMost(C, Sent);
  int64_t Msgs, UidNext, Unseen;
  C.FolderStatus("INBOX", Msgs, UidNext, Unseen);
  if (C.SelectFolder(List.empty() ? "INBOX" : List[0].Path)) {
    const int64_t Count = C.SelectedCount;
    std::vector<std::string> Uids;
    if (C.UIDSearchAll(Uids) && Count >= 0)
      Require(Uids.size() <= static_cast<size_t>(Count + TTovanImap::SearchArrivalSlack));
  }
  std::vector<std::string> Flags;
  C.UIDFetchFlags(Flags);
  std::vector<std::pair<uint32_t, int64_t>> Sizes;
  C.FetchSizes("1:*", Sizes);
  std::string Raw;
  C.FetchPeek(1, Raw);
  Require(Raw.size() <= Sent);
  std::vector<TFetchedItem> Items;
  C.FetchLiterals("1:3", "BODY.PEEK[]", Items);
  TFetchPipe Pipe(C);
  if (Pipe.Send({1, 2}, 1 << 20) && Pipe.Send({3}, 1 << 20)) {
    TFetchPipe::TBatch B;
    while (Pipe.InFlight() && Pipe.Collect(B)) {}
  }
  C.AppendEx("Drafts", "\\Seen", "05-Mar-2024 09:07:03 +0100", {"Subject: x", "", "body"});
  C.UIDStore("1:2", "+FLAGS (\\Seen)");
  C.UIDCopy("1", "Archief \"oud\"");
  C.Expunge();
  RequireKeptAtMost(C, Sent);
  C.Logout();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TInput In = ReadInput(Data, Size);
  ParseAsAnswer(In.Server);
  TTovanImap C;
  C.AutoTls = In.Options & 1;
  C.FullTls = In.Options & 2;
  C.Uid = !(In.Options & 4);
  C.UserName = "user";
  C.Password = "secret";
  Attach(C, In);
  Session(C, In.Server.size());
  return 0;
}

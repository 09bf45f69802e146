// uDB_Search.cpp — the message list with its smart views, filters and search, and the search text per message.
#include <algorithm>
#include <chrono>
#include <optional>

#include "uDB.h"
#include "uDB_Text.h"

namespace {

constexpr size_t MaxWords = 8;
constexpr size_t MaxListRows = 5000;  // the LIMIT below
constexpr size_t RawFallbackBytes = 300000;
// Each indexer tick takes up to this many times its count of messages into the word index (about
// 0.3 ms a message, on the interface thread; a tick writes one index segment, however many it holds).
constexpr int32_t TextIndexBatchFactor = 2;
// Message ids one indexer tick looks through for missing search rows.
constexpr int64_t SearchRowWindow = 2000;
const char* const SearchRowCursorKey = "search_row_cursor";

const char* const SummaryColumns =
    "SELECT m.id, m.account_id, m.folder_id, m.uid, m.subject, m.from_name, m.from_addr, m.to_list, m.date, "
    "m.size, m.is_read, m.is_flagged, m.is_answered, m.is_forwarded, m.label, m.priority, m.has_attach, "
    "m.snippet, m.is_new ";
// What the list needs of a search's rows: they stay in the row's first bytes, before the bodies.
const char* const ListIdColumns = "SELECT m.id, m.is_read, m.date ";

// How the rows of the messages table are reached.
enum TRowAccess {
  raPlanned,  // as SQLite plans it
  raByID,     // by id only (few rows from the word index, sorted afterwards)
  raByDate,   // newest first through the date index, which stops at the row limit
};

std::string ListSelect(bool IdsOnly, TRowAccess Access) {
  std::string S = IdsOnly ? ListIdColumns : SummaryColumns;
  S += "FROM messages m ";
  if (Access == raByID) S += "NOT INDEXED ";
  if (Access == raByDate) S += "INDEXED BY ix_msg_date ";
  return S + "LEFT JOIN folders f ON f.id=m.folder_id WHERE ";
}
constexpr size_t FewIndexRows = 2000;
// A search with many hits looks at this many of the newest by id first, in chunks.
constexpr size_t NewestHitRows = 20000;
constexpr size_t HitChunk = 1000;

const char* const SearchedColumns[] = {"m.subject",  "m.from_name", "m.from_addr", "m.to_list",
                                       "m.cc_list",  "m.bcc_list",  "m.reply_to",  "m.snippet",
                                       "m.body_text", "m.body_html"};

// Words of a search text: blank-separated, a double-quoted phrase counts as one word.
std::vector<std::string> SplitSearchWords(const std::string& Search) {
  std::vector<std::string> Words;
  std::string S = Trim(Search);
  while (!S.empty() && Words.size() < MaxWords) {
    std::string Word;
    if (S[0] == '"') {
      const size_t Close = S.find('"', 1);
      Word = Close == std::string::npos ? S.substr(1) : S.substr(1, Close - 1);
      S = Close == std::string::npos ? std::string() : S.substr(Close + 1);
    } else {
      const size_t Space = S.find(' ');
      Word = S.substr(0, Space);
      S = Space == std::string::npos ? std::string() : S.substr(Space + 1);
    }
    S = TrimLeftBlanks(S);
    Word = Trim(Word);
    if (!Word.empty()) Words.push_back(Word);
  }
  return Words;
}

// A LIKE pattern that finds Word literally anywhere, with backslash as the escape character.
std::string ContainsPattern(const std::string& Word) {
  std::string P = "%";
  for (char C : Word) {
    if (C == '\\' || C == '%' || C == '_') P += '\\';
    P += C;
  }
  return P + "%";
}

std::string Like(const std::string& P) { return " LIKE " + P + " ESCAPE '\\'"; }

// The word in some searched field (the part the text index answers), and, deep, in the raw message
// or a text attachment's bytes.
std::string FieldCondition(const std::string& P) {
  std::string C;
  for (const char* Col : SearchedColumns) C += (C.empty() ? "" : " OR ") + std::string(Col) + Like(P);
  C += " OR EXISTS(SELECT 1 FROM msg_search s WHERE s.message_id=m.id AND s.txt" + Like(P) + ")";
  C += " OR EXISTS(SELECT 1 FROM attachments a WHERE a.message_id=m.id AND a.filename" + Like(P) + ")";
  return C;
}

std::string DeepCondition(const std::string& P) {
  return " OR search_raw(msg_raw(m.id))" + Like(P) +
         " OR EXISTS(SELECT 1 FROM attachments a2 WHERE a2.message_id=m.id"
         " AND (a2.mime LIKE 'text/%' OR a2.mime LIKE 'message/%') AND CAST(a2.data AS TEXT)" +
         Like(P) + ")";
}

std::string WordCondition(const std::string& P, bool Deep) {
  return " AND (" + FieldCondition(P) + (Deep ? DeepCondition(P) : std::string()) + ")";
}

// The raw fallback: the word in the first RawFallbackBytes of the raw message.
std::string RawCondition(const std::string& P) {
  return " AND search_raw(msg_raw(m.id, " + std::to_string(RawFallbackBytes) + "))" + Like(P);
}

std::string BaseCondition(TSearchScope Scope, int32_t FolderID) {
  switch (Scope) {
    case ssAll: return "1=1";
    case ssAccount: return "m.account_id=:p1";
    default: break;
  }
  switch (FolderID) {
    case SMART_FLAGGED: return "m.is_flagged<>0";
    case SMART_UNREAD: return "m.is_read=0 AND f.kind NOT IN (" + NotInUnreadView() + ")";
    case SMART_ALL_INBOX: return "f.kind=" + KindList({fkInbox});
    default: return "m.folder_id=:p0";
  }
}

std::string FilterCondition(TListFilter Filter) {
  switch (Filter) {
    case lfUnread: return " AND m.is_read=0";
    case lfFlagged: return " AND m.is_flagged<>0";
    case lfAttach: return " AND m.has_attach<>0";
    default: return "";
  }
}

const std::string Limit = " ORDER BY m.date DESC LIMIT " + std::to_string(MaxListRows);
const std::string CompoundLimit = " ORDER BY date DESC LIMIT " + std::to_string(MaxListRows);

std::string ParamName(size_t I) {
  std::string P = ":p";
  P += std::to_string(I);
  return P;
}

// The statement's parameters: p0 folder, p1 account, p2.. the words' LIKE patterns, then the rest.
struct TSearchArgs {
  TArgs Args;
  std::string Add(TParam V) {
    Args.push_back(std::move(V));
    return ParamName(Args.size() - 1);
  }
  static std::string Word(size_t I) { return ParamName(I + 2); }
  std::string InIndex(const std::string& Match) {
    return "m.id IN (SELECT rowid FROM msg_fts WHERE msg_fts MATCH " + Add(Match) + ")";
  }
};

// What the word index makes of one search word.
struct TWordPlan {
  bool Indexed = false;  // Expr narrows the rows down
  bool Exact = false;    // and needs no check with LIKE
  std::string Expr;
};

// Ids alone come from the folder index without a table read; the read state would cost one a row.
const char* const IdColumns = "SELECT m.id FROM messages m LEFT JOIN folders f ON f.id=m.folder_id WHERE ";
const char* const CountColumns = "SELECT COUNT(*) FROM messages m LEFT JOIN folders f ON f.id=m.folder_id WHERE ";

}  // namespace

void TMailDB::GetMessageIDs(int32_t FolderID, const std::string& Search, TListFilter Filter, TSearchScope Scope,
                            int32_t AccountID, bool Deep, std::vector<int32_t>& IDs, int32_t& UnreadCount) {
  IDs.clear();
  UnreadCount = 0;
  if (!SplitSearchWords(Search).empty()) {
    // A search has at most MaxListRows rows: their ids and read state give both.
    for (const TMsgSummary& S : FindMessages(FolderID, Search, Filter, Scope, AccountID, Deep, true)) {
      IDs.push_back(S.ID);
      if (!S.IsRead) ++UnreadCount;
    }
    return;
  }
  if (FolderID == 0) return;
  if (FolderID == SMART_ALL_INBOX && Filter == lfAll) return UnifiedInboxIDs(IDs, UnreadCount);
  // A whole view: every id from the index, the unread ones counted through the read-state index.
  const TArgs Args{FolderID, AccountID};
  const std::string Where = BaseCondition(ssFolder, FolderID) + FilterCondition(Filter);
  for (auto Q = Open(IdColumns + Where + " ORDER BY m.date DESC, m.id DESC", Args); !Q->Eof(); Q->Next())
    IDs.push_back((int32_t)Q->AsInt(0));
  UnreadCount = (int32_t)Scalar(CountColumns + Where + (Filter == lfUnread ? "" : " AND m.is_read=0"), Args, 0);
}

namespace {

// The rows a list of one view draws from: a search's scope, else the view itself.
std::string ViewCondition(int32_t FolderID, bool Searching, TSearchScope Scope, int32_t AccountID) {
  if (!Searching) Scope = ssFolder;
  if (Scope == ssAccount && AccountID <= 0) Scope = ssAll;
  return BaseCondition(Scope, FolderID);
}

std::string IdArray(const std::vector<int32_t>& IDs) {
  std::string J = "[";
  for (size_t I = 0; I < IDs.size(); ++I) J += (I ? "," : "") + std::to_string(IDs[I]);
  return J + "]";
}

}  // namespace

void TMailDB::GetConversationIDs(int32_t FolderID, const std::string& Search, TListFilter Filter, TSearchScope Scope,
                                 int32_t AccountID, bool Deep, std::vector<int32_t>& IDs, int32_t& UnreadCount) {
  IDs.clear();
  UnreadCount = 0;
  const bool Searching = !SplitSearchWords(Search).empty();
  if (!Searching && FolderID == 0) return;
  TArgs Args{FolderID, AccountID};
  // Every inbox is of its own account: each is grouped on its own, from its thread index (below).
  const bool Inboxes = !Searching && FolderID == SMART_ALL_INBOX;
  const std::string Base = Inboxes ? "m.folder_id IN (SELECT id FROM folders WHERE kind=" + KindList({fkInbox}) + ")"
                                   : ViewCondition(FolderID, Searching, Scope, AccountID);
  // Which conversations are listed: those with a message the search or filter finds (every one without either).
  std::string Threads, Singles;
  if (Searching) {
    std::vector<int32_t> Hits;
    int32_t HitsUnread = 0;
    GetMessageIDs(FolderID, Search, Filter, Scope, AccountID, Deep, Hits, HitsUnread);
    if (Hits.empty()) return;
    Args.emplace_back(IdArray(Hits));
    Singles = " AND m.id IN (SELECT value FROM json_each(:p2))";
  } else if (Filter != lfAll) {
    Singles = FilterCondition(Filter);
    Threads = " AND (m.account_id, m.thread_id) IN (SELECT m.account_id, m.thread_id FROM messages m "
              "LEFT JOIN folders f ON f.id=m.folder_id WHERE " + Base + FilterCondition(Filter) + ")";
  }
  // Of each conversation its newest message (SQLite takes the bare id from the row of max(date)); a
  // message of a store from before, not threaded yet, stands alone.
  // A folder is of one account: grouped by folder and thread, its thread index is read in order, and
  // the same index finds its unthreaded messages (the date index would read every row to look).
  const bool ByFolder = !Searching && (FolderID > 0 || Inboxes);
  const std::string Rows = ByFolder ? " FROM messages m INDEXED BY ix_msg_folder_thread" : " FROM messages m";
  const std::string From = Rows + " LEFT JOIN folders f ON f.id=m.folder_id WHERE " + Base;
  // A search's conversations are reached from its hits, through the thread index.
  const std::string HitThreads =
      " FROM (SELECT DISTINCT account_id AS a, thread_id AS t FROM messages WHERE id IN (SELECT value FROM "
      "json_each(:p2)) AND thread_id<>0) k CROSS JOIN messages m ON m.thread_id=k.t AND m.account_id=k.a "
      "LEFT JOIN folders f ON f.id=m.folder_id WHERE " + Base;
  const std::string SQL = "SELECT m.id, max(m.date) AS d, sum(m.is_read=0)" + (Searching ? HitThreads : From) +
                          " AND m.thread_id<>0" + Threads +
                          (ByFolder ? " GROUP BY m.folder_id, m.thread_id" : " GROUP BY m.thread_id, m.account_id") +
                          " UNION ALL SELECT m.id, m.date, m.is_read=0" + From + " AND m.thread_id=0" + Singles +
                          " ORDER BY 2 DESC, 1 DESC";
  for (auto Q = Open(SQL, Args); !Q->Eof(); Q->Next()) {
    IDs.push_back((int32_t)Q->AsInt(0));
    if (Q->AsInt(2) > 0) ++UnreadCount;
  }
}

std::vector<TMailDB::TConversationCard> TMailDB::ConversationCards(int32_t FolderID, const std::string& Search,
                                                                   TSearchScope Scope, int32_t AccountID,
                                                                   const std::vector<int32_t>& RowIDs) {
  std::vector<TConversationCard> Cards(RowIDs.size());
  if (RowIDs.empty()) return Cards;
  const std::string Base = ViewCondition(FolderID, !SplitSearchWords(Search).empty(), Scope, AccountID);
  for (auto Q = Open("SELECT j.key, m.id, m.is_read, m.is_flagged, m.from_name, m.from_addr, m.to_list "
                     "FROM json_each(:p2) j JOIN messages r ON r.id=j.value JOIN messages m ON "
                     "m.thread_id=r.thread_id AND m.account_id=r.account_id LEFT JOIN folders f ON f.id=m.folder_id "
                     "WHERE r.thread_id<>0 AND " + Base + " ORDER BY j.key, m.date, m.id",
                     {FolderID, AccountID, IdArray(RowIDs)});
       !Q->Eof(); Q->Next()) {
    const int64_t Row = Q->AsInt(0);
    if (Row < 0 || Row >= (int64_t)Cards.size()) continue;
    TConversationCard& C = Cards[(size_t)Row];
    C.Messages.push_back((int32_t)Q->AsInt(1));
    C.Unread |= Q->AsInt(2) == 0;
    C.Flagged |= Q->AsInt(3) != 0;
    const std::string Who = Q->AsText(4).empty() ? Q->AsText(5) : Q->AsText(4);
    if (!Who.empty() && std::find(C.Senders.begin(), C.Senders.end(), Who) == C.Senders.end()) C.Senders.push_back(Who);
    const std::string To = Q->AsText(6);
    if (!To.empty() && std::find(C.Recipients.begin(), C.Recipients.end(), To) == C.Recipients.end())
      C.Recipients.push_back(To);
  }
  return Cards;
}

// Every inbox's ids come newest first from the folder index (date, then id), which holds both, so
// no message row is read; merged here in the view's order. One query over the messages by date
// would read every message's row for its folder.
void TMailDB::UnifiedInboxIDs(std::vector<int32_t>& IDs, int32_t& UnreadCount) {
  struct TRun {
    std::vector<std::pair<double, int32_t>> Rows;  // date, id: newest first
    size_t At = 0;
  };
  std::vector<TRun> Runs;
  for (auto F = Open("SELECT id FROM folders f WHERE f.kind=" + KindList({fkInbox})); !F->Eof(); F->Next()) {
    const int64_t Folder = F->AsInt(0);
    TRun R;
    for (auto Q = Open("SELECT date, id FROM messages WHERE folder_id=:p0 ORDER BY date DESC, id DESC", {Folder});
         !Q->Eof(); Q->Next())
      R.Rows.emplace_back(Q->AsFloat(0), (int32_t)Q->AsInt(1));
    UnreadCount += (int32_t)Scalar("SELECT COUNT(*) FROM messages WHERE folder_id=:p0 AND is_read=0", {Folder}, 0);
    if (!R.Rows.empty()) Runs.push_back(std::move(R));
  }
  auto Later = [&](size_t A, size_t B) {  // the heap's top is the newest head of a run
    return Runs[A].Rows[Runs[A].At] < Runs[B].Rows[Runs[B].At];
  };
  std::vector<size_t> Heap;
  size_t Total = 0;
  for (size_t I = 0; I < Runs.size(); ++I) Heap.push_back(I), Total += Runs[I].Rows.size();
  std::make_heap(Heap.begin(), Heap.end(), Later);
  IDs.reserve(Total);
  while (!Heap.empty()) {
    std::pop_heap(Heap.begin(), Heap.end(), Later);
    TRun& R = Runs[Heap.back()];
    IDs.push_back(R.Rows[R.At++].second);
    if (R.At < R.Rows.size()) std::push_heap(Heap.begin(), Heap.end(), Later);
    else Heap.pop_back();
  }
}

TMsgSummaryArray TMailDB::GetSummaries(const std::vector<int32_t>& IDs) {
  TMsgSummaryArray R;
  if (IDs.empty()) return R;
  // Placeholders only: the statement's text depends on nothing but the number of ids.
  std::string SQL = ListSelect(false, raPlanned) + "m.id IN (";
  TArgs Args;
  for (size_t I = 0; I < IDs.size(); ++I) {
    SQL += (I ? "," : "") + ParamName(I);
    Args.emplace_back(IDs[I]);
  }
  SQL += ")";
  std::unordered_map<int32_t, TMsgSummary> Found;
  for (auto Q = Open(SQL, Args); !Q->Eof(); Q->Next()) {
    TMsgSummary S = ReadSummary(*Q);
    Found.emplace(S.ID, std::move(S));
  }
  R.reserve(Found.size());
  for (int32_t ID : IDs)
    if (auto It = Found.find(ID); It != Found.end()) R.push_back(std::move(It->second));
  return R;
}

TMsgSummaryArray TMailDB::GetMessageList(int32_t FolderID, const std::string& Search, TListFilter Filter,
                                         TSearchScope Scope, int32_t AccountID, bool Deep) {
  return FindMessages(FolderID, Search, Filter, Scope, AccountID, Deep, false);
}

TMsgSummaryArray TMailDB::FindMessages(int32_t FolderID, const std::string& Search, TListFilter Filter,
                                       TSearchScope Scope, int32_t AccountID, bool Deep, bool IdsOnly) {
  const std::vector<std::string> Words = SplitSearchWords(Search);
  if (Words.empty()) {
    Scope = ssFolder;
    Deep = false;
  }
  if (Scope == ssAccount && AccountID <= 0) Scope = ssAll;
  if (Scope == ssFolder && FolderID == 0) return {};

  TSearchArgs A{{FolderID, AccountID}};
  for (const auto& W : Words) A.Args.emplace_back(ContainsPattern(W));
  const std::string Where = BaseCondition(Scope, FolderID) + FilterCondition(Filter);
  auto Run = [&](const std::string& SQL) {
    TMsgSummaryArray R;
    for (auto Q = Open(SQL, A.Args); !Q->Eof(); Q->Next()) {
      if (!IdsOnly) {
        R.push_back(ReadSummary(*Q));
        continue;
      }
      TMsgSummary& S = R.emplace_back();
      S.ID = (int32_t)Q->AsInt(0);
      S.IsRead = Q->AsInt(1) != 0;
      S.Date = Q->AsFloat(2);
    }
    return R;
  };
  const std::string Planned = ListSelect(IdsOnly, raPlanned);

  std::vector<TWordPlan> Plans(Words.size());
  bool UseIndex = false;
  for (size_t I = 0; FUseTextIndex && I < Words.size(); ++I)
    UseIndex |= Plans[I].Indexed = WordMatch(Words[I], Plans[I].Expr, Plans[I].Exact);

  // Many hits: the newest by id come first from the index, a chunk at a time, until the row limit is
  // reached in the view; the date order mostly follows the ids, and the few older ids with a date
  // as new as those rows' oldest are looked up by date and checked one by one. Either step running
  // too long (a view holding few of the hits, dates far from the id order) leaves it to the date
  // index; nullopt then.
  auto NewestHits = [&](const std::string& Match, const std::string& Check) -> std::optional<TMsgSummaryArray> {
    std::vector<int64_t> Hits;
    for (auto Q = Open("SELECT rowid FROM msg_fts WHERE msg_fts MATCH :p0 ORDER BY rowid DESC LIMIT :p1",
                       {Match, (int64_t)NewestHitRows});
         !Q->Eof(); Q->Next())
      Hits.push_back(Q->AsInt(0));
    // One statement for every chunk: the chunk's ids go in as one JSON array.
    const size_t ChunkArg = A.Args.size();
    const std::string ByID =
        ListSelect(IdsOnly, raByID) + Where + " AND m.id IN (SELECT value FROM json_each(" + A.Add("[]") + "))" + Check;
    TMsgSummaryArray R;
    size_t Done = 0;
    while (Done < Hits.size() && R.size() < MaxListRows) {
      const size_t End = std::min(Hits.size(), Done + HitChunk);
      std::string Ids = "[";
      for (size_t I = Done; I < End; ++I) Ids += (I > Done ? "," : "") + std::to_string(Hits[I]);
      A.Args[ChunkArg] = TParam(Ids + "]");
      TMsgSummaryArray Chunk = Run(ByID);
      std::sort(Chunk.begin(), Chunk.end(), [](const TMsgSummary& X, const TMsgSummary& Y) { return X.ID > Y.ID; });
      for (TMsgSummary& S : Chunk)
        if (R.size() < MaxListRows) R.push_back(std::move(S));
      Done = End;
    }
    auto NewestFirst = [](const TMsgSummary& X, const TMsgSummary& Y) {
      return X.Date != Y.Date ? X.Date > Y.Date : X.ID > Y.ID;
    };
    if (R.size() < MaxListRows) {
      if (Hits.size() == NewestHitRows) return std::nullopt;  // more hits than were looked at
      std::sort(R.begin(), R.end(), NewestFirst);
      return R;
    }
    double Oldest = R[0].Date;
    int64_t Lowest = R[0].ID;
    for (const TMsgSummary& S : R) Oldest = std::min(Oldest, S.Date), Lowest = std::min<int64_t>(Lowest, S.ID);
    const std::string Older = " AND m.date>=" + A.Add(Oldest) + " AND m.id<" + A.Add(Lowest);
    if (Scalar("SELECT count(*) FROM (SELECT 1 FROM messages m INDEXED BY ix_msg_date WHERE 1=1" + Older +
                   " LIMIT " + std::to_string(FewIndexRows + 1) + ")",
               A.Args, 0) > (int64_t)FewIndexRows)
      return std::nullopt;
    TMsgSummaryArray More = Run(ListSelect(IdsOnly, raByDate) + Where + Older +
                                " AND EXISTS(SELECT 1 FROM msg_fts WHERE msg_fts MATCH " + A.Add(Match) +
                                " AND rowid=m.id)" + Check);
    for (TMsgSummary& S : More) R.push_back(std::move(S));
    std::sort(R.begin(), R.end(), NewestFirst);
    if (R.size() > MaxListRows) R.resize(MaxListRows);
    return R;
  };

  // Condition(P) is the scan's test of the word with pattern P, Columns what the index reads for it.
  // The index gives the rows of its words; the words it does not answer exactly are tested on those
  // rows as the scan tests them, and the messages it does not hold yet are scanned.
  auto Find = [&](const std::function<std::string(const std::string&)>& Condition, TTextColumns Columns) {
    std::string Scan;
    for (size_t I = 0; I < Words.size(); ++I) Scan += Condition(TSearchArgs::Word(I));
    if (!UseIndex) return Run(Planned + Where + Scan + Limit);
    std::string Match, Check;
    for (size_t I = 0; I < Words.size(); ++I) {
      if (Plans[I].Indexed) Match += (Match.empty() ? "(" : " AND (") + TextMatch(Plans[I].Expr, Columns) + ")";
      if (!Plans[I].Exact) Check += Condition(TSearchArgs::Word(I));
    }
    // Few rows from the index: read them by id and sort them. Many: let the date order lead (the
    // folder's, else the store's), which stops at the row limit.
    const bool Few = Scalar("SELECT count(*) FROM (SELECT rowid FROM msg_fts WHERE msg_fts MATCH :p0 LIMIT :p1)",
                            {Match, (int64_t)FewIndexRows + 1}, 0) <= (int64_t)FewIndexRows;
    if (!Few && !TextBacklog())
      if (std::optional<TMsgSummaryArray> R = NewestHits(Match, Check)) return std::move(*R);
    const bool OneFolder = Scope == ssFolder && FolderID > 0;
    const TRowAccess Access = Few ? raByID : OneFolder ? raPlanned : raByDate;
    const std::string SQL = ListSelect(IdsOnly, Access) + Where + " AND " + A.InIndex(Match) + Check;
    if (!TextBacklog()) return Run(SQL + Limit);
    const std::string Unindexed = "m.id>" + A.Add(TextIndexCursor()) + " AND NOT " + std::string(TextIndexed);
    return Run(SQL + " UNION ALL " + Planned + Where + " AND " + Unindexed + Scan + CompoundLimit);
  };

  TMsgSummaryArray R =
      Find([&](const std::string& P) { return WordCondition(P, Deep); }, Deep ? tcDeep : tcFields);
  if (!R.empty() || Words.empty() || Deep) return R;
  // Text that exists only in encoded parts of the message: look in the start of the raw bytes.
  return Find(RawCondition, tcRawFallback);
}

int64_t TMailDB::SearchRowCursor() {
  if (FIndexCursor < 0) FIndexCursor = (int32_t)Scalar("SELECT value FROM store_state WHERE key=:p0", {SearchRowCursorKey}, 0);
  return FIndexCursor;
}

void TMailDB::MoveSearchRowCursor(int64_t To) {
  FIndexCursor = (int32_t)To;
  Exec("INSERT OR REPLACE INTO store_state(key, value) VALUES(:p0, :p1)", {SearchRowCursorKey, To});
}

int32_t TMailDB::BuildSearchIndex(int32_t MaxCount) {
  if (MaxCount <= 0) return 0;  // a negative LIMIT would mean no limit
  // One call is one tick of the interface thread's idle timer: it stops taking messages once
  // FIndexTickBudget has passed (after the first), whatever MaxCount allows.
  const auto Deadline = std::chrono::steady_clock::now() + FIndexTickBudget;
  // Messages get their search row when stored, so the ids above the persisted cursor are all that
  // is looked at, SearchRowWindow of them a tick: a finished store costs one look-up.
  const int64_t From = SearchRowCursor(), Newest = Scalar("SELECT max(id) FROM messages", {}, 0);
  const int64_t Through = std::min(Newest, From + SearchRowWindow);
  std::vector<int32_t> IDs;
  if (Through > From)
    for (auto Q = Open("SELECT m.id FROM messages m WHERE m.id>:p0 AND m.id<=:p2 AND NOT EXISTS(SELECT 1 FROM "
                       "msg_search s WHERE s.message_id=m.id) ORDER BY m.id LIMIT :p1",
                       {From, MaxCount, Through});
         !Q->Eof(); Q->Next())
      IDs.push_back((int32_t)Q->AsInt(0));
  if (IDs.empty()) {
    if (Through > From) {
      // A window without gaps: the cursor passes it; the next tick goes on from there.
      MoveSearchRowCursor(Through);
      Commit();
      if (Through < Newest) return 1;
    }
    // Search rows are complete: the tick goes to the word index's backlog, then to old attachment copies.
    if (const int32_t N = BuildTextIndexUntil(MaxCount * TextIndexBatchFactor, Deadline, true)) return N;
    return ReclaimAttachmentCopies(std::max(1, MaxCount / 5));
  }
  // One message at a time until the deadline: its search row is written while the word index
  // takes it out and back in (the ids are numbers of our own).
  constexpr size_t Step = 1;
  size_t Done = 0;
  TWriteScope Scope(*this);
  while (Done < IDs.size() && (Done == 0 || std::chrono::steady_clock::now() < Deadline)) {
    const size_t End = std::min(IDs.size(), Done + Step);
    std::string Batch = "m.id IN (";
    for (size_t I = Done; I < End; ++I) Batch += (I > Done ? "," : "") + std::to_string(IDs[I]);
    Batch += ')';
    StageText(Batch + " AND " + TextIndexed, {}, true);
    for (size_t I = Done; I < End; ++I) {
      TMsgFull M;
      WriteSearchRow(IDs[I], GetMessage(IDs[I], M, true) ? MakeSearchText(M) : std::string());
    }
    StageText(Batch, {}, false);
    FlushStagedText();
    Done = End;
  }
  MoveSearchRowCursor(IDs[Done - 1]);
  Scope.Release();
  Commit();
  BuildTextIndexUntil(MaxCount * TextIndexBatchFactor, Deadline, false);
  return (int32_t)Done;
}

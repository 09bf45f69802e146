// uThread.h — conversations: messages grouped by Message-ID, References and In-Reply-To.
//
// Every Message-ID an account mentions has a container; a message's parents come from its
// References (oldest first) or, without them, its In-Reply-To, and a referenced message not
// stored is an empty container. A link is made only when the child has no parent yet and the
// two are not in one conversation already, so no link ever closes a cycle and every
// conversation is one tree. Containers are never unlinked: a conversation only grows, and
// adding a message costs a few container look-ups whatever the mailbox's size.
//
// A conversation's id is the store id of one of its messages (positive); a conversation of empty
// containers only has a negative id. When two conversations meet, the one with messages and
// then the smaller id stays; the other is renamed.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The message ids in a References or In-Reply-To header, each with its angle brackets, in
// order; a header without brackets counts as one bare id per word.
std::vector<std::string> ParseMessageIDs(const std::string& Header);
// The container key of a message: its Message-ID, or for one without, a key of its own.
std::string ThreadKey(const std::string& MessageID, int64_t MessageRow);
// A message's ancestors, oldest first: its References, or without them its In-Reply-To.
std::vector<std::string> ThreadParents(const std::string& References, const std::string& InReplyTo);

struct TThreadNode {
  std::string Parent;  // empty: a root
  int64_t Thread = 0;
};

// Where the containers of one account live: in memory, or in the store's table.
class TThreadNodes {
public:
  virtual ~TThreadNodes() = default;
  virtual bool Find(const std::string& Key, TThreadNode& N) = 0;
  virtual void Put(const std::string& Key, const TThreadNode& N) = 0;
  // Every container (and message) of conversation From now belongs to To.
  virtual void Rename(int64_t From, int64_t To) = 0;
  virtual int64_t NewEmptyThread() = 0;  // a fresh negative id
};

// Threads message MessageRow (its key from ThreadKey) under Parents; returns its conversation id.
int64_t ThreadMessage(TThreadNodes& Nodes, int64_t MessageRow, const std::string& Key,
                      const std::vector<std::string>& Parents);

// Containers in memory, for threading a whole mailbox at once; renaming is a union of sets.
class TMemoryThreadNodes : public TThreadNodes {
public:
  bool Find(const std::string& Key, TThreadNode& N) override;
  void Put(const std::string& Key, const TThreadNode& N) override;
  void Rename(int64_t From, int64_t To) override;
  int64_t NewEmptyThread() override { return --FLastEmpty; }
  int64_t ThreadOf(int64_t Label);  // the current id of a conversation once called Label
  size_t Size() const { return FNodes.size(); }
  void Reserve(size_t N) { FNodes.reserve(N); }

private:
  struct TSet {
    uint32_t Up;
    uint32_t Size;
    int64_t Label;
  };
  uint32_t SetOf(int64_t Label);
  uint32_t Root(uint32_t S);
  std::unordered_map<std::string, TThreadNode> FNodes;  // Thread: the label it was stored with
  std::unordered_map<int64_t, uint32_t> FSetOfLabel;
  std::vector<TSet> FSets;
  int64_t FLastEmpty = 0;
};

// One message of a mailbox to thread.
struct TThreadInput {
  int64_t Row = 0;
  std::string MessageID, InReplyTo, References;
};
// The conversation id of each input, in the inputs' order; all of one account.
std::vector<int64_t> ThreadAll(const std::vector<TThreadInput>& Messages);

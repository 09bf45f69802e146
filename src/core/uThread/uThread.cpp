/*
 * Turns mail headers into conversation ids. ThreadKey and ThreadParents reduce the headers to
 * bracketed ids, ThreadMessage gives each id a container through the TThreadNodes interface, and
 * Link ties neighbours together and merges their conversations. TMemoryThreadNodes does that
 * merging as a union of sets, so stored containers are not rewritten when a conversation changes
 * its id. ThreadAll runs the whole list through it first and reads the ids afterwards, since a
 * later message can still merge earlier ones.
 */
#include "uThread.h"

#include <algorithm>

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == ','; }

// Which of two conversations keeps its id when they meet.
int64_t Keeper(int64_t A, int64_t B) {
  // The signs differ when only one side has messages: of -3 and 7, 7 stays. With equal signs the
  // smaller number stays, so -5 beats -3.
  if ((A > 0) != (B > 0)) return A > 0 ? A : B;
  return std::min(A, B);
}

// P becomes the parent of C unless C has one or the two are one conversation already.
void Link(TThreadNodes& Nodes, const std::string& P, const std::string& C) {
  TThreadNode NP, NC;
  if (!Nodes.Find(P, NP) || !Nodes.Find(C, NC)) return;
  if (!NC.Parent.empty() || NP.Thread == NC.Thread) return;
  NC.Parent = P;
  // NC still carries the old conversation id, so it has to be written before the Rename; a Put
  // that stores the id would otherwise undo the renaming.
  Nodes.Put(C, NC);
  const int64_t Keep = Keeper(NP.Thread, NC.Thread);
  Nodes.Rename(Keep == NP.Thread ? NC.Thread : NP.Thread, Keep);
}

}  // namespace

std::vector<std::string> ParseMessageIDs(const std::string& Header) {
  std::vector<std::string> IDs;
  if (Header.find('<') != std::string::npos) {
    for (size_t I = Header.find('<'); I != std::string::npos; I = Header.find('<', I + 1)) {
      // With brackets present, words outside them are dropped, "<>" is skipped and a "<" that is
      // not closed ends the parse.
      const size_t E = Header.find('>', I + 1);
      if (E == std::string::npos) break;
      if (E > I + 1) IDs.push_back(Header.substr(I, E - I + 1));
      I = E;
    }
    return IDs;
  }
  for (size_t I = 0; I < Header.size();) {
    while (I < Header.size() && IsBlank(Header[I])) ++I;
    size_t E = I;
    while (E < Header.size() && !IsBlank(Header[E])) ++E;
    if (E > I) IDs.push_back("<" + Header.substr(I, E - I) + ">");
    I = E;
  }
  return IDs;
}

std::string ThreadKey(const std::string& MessageID, int64_t MessageRow) {
  std::vector<std::string> IDs = ParseMessageIDs(MessageID);
  // '#' never starts a parsed id, which always begins with '<'.
  return IDs.empty() ? "#" + std::to_string(MessageRow) : IDs.front();
}

std::vector<std::string> ThreadParents(const std::string& References, const std::string& InReplyTo) {
  std::vector<std::string> P = ParseMessageIDs(References);
  if (P.empty()) {
    std::vector<std::string> R = ParseMessageIDs(InReplyTo);
    if (!R.empty()) P.push_back(R.front());
  }
  return P;
}

int64_t ThreadMessage(TThreadNodes& Nodes, int64_t MessageRow, const std::string& Key,
                      const std::vector<std::string>& Parents) {
  TThreadNode Own;
  // The container may exist already because an earlier message referred to this one; it then keeps
  // its parent and conversation.
  if (!Nodes.Find(Key, Own)) Nodes.Put(Key, TThreadNode{std::string(), MessageRow});
  for (const std::string& P : Parents) {
    TThreadNode N;
    if (!Nodes.Find(P, N)) Nodes.Put(P, TThreadNode{std::string(), Nodes.NewEmptyThread()});
  }
  for (size_t I = 0; I + 1 < Parents.size(); ++I) Link(Nodes, Parents[I], Parents[I + 1]);
  if (!Parents.empty()) Link(Nodes, Parents.back(), Key);
  // The links above may have renamed the conversation, so the copy read at the start can be out of
  // date.
  Nodes.Find(Key, Own);
  if (Own.Thread < 0) {  // a conversation of empty containers gets its first message
    Nodes.Rename(Own.Thread, MessageRow);
    return MessageRow;
  }
  return Own.Thread;
}

// ---- TMemoryThreadNodes ----

uint32_t TMemoryThreadNodes::Root(uint32_t S) {
  while (FSets[S].Up != S) {
    // Each step points S at its grandparent, which shortens the chain for later look-ups.
    FSets[S].Up = FSets[FSets[S].Up].Up;
    S = FSets[S].Up;
  }
  return S;
}

uint32_t TMemoryThreadNodes::SetOf(int64_t Label) {
  auto [It, New] = FSetOfLabel.try_emplace(Label, (uint32_t)FSets.size());
  if (New) FSets.push_back(TSet{It->second, 1, Label});
  return It->second;
}

int64_t TMemoryThreadNodes::ThreadOf(int64_t Label) {
  auto It = FSetOfLabel.find(Label);
  // A label without a set has not been through Rename, so it is still its own id.
  return It == FSetOfLabel.end() ? Label : FSets[Root(It->second)].Label;
}

bool TMemoryThreadNodes::Find(const std::string& Key, TThreadNode& N) {
  auto It = FNodes.find(Key);
  if (It == FNodes.end()) return false;
  N.Parent = It->second.Parent;
  N.Thread = ThreadOf(It->second.Thread);
  return true;
}

void TMemoryThreadNodes::Put(const std::string& Key, const TThreadNode& N) {
  auto [It, New] = FNodes.try_emplace(Key, N);
  if (!New) It->second.Parent = N.Parent;  // its label still leads to its set
}

void TMemoryThreadNodes::Rename(int64_t From, int64_t To) {
  if (From == To) return;
  uint32_t A = Root(SetOf(From)), B = Root(SetOf(To));
  if (A == B) return;
  // The smaller set hangs under the larger to keep chains short. Which root survives says nothing
  // about the id: To is written to the survivor either way.
  if (FSets[A].Size > FSets[B].Size) std::swap(A, B);
  FSets[A].Up = B;
  FSets[B].Size += FSets[A].Size;
  FSets[B].Label = To;
  FSetOfLabel[To] = B;
}

std::vector<int64_t> ThreadAll(const std::vector<TThreadInput>& Messages) {
  TMemoryThreadNodes Nodes;
  Nodes.Reserve(Messages.size() * 2);
  std::vector<std::string> Keys;
  Keys.reserve(Messages.size());
  for (const TThreadInput& M : Messages) {
    Keys.push_back(ThreadKey(M.MessageID, M.Row));
    ThreadMessage(Nodes, M.Row, Keys.back(), ThreadParents(M.References, M.InReplyTo));
  }
  std::vector<int64_t> Threads;
  Threads.reserve(Messages.size());
  TThreadNode N;
  for (const std::string& K : Keys) Threads.push_back(Nodes.Find(K, N) ? N.Thread : 0);
  return Threads;
}

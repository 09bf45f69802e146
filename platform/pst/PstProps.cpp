// platform/pst/PstProps.cpp — a bounds-checked walk of one block's heap-on-node and its property
// B-tree. Every offset comes from the file and is checked before it is read; a B-tree deeper than
// a few levels or a heap item in another block ends the search.
#include "platform/pst/PstProps.h"

#include <cstring>

namespace {

constexpr uint8_t HeapSignature = 0xEC, PropertyContext = 0xBC, BTreeType = 0xB5;
constexpr uint16_t TypeInt32 = 0x0003;
constexpr int MaxLevels = 8;

uint16_t U16(const std::string& B, size_t At) {
  uint16_t V;
  std::memcpy(&V, B.data() + At, 2);
  return V;
}
uint32_t U32(const std::string& B, size_t At) {
  uint32_t V;
  std::memcpy(&V, B.data() + At, 4);
  return V;
}

// The bytes of heap item Hid: [From, To) inside the block; false for an item outside it.
bool HeapItem(const std::string& B, uint32_t Hid, size_t& From, size_t& To) {
  if ((Hid & 0x1F) != 0 || (Hid >> 16) != 0) return false;  // not a heap id, or in another block
  const uint32_t Index = (Hid >> 5) & 0x7FF;
  const size_t Map = U16(B, 0);
  if (Index == 0 || Map + 4 > B.size()) return false;
  const uint16_t Count = U16(B, Map);
  if (Index > Count || Map + 4 + 2 * (size_t(Count) + 1) > B.size()) return false;
  From = U16(B, Map + 4 + 2 * (Index - 1));
  To = U16(B, Map + 4 + 2 * Index);
  return From <= To && To <= B.size();
}

}  // namespace

bool FindIntProperty(const std::string& B, uint16_t PropId, int32_t& Value) {
  if (B.size() < 12 || uint8_t(B[2]) != HeapSignature || uint8_t(B[3]) != PropertyContext) return false;
  size_t From = 0, To = 0;
  if (!HeapItem(B, U32(B, 4), From, To) || To - From < 8 || uint8_t(B[From]) != BTreeType) return false;
  const size_t KeySize = uint8_t(B[From + 1]), EntrySize = uint8_t(B[From + 2]);
  int Levels = uint8_t(B[From + 3]);
  if (KeySize != 2 || EntrySize != 6 || Levels > MaxLevels) return false;
  uint32_t Node = U32(B, From + 4);
  for (;; --Levels) {
    if (!HeapItem(B, Node, From, To)) return false;
    const size_t Record = Levels > 0 ? KeySize + 4 : KeySize + EntrySize;
    uint32_t Next = 0;
    bool Found = false;
    for (size_t At = From; At + Record <= To; At += Record) {
      const uint16_t Key = U16(B, At);
      if (Levels > 0) {
        if (Key > PropId) break;  // records are sorted: the last key not above PropId leads down
        Next = U32(B, At + 2);
        Found = true;
      } else if (Key == PropId) {
        if (U16(B, At + 2) != TypeInt32) return false;
        Value = int32_t(U32(B, At + 4));
        return true;
      }
    }
    if (Levels == 0 || !Found) return false;
    Node = Next;
  }
}

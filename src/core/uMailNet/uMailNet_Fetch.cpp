// uMailNet_Fetch.cpp — pipelined UID FETCHes whose interleaved answers are routed by UID.
#include <algorithm>

#include "platform/sys/Ascii.h"
#include "uMailNet.h"

bool TFetchPipe::Send(std::vector<uint32_t> Uids, size_t Bound) {
  TBatch B;
  B.Tag = FImap.SendFetch(UidSetText(Uids), "INTERNALDATE BODY.PEEK[]");
  if (B.Tag.empty()) return false;
  const size_t Serial = FFrontSerial + FOpen.size();
  for (uint32_t U : Uids) FOwner[U] = Serial;
  B.Uids = std::move(Uids);
  B.Bound = Bound;
  FOpen.push_back(std::move(B));
  return true;
}

bool TFetchPipe::Collect(TBatch& Out) {
  if (FOpen.empty()) return false;
  while (FOpen.front().Word.empty())
    if (!ReadOne()) return false;
  Out = std::move(FOpen.front());
  FOpen.pop_front();
  ++FFrontSerial;
  for (uint32_t U : Out.Uids) {
    auto It = FOwner.find(U);
    if (It != FOwner.end() && It->second < FFrontSerial) FOwner.erase(It);
  }
  return true;
}

TFetchPipe::TBatch* TFetchPipe::OldestOpen() {
  for (TBatch& B : FOpen)
    if (B.Word.empty()) return &B;
  return nullptr;
}

bool TFetchPipe::ReadOne() {
  // A response belongs to one batch at most: it may be as large as the most any open batch has
  // left, and once routed it is charged to its batch (what no batch asked for, to the oldest).
  size_t Budget = 0;
  for (const TBatch& B : FOpen)
    if (B.Word.empty()) Budget = std::max(Budget, B.Bound - std::min(B.Bound, B.Bytes));
  FImap.ResponseByteLimit = Budget;
  const bool Read = FImap.ReadResponse();
  FImap.ResponseByteLimit = TMailClient::MaxResponseBytes;
  if (!Read) return false;
  std::vector<std::string>& R = FImap.FullResult;
  const std::string& Head = R.front();
  for (TBatch& B : FOpen)
    if (B.Word.empty() && Head.size() > B.Tag.size() && Head.compare(0, B.Tag.size(), B.Tag) == 0 &&
        Head[B.Tag.size()] == ' ') {
      const size_t Sp = Head.find(' ', B.Tag.size() + 1);
      B.Word = UpperAscii(Head.substr(B.Tag.size() + 1, Sp == std::string::npos ? std::string::npos : Sp - B.Tag.size() - 1));
      if (B.Word.empty()) B.Word = "BAD";  // a tagged line without a word is no success
      FImap.ResultString = Head;
      return true;
    }
  TBatch* To = OldestOpen();
  TFetchedItem It;
  if (TakeFetchedItem(R, It)) {
    auto Owner = FOwner.find(It.Uid);
    if (Owner != FOwner.end() && Owner->second >= FFrontSerial) {
      TBatch& B = FOpen[Owner->second - FFrontSerial];
      if (B.Word.empty()) {
        To = &B;
        if (B.Bodies.emplace(It.Uid, std::move(It.Literal)).second && It.InternalDate > 0)  // a second copy is dropped
          B.Arrivals.emplace(It.Uid, It.InternalDate);
      }
    }
  }
  To->Bytes += FImap.ResponseBytes();
  if (To->Bytes > To->Bound) {
    FImap.Sock().Fail(seTooLarge, "The server's answer passed " + std::to_string(To->Bound) + " bytes");
    FImap.ResultString.clear();
    return false;
  }
  return true;
}

// FuzzPeer.h — what the protocol fuzz targets share: a fuzz input read as the server's side of a
// conversation, and the checks that abort as a crash would.
//
// An input is two bytes of settings, then everything the server sends. The first byte sets how
// the answer arrives: 'a'..'z' in pieces of 1..26 bytes, anything else in pieces of 4096. The
// second byte's bits switch the client's options (each target says which).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/MailClient.h"

namespace fuzzpeer {

inline void Require(bool Ok) {
  if (!Ok) std::abort();
}

struct TInput {
  size_t Chunk = 4096;
  unsigned Options = 0;
  std::string Server;
};

inline TInput ReadInput(const uint8_t* Data, size_t Size) {
  TInput In;
  if (Size >= 1 && Data[0] >= 'a' && Data[0] <= 'z') In.Chunk = 1 + (Data[0] - 'a');
  if (Size >= 2) In.Options = Data[1];
  if (Size > 2) In.Server.assign(reinterpret_cast<const char*>(Data) + 2, Size - 2);
  return In;
}

// Points the client at a peer that answers with the input; the next Login "connects" to it.
inline std::shared_ptr<TBufferPeer> Attach(TMailClient& C, const TInput& In) {
  auto Peer = std::make_shared<TBufferPeer>(In.Server, In.Chunk);
  C.TargetHost = "fuzz.invalid";
  C.Timeout = 1000;
  C.Sock().UsePeer(Peer);
  return Peer;
}

// What a client kept of the last answer can never be more than the server sent.
inline void RequireKeptAtMost(const TMailClient& C, size_t Sent) {
  size_t Kept = 0;
  for (const auto& L : C.FullResult) Kept += L.size();
  Require(Kept <= Sent);
}

inline bool HasControl(const std::string& S) {
  for (char C : S)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) return true;
  return false;
}

// The input's server bytes split into lines (without CR LF), as a collected answer.
inline std::vector<std::string> Lines(const std::string& S) {
  std::vector<std::string> Out;
  size_t P = 0;
  while (P < S.size()) {
    size_t E = S.find('\n', P);
    if (E == std::string::npos) E = S.size();
    size_t End = E > P && S[E - 1] == '\r' ? E - 1 : E;
    Out.push_back(S.substr(P, End - P));
    P = E + 1;
  }
  return Out;
}

}  // namespace fuzzpeer

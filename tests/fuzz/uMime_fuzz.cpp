// Fuzz target for reading hostile mail: the message parser and the text helpers it relies on.
// Each input goes through every function; an invariant that breaks aborts, as a crash would.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzChecks.h"
#include "platform/mime/Mime.h"
#include "uMime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string In(reinterpret_cast<const char*>(Data), Size);

  TMsgFull M;
  ParseRawMail(In, M);
  Require(M.Summary.Size == int64_t(Size));
  Require(IsValidUtf8(M.Summary.Subject) && !HasLineBreakOrNul(M.Summary.Subject));
  Require(IsValidUtf8(M.Summary.FromName) && !HasLineBreakOrNul(M.Summary.FromName));
  Require(IsValidUtf8(M.Summary.Snippet) && IsValidUtf8(M.BodyText) && IsValidUtf8(M.BodyHtml));
  for (const auto& A : M.Attachments) Require(!A.FileName.empty() && !HasLineBreakOrNul(A.FileName));

  bool Utf8 = IsValidUtf8(In);
  std::string Text = HtmlToText(In);
  Require(!Utf8 || IsValidUtf8(Text));
  std::string Decoded = DecodeEntities(In);
  Require(!Utf8 || IsValidUtf8(Decoded));
  Require(Decoded.size() <= In.size() + In.size() / 2 + 4);

  std::string Folder = ImapUTF7Decode(In);
  if (Utf8) Require(ImapUTF7Decode(ImapUTF7Encode(In)) == In);
  std::string Reencoded = ImapUTF7Encode(Folder);
  (void)Reencoded;
  (void)MakeSnippet(In);
  (void)CountRemoteImages(In);
  (void)TextToHtml(In);
  (void)LooksLikeHtml(In);
  return 0;
}

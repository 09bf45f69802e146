// Fuzz target for the text readers a message and the services reach: encoded words, charset
// conversion (the first line names the charset of the rest), addresses, dates, mbox files,
// mailto: links, the translation services' answers, HTML to text and link detection.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "platform/mime/Mime.h"
#include "uMailto.h"
#include "uMime.h"
#include "uTranslate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string In(reinterpret_cast<const char*>(Data), Size);
  const size_t Nl = In.find('\n');
  const std::string First = In.substr(0, Nl), Rest = Nl == std::string::npos ? std::string() : In.substr(Nl + 1);

  Require(IsValidUtf8(MimeDecodeWords(In)));
  Require(IsValidUtf8(MimeToUtf8(Rest, First.substr(0, 64))));

  std::vector<std::string> Items;
  SplitAddresses(In, Items);
  for (const auto& Item : Items) {
    const std::string Addr = AddrOnly(Item), Name = NameOnly(Item);
    Require(Addr.size() <= Item.size() && Name.size() <= Item.size());
    (void)FormatAddr(Name, Addr);
  }
  (void)MimeEmailAddr(First);
  (void)MimeEmailDesc(First);
  (void)MimeDecodeDate(First);

  std::istringstream Mbox(In);
  size_t MboxBytes = 0;
  ReadMbox(Mbox, [&](std::string Raw) { MboxBytes += Raw.size(); });
  Require(MboxBytes <= In.size());

  std::string To, Cc, Bcc, Subject, Body;
  ParseMailto(In, To, Cc, Bcc, Subject, Body);
  for (const std::string* F : {&To, &Cc, &Bcc, &Subject}) Require(!HasLineBreakOrNul(*F));
  Require(PctDecode(In).size() <= In.size());
  (void)IsMailtoParam(In);

  std::string Translated;
  (void)ParseGtx(In, Translated);
  (void)ParseDict(In, Translated);
  std::vector<std::string> Results = {"kept"};
  if (!ParseDeepL(In, 2, Results)) Require(Results.size() == 1);

  const bool Utf8 = IsValidUtf8(In);
  Require(!Utf8 || IsValidUtf8(HtmlToText(In)));
  const std::string Html = TextToHtml(In);
  Require(Html.find("<script") == std::string::npos);
  return 0;
}

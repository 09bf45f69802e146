// uDB_SearchText.cpp — the searchable text of a message that its plain columns do not hold.
#include <algorithm>

#include "uDB.h"
#include "uDB_Text.h"

namespace {

constexpr size_t MaxSearchText = 400000;
constexpr size_t MaxTextAttachment = 200000;

// ".txt" for "Report.TXT"; empty without a dot in the last path component.
std::string LowerExtension(const std::string& FileName) {
  const size_t Dot = FileName.rfind('.');
  const size_t Slash = FileName.find_last_of("/\\");
  if (Dot == std::string::npos || (Slash != std::string::npos && Slash > Dot)) return {};
  return LowerAscii(FileName.substr(Dot));
}

bool IsTextExtension(const std::string& Ext) {
  static const char* const Known[] = {".txt", ".csv", ".htm", ".html", ".ics", ".vcf",
                                      ".xml", ".json", ".md",  ".log"};
  return std::find(std::begin(Known), std::end(Known), Ext) != std::end(Known);
}

// What one attachment adds to the search text: readable text only; other files are found by name.
std::string AttachmentText(const TAttachment& A) {
  const std::string MT = LowerAscii(A.MimeType);
  const std::string FN = LowerExtension(A.FileName);
  if (MT.rfind("message/", 0) == 0 || FN == ".eml") return {};
  if (MT.rfind("text/", 0) == 0 || IsTextExtension(FN)) return "\r\n" + A.Data.substr(0, MaxTextAttachment);
  return {};
}

}  // namespace

std::string TMailDB::MakeSearchText(const TMsgFull& M) {
  std::string R;
  for (const TAttachment& A : M.Attachments) {
    if (R.size() >= MaxSearchText) break;
    if (!A.Data.empty()) R += AttachmentText(A);
  }
  if (R.size() > MaxSearchText) R.resize(MaxSearchText);
  return R;
}

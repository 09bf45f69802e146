// uDB_SearchText.cpp — the searchable text of a message that its plain columns do not hold.
#include <algorithm>

#include "uDB.h"
#include "uDB_Text.h"
#include "uMime.h"

namespace {

constexpr size_t MaxSearchText = 400000;
constexpr size_t MaxTextAttachment = 200000;
constexpr size_t MaxEmbeddedMessage = 3000000;

bool IsTextExtension(const std::string& Ext) {
  static const char* const Known[] = {".txt", ".csv", ".htm", ".html", ".ics", ".vcf",
                                      ".xml", ".json", ".md",  ".log"};
  return std::find(std::begin(Known), std::end(Known), Ext) != std::end(Known);
}

// What one attachment adds to the search text: readable text only; other files are found by name.
std::string AttachmentText(const TAttachment& A) {
  const std::string MT = LowerAscii(A.MimeType);
  const std::string FN = LowerExtension(A.FileName);
  if (MT.rfind("message/", 0) == 0 || FN == ".eml") {
    TMsgFull Inner;
    ParseRawMail(A.Data.substr(0, MaxEmbeddedMessage), Inner);
    const TMsgSummary& S = Inner.Summary;
    std::string T = "\r\n" + S.Subject + "\r\n" + S.FromName + " " + S.FromAddr + " " + S.ToList + " " +
                    Inner.CcList + "\r\n" + Inner.BodyText;
    if (!Inner.BodyHtml.empty()) T += "\r\n" + HtmlToText(Inner.BodyHtml);
    return T;
  }
  if (MT.rfind("text/", 0) == 0 || IsTextExtension(FN)) {
    const std::string T = A.Data.substr(0, MaxTextAttachment);
    return "\r\n" + (MT == "text/html" || FN == ".htm" || FN == ".html" ? HtmlToText(T) : T);
  }
  return {};
}

}  // namespace

TPartUse TMailDB::AttachmentUse(const TAttachment& A) {
  const std::string MT = LowerAscii(A.MimeType);
  if (MT.rfind("text/", 0) == 0 || MT.rfind("message/", 0) == 0) return puKeep;
  const std::string FN = LowerExtension(A.FileName);
  return FN == ".eml" || IsTextExtension(FN) ? puRead : puSize;  // as AttachmentText reads them
}

std::string TMailDB::MakeSearchText(const TMsgFull& M) {
  std::string R;
  if (!M.BodyHtml.empty()) {
    try {
      R = HtmlToText(M.BodyHtml);
    } catch (const std::exception&) {
      R.clear();  // less to search, never an error
    }
  }
  for (const TAttachment& A : M.Attachments) {
    if (R.size() >= MaxSearchText) break;
    if (A.Data.empty()) continue;
    try {
      R += AttachmentText(A);
    } catch (const std::exception&) {
      // an attachment that cannot be read adds nothing
    }
  }
  if (R.size() > MaxSearchText) R.resize(MaxSearchText);
  return R;
}

// cli/CliParse.cpp — parse: a raw message file read as the program reads mail, printed as JSON.
#include <openssl/evp.h>

#include <cstdio>
#include <sstream>

#include "cli/Cli.h"
#include "platform/mime/Mime.h"
#include "platform/sys/Folders.h"
#include "uMime.h"

namespace {

// Parses one raw message file and prints its fields as a JSON object on standard output. Parse
// reads the file, lets ParseRawMail fill a TMsgFull and passes that to MessageJson, which quotes
// text through JsonString and describes attachments by size and SHA-256 instead of printing their
// data. An unreadable file gives a message on standard error and exit code 1.
std::string JsonString(const std::string& Raw) {
  std::string S = LenientUtf8(Raw);  // JSON is UTF-8; stray bytes show as windows-1252
  std::string Out = "\"";
  for (unsigned char C : S) {
    switch (C) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        if (C < 0x20 || C == 0x7F) {
          char Buf[8];
          std::snprintf(Buf, sizeof Buf, "\\u%04x", C);
          Out += Buf;
        } else {
          Out += char(C);
        }
    }
  }
  return Out + "\"";
}

// EVP_Digest sets Len to 32 for SHA-256, which gives 64 lowercase hex digits. Buf holds two digits
// and the terminating null.
std::string Sha256Hex(const std::string& Data) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Len = 0;
  EVP_Digest(Data.data(), Data.size(), Digest, &Len, EVP_sha256(), nullptr);
  std::string Hex;
  char Buf[3];
  for (unsigned int I = 0; I < Len; ++I) {
    std::snprintf(Buf, sizeof Buf, "%02x", Digest[I]);
    Hex += Buf;
  }
  return Hex;
}

std::string MessageJson(const TMsgFull& M) {
  const auto& S = M.Summary;
  std::ostringstream J;
  // Value must already be JSON: text goes through JsonString first, numbers and booleans go in
  // bare. The comma is always written, so something has to follow the last Field call; the
  // attachments array does.
  auto Field = [&](const char* Name, const std::string& Value) { J << "  \"" << Name << "\": " << Value << ",\n"; };
  J << "{\n";
  Field("subject", JsonString(S.Subject));
  Field("fromName", JsonString(S.FromName));
  Field("fromAddr", JsonString(S.FromAddr));
  Field("toList", JsonString(S.ToList));
  Field("ccList", JsonString(M.CcList));
  Field("bccList", JsonString(M.BccList));
  Field("replyTo", JsonString(M.ReplyTo));
  Field("date", JsonString(IsoDateTime(S.Date)));
  Field("size", std::to_string(S.Size));
  Field("priority", std::to_string(S.Priority));
  Field("hasAttach", S.HasAttach ? "true" : "false");
  Field("snippet", JsonString(S.Snippet));
  Field("messageId", JsonString(M.MessageID));
  Field("inReplyTo", JsonString(M.InReplyTo));
  Field("references", JsonString(M.References));
  Field("bodyText", JsonString(M.BodyText));
  Field("bodyHtml", JsonString(M.BodyHtml));
  J << "  \"attachments\": [";
  for (size_t I = 0; I < M.Attachments.size(); ++I) {
    const auto& A = M.Attachments[I];
    J << (I ? ",\n" : "\n") << "    {\"fileName\": " << JsonString(A.FileName)
      << ", \"mimeType\": " << JsonString(A.MimeType) << ", \"contentId\": " << JsonString(A.ContentID)
      << ", \"size\": " << A.Data.size() << ", \"sha256\": \"" << Sha256Hex(A.Data) << "\"}";
  }
  // Without attachments the bracket closes on the same line, giving "[]".
  J << (M.Attachments.empty() ? "]\n" : "\n  ]\n") << "}\n";
  return J.str();
}

int Parse(const TCliArgs& Args) {
  if (Args.size() != 1) return CliUsage();
  std::string Raw;
  if (!ReadRegularFile(Args[0], Raw)) {
    std::fprintf(stderr, "Cannot read %s: check the path and its permissions.\n", Args[0].c_str());
    return 1;
  }
  TMsgFull M;
  ParseRawMail(Raw, M);
  std::fputs(MessageJson(M).c_str(), stdout);
  return 0;
}

TCliRegistration Register({"parse", "parse FILE      print a raw message as the program reads it (JSON)", Parse});

}  // namespace

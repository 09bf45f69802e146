// uMime.h — reading and writing mail text: addresses, HTML, modified UTF-7, MIME.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "uTypes.h"

// ---- Addresses ----

// Addresses of a comma- or semicolon-separated list; a quoted display name keeps its commas.
void SplitAddresses(const std::string& S, std::vector<std::string>& L);
// The bare address of one item; angle brackets inside a quoted name do not count.
std::string AddrOnly(const std::string& S);
// The display name of one item without its enclosing quotes; empty when it is only the address.
std::string NameOnly(const std::string& S);
// "Name" <Addr>, or Addr alone when Name is blank.
std::string FormatAddr(const std::string& Name, const std::string& Addr);

// ---- HTML and text ----

std::string HtmlEscape(const std::string& S);
// The few named entities mail uses, numeric references, and "&amp;" last.
std::string DecodeEntities(const std::string& S);
// Readable plain text of an HTML text: elements dropped, line breaks kept, entities decoded.
std::string HtmlToText(const std::string& H);
// Escaped text with clickable http(s) links and <br> line breaks.
std::string TextToHtml(const std::string& T);
// Whether a text (sent perhaps as text/plain) is really HTML.
bool LooksLikeHtml(const std::string& S);
// The one-line preview: white space collapsed, at most 180 code points.
std::string MakeSnippet(const std::string& T);
// Image tags whose source is an http or https address.
int CountRemoteImages(const std::string& H);
// The page script defining tovanLinkify(root), which turns addresses and links into anchors.
std::string LinkifyJS();

// ---- Folder names, file types ----

std::string ImapUTF7Decode(const std::string& S);  // modified UTF-7 (IMAP) to UTF-8
std::string ImapUTF7Encode(const std::string& S);  // UTF-8 to modified UTF-7
std::string GuessMime(const std::string& FileName);
std::string FileGlyph(const std::string& FileName);  // one emoji, UTF-8

// ---- Messages ----

// Parses a raw message. Never throws: malformed input yields what could be read. Without a
// readable Date header the message is dated Arrival (when it reached the server or this program),
// or the current time when that is not known (0).
void ParseRawMail(const std::string& Raw, TMsgFull& M, TDateTime Arrival = 0);
// What a store does with an attachment's bytes: keeps a copy of its own (puKeep), reads them once
// for its search text and leaves them in the raw message (puRead), or needs only their size, the
// bytes coming back from the raw message through this parser when the attachment is opened (puSize).
enum TPartUse : int { puKeep, puRead, puSize };
// ParseRawMail for a store: Use decides per attachment; puSize parts are not decoded (Data stays
// empty, Size holds their length), and puRead and puSize parts are marked InRaw.
void ParseRawMail(const std::string& Raw, TMsgFull& M, TDateTime Arrival, TPartUse (*Use)(const TAttachment&));
// Reads an mbox one message at a time: each starts at a "From " line at the start of the file or
// after an empty line; one level of ">From " quoting is undone.
void ReadMbox(std::istream& In, const std::function<void(std::string)>& Take);

// ---- Writing messages ----

bool IsAscii(const std::string& S);                              // no byte above 126
std::string EncWord(const std::string& S);                       // RFC 2047 words, folded, on character boundaries
std::string EncAddr(const std::string& Name, const std::string& Addr);
std::string EncAddrList(const std::string& S);                   // a typed list as header text
std::string QPEncode(const std::string& S);                      // quoted-printable, CR LF lines
std::string B64Lines(const std::string& Data);                   // Base64 in lines of 76
std::string Rfc822Date(TDateTime D);                             // English names, the zone offset of that date

// A complete message for sending, as lines split at CR LF. Files (may be null) are attached when they
// exist; InlineImgs are referred to from HtmlBody by "cid:". MsgID gets the new Message-ID.
std::vector<std::string> BuildMessage(const TAccount& Acc, const std::string& ToL, const std::string& CcL,
                                      const std::string& Subject, const std::string& TextBody,
                                      const std::string& HtmlBody, const std::vector<std::string>* Files,
                                      const TAttachmentArray& MemAtts, const std::string& InReplyTo,
                                      const std::string& Refs, int32_t Priority, bool ReadReceipt, std::string& MsgID,
                                      const TAttachmentArray& InlineImgs);
// A stored message made sendable again, keeping its date.
std::vector<std::string> BuildFromFull(const TMsgFull& M);

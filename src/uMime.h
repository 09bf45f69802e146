// uMime.h — reading and writing mail text: addresses, HTML, modified UTF-7, MIME.
#pragma once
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

// Parses a raw message. Never throws: malformed input yields what could be read.
void ParseRawMail(const std::string& Raw, TMsgFull& M);

// uMailView_Body.h — the message body as the viewer shows it: the HTML-or-plain rule, the pages for
// both renderers, dark recolouring, inline images, link repair and the safe handling of attachment
// files. Plain strings only, so every rule can be tested without a window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "uSettings.h"
#include "uTypes.h"

// What a render reads from the settings and the viewer's state.
struct TViewOptions {
  TThemeColors Colors{};
  std::string FontName = "Segoe UI";
  bool PreferHtml = true;
  bool DarkPlainText = true;
  bool BlockRemoteImages = true;
  bool AllowImages = false;   // the user allowed remote content for this message
  bool ShowOriginal = false;  // the HTML exactly as sent, on a white page
};
TViewOptions ViewOptionsFromSettings();

// ---- which body ----

// A text body that is really HTML becomes the HTML body when there is none.
void AdoptHtmlText(TMsgFull& M);
// The message is shown as plain text: no HTML, or PreferHtml off and a different non-blank text part.
bool ShowsAsPlain(const TMsgFull& M, bool PreferHtml);

// ---- bounded work ----

// A body longer than this is cut before any rendering work (at the last tag end before the limit,
// never inside a UTF-8 sequence); Truncated tells the caller to say so.
constexpr size_t MaxWebHtmlBytes = 2u << 20;
constexpr size_t MaxLightHtmlBytes = 160u << 10;
constexpr size_t MaxPlainBytes = 1u << 20;
constexpr size_t MaxLightPlainBytes = 256u << 10;
std::string CutBody(const std::string& S, size_t Limit, bool Html, bool& Truncated);
// Start tags nested deeper than MaxDepth, and their end tags, are dropped; linear in the length.
constexpr int MaxTagDepth = 120;
std::string FlattenDeepHtml(const std::string& H, int MaxDepth = MaxTagDepth);

// ---- pages ----

// Ins right after the first match of Pattern in H; H unchanged when nothing matches.
std::string InsertAfterTag(const std::string& H, const std::string& Pattern, const std::string& Ins);
// Recolours an HTML page into the theme's background, text and link colours.
std::string DarkenHtml(const std::string& H, const TThemeColors& C);
// Sources that are neither inline parts nor web addresses emptied (the light renderer reads
// pictures from local paths by itself).
std::string KeepOnlyPartAndWebSources(const std::string& H);
// The page for the light renderer, also the plain-text page of the web view.
std::string BuildViewHtml(const TMsgFull& M, const TViewOptions& O);

// The content policy of every web-view page: nothing runs, nothing frames, nothing posts; images,
// styles and fonts only from the message itself unless remote content is allowed.
std::string ContentPolicy(bool AllowRemote);
// The mail's HTML without its charset metas, scripts, inline handlers and refreshes.
std::string StripActiveHtml(const std::string& H);
// Every "cid:" + ContentID (any letter case) becomes "cid:" + CidToken(i), so the page's requests name
// the attachment by index.
std::string CidToken(size_t Index);
std::string RewriteCids(const std::string& H, const TAttachmentArray& Atts);
// Remote image sources become "about:blank" and remote CSS url()s "none" (a second layer behind
// the request filter).
std::string BlankRemoteImages(const std::string& H);
// Remote resources the page refers to: image sources and srcsets, background attributes, CSS url()
// and @import, and link elements. Counted for the banner when they are blocked.
int CountRemoteRefs(const std::string& H);
// Head block HB placed as the first head content (after <head>, else a head after <html>, else a
// whole document around H); the content policy always goes first, right after a leading BOM-free
// doctype, so no content of the mail comes before it.
std::string InsertHeadBlock(const std::string& H, const std::string& HB, const std::string& Policy);
// The complete web-view page of the message. Dark: themed colours; Plain: from BuildViewHtml.
std::string BuildWebPage(const TMsgFull& M, const TViewOptions& O, bool Plain, bool Dark);

// ---- links ----

// U is the page itself (fragment and query ignored).
bool IsOwnPage(const std::string& U, const std::string& OwnFile);
// A relative link the page resolved against its own location, turned back into a web address.
std::string SalvageFileLink(const std::string& U);
// The address a click on Href opens, or "" when the link is dead: http, https and mailto only; a
// bare dotted host name gets "http://", a bare e-mail address "mailto:".
std::string ClickTarget(const std::string& Href);

// ---- attachments ----

// One clean path component: no "/", "\", ":", control or direction-override characters, no run of
// dots, no leading dot or blank, at most 200 bytes with the extension kept; never empty.
std::string CleanFileName(const std::string& Name);
// Dir + Name, or Name with " (2)", " (3)", … before its extension when that file exists.
std::string UniqueFileIn(const std::string& Dir, const std::string& Name);
// A file the desktop would run rather than show: scripts, launchers, programs; by extension, by
// MIME type and by content.
bool IsLaunchable(const std::string& FileName, const std::string& MimeType, const std::string& Data);

// Places attachment buttons of the given widths in rows: a row wraps when the next button would pass
// StripWidth − 12, except the first of a row. Left and Top get the positions, Height the strip height.
struct TStripPos {
  int Left = 0, Top = 0;
};
std::vector<TStripPos> LayoutStrip(const std::vector<int>& Widths, int StripWidth, int& Height);
constexpr int MaxAttachButtonWidth = 340;
// The attachment is an inline image the HTML body shows itself.
bool IsInlineShown(const TAttachment& A, const std::string& BodyHtml);

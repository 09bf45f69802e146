// uMime_Types.cpp — MIME types and glyphs of attachments by their file name.
#include "uMime.h"
#include "uMime_Strings.h"

namespace {

// Maps a file name's extension to a MIME type or a glyph. Both public functions hand their own
// constant table and a default to one shared search. The tables are never written, so a new type
// needs only a new row or slot.
struct TExtEntry {
  // Slots left out of a row are null, and Lookup skips them.
  const char* Exts[5];
  const char* Value;
};

// The comparison is exact, so table entries must have the form LowerExtension returns. A name
// without an extension gets Default.
const char* Lookup(const std::string& FileName, const TExtEntry* Table, size_t N, const char* Default) {
  std::string Ext = LowerExtension(FileName);
  for (size_t I = 0; I < N && !Ext.empty(); ++I)
    for (const char* E : Table[I].Exts)
      if (E && Ext == E) return Table[I].Value;
  return Default;
}

constexpr TExtEntry MimeTypes[] = {
    {{".pdf"}, "application/pdf"},
    {{".jpg", ".jpeg"}, "image/jpeg"},
    {{".png"}, "image/png"},
    {{".gif"}, "image/gif"},
    {{".txt"}, "text/plain"},
    {{".htm", ".html"}, "text/html"},
    {{".zip"}, "application/zip"},
    {{".docx"}, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {{".xlsx"}, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
};

// The image row fills all five slots; a further extension needs another row or a larger array.
constexpr TExtEntry Glyphs[] = {
    {{".pdf"}, "\U0001F4D5"},
    {{".jpg", ".jpeg", ".png", ".gif", ".bmp"}, "\U0001F5BC"},
    {{".zip", ".rar", ".7z"}, "\U0001F5DC"},
    {{".doc", ".docx", ".odt"}, "\U0001F4D8"},
    {{".xls", ".xlsx", ".ods", ".csv"}, "\U0001F4D7"},
    {{".mp3", ".wav"}, "\U0001F3B5"},
    {{".mp4", ".avi", ".mov"}, "\U0001F3AC"},
};

}  // namespace

std::string GuessMime(const std::string& FileName) {
  return Lookup(FileName, MimeTypes, std::size(MimeTypes), "application/octet-stream");
}

std::string FileGlyph(const std::string& FileName) {
  return Lookup(FileName, Glyphs, std::size(Glyphs), "\U0001F4C4");
}

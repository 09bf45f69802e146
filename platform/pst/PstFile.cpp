// platform/pst/PstFile.cpp — an Outlook data file read with libpst (TPstReader), inside a child
// process (PstIsolated.cpp).
//
// The file is untrusted input: the header's offsets are checked against the file's size before
// libpst follows them, every item libpst cannot parse is reported as unreadable rather than
// followed, the folder tree is walked to a bounded depth, and attached messages are opened to a
// bounded depth. libpst allocates what it returns; each item is freed right after it is copied.
// libpst still crashes on some damaged files, which is why it only ever runs in a child.
#include <libpst/libpst.h>
extern "C" {
#include <libpst/lzfu.h>  // declared without C linkage
}
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/mime/Mime.h"
#include "platform/pst/OutlookSource.h"
#include "platform/pst/PstProps.h"
#include "platform/pst/PstReader.h"
#include "uMime.h"
#include "uTypes.h"

namespace {

constexpr int MaxFolderDepth = 64;
constexpr int MaxEmbedDepth = 4;
constexpr size_t MaxRtfBytes = 64u << 20;
constexpr uint16_t PrFlagStatus = 0x1090;  // 2: flagged for follow-up, 1: completed

struct TItemFree {
  void operator()(pst_item* I) const { pst_freeItem(I); }
};
using TItemPtr = std::unique_ptr<pst_item, TItemFree>;

std::string Text(pst_item* Item, pst_string& S) {
  if (!S.str) return {};
  pst_convert_utf8_null(Item, &S);
  std::string R = S.str ? S.str : "";
  return IsValidUtf8(R) ? R : MimeToUtf8(R, "windows-1252");
}

double FileTimeToDays(const FILETIME* F) {
  if (!F) return 0;
  const uint64_t Ticks = (uint64_t(F->dwHighDateTime) << 32) | F->dwLowDateTime;
  if (Ticks == 0) return 0;
  const int64_t Unix = int64_t(Ticks / 10000000ULL) - 11644473600LL;
  return UnixToDateTime(Unix);
}

// FNV-1a over the file's absolute path: the file's part of every item's EntryID, so items of two
// data files never share one while the same file read twice gives the same ids.
std::string PathKey(const std::string& Path) {
  std::error_code Ec;
  std::filesystem::path P = std::filesystem::weakly_canonical(std::filesystem::absolute(Path, Ec), Ec);
  const std::string S = P.empty() ? Path : P.string();
  uint64_t H = 1469598103934665603ULL;
  for (unsigned char C : S) H = (H ^ C) * 1099511628211ULL;
  char Buf[17];
  std::snprintf(Buf, sizeof Buf, "%016llX", (unsigned long long)H);
  return Buf;
}

std::string Hex(uint64_t V) {
  char Buf[17];
  std::snprintf(Buf, sizeof Buf, "%08llX", (unsigned long long)V);
  return Buf;
}

// The value of one header field (unfolded) from a block of transport headers; empty when absent.
std::string HeaderField(const std::string& Headers, const std::string& Name) {
  std::string Value;
  bool In = false;
  size_t Pos = 0;
  while (Pos < Headers.size()) {
    size_t End = Headers.find('\n', Pos);
    if (End == std::string::npos) End = Headers.size();
    std::string Line = Headers.substr(Pos, End - Pos);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Pos = End + 1;
    if (Line.empty()) break;
    if (Line[0] == ' ' || Line[0] == '\t') {
      if (In) Value += " " + Trim(Line);
      continue;
    }
    if (In) return Value;
    const size_t Colon = Line.find(':');
    if (Colon != std::string::npos && Colon == Name.size() && strncasecmp(Line.c_str(), Name.c_str(), Colon) == 0) {
      In = true;
      Value = Trim(Line.substr(Colon + 1));
    }
  }
  return In ? Value : std::string();
}

void AddRecipients(std::vector<TOutlookRecipient>& L, int32_t Type, const std::string& Header,
                   const std::string& Display) {
  std::vector<std::string> Items;
  if (!Header.empty()) {
    SplitAddresses(MimeDecodeWords(Header), Items);
    for (const auto& I : Items) {
      const std::string Addr = AddrOnly(I);
      L.push_back({Type, NameOnly(I), Addr, Addr});
    }
    return;
  }
  // Without transport headers only the display list is stored: names, addresses where a name is one.
  size_t Pos = 0;
  while (Pos <= Display.size()) {
    size_t End = Display.find(';', Pos);
    if (End == std::string::npos) End = Display.size();
    const std::string Name = Trim(Display.substr(Pos, End - Pos));
    Pos = End + 1;
    if (Name.empty()) continue;
    L.push_back({Type, Name, Name.find('@') != std::string::npos ? Name : std::string(), {}});
  }
}

}  // namespace

class TPstReader::TImpl : public IOutlookStore {
public:
  ~TImpl() override {
    if (FOpen) pst_close(&FPf);
  }

  bool Open(const std::string& Path, std::string& Error) {
    FPath = Path;
    struct stat St {};
    if (stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
      Error = "cannot read " + Path;
      return false;
    }
    std::memset(&FPf, 0, sizeof FPf);
    if (pst_open(&FPf, Path.c_str(), "utf-8") < 0) {
      Error = Path + " is no Outlook data file";
      return false;
    }
    FOpen = true;
    const uint64_t Size = uint64_t(St.st_size);
    if (FPf.index1 >= Size || FPf.index2 >= Size) {
      Error = Path + " is damaged or incomplete: its indexes lie past its end";
      return false;
    }
    if (pst_load_index(&FPf) < 0 || !FPf.d_head) {
      Error = Path + " is damaged: its index cannot be read";
      return false;
    }
    pst_load_extended_attributes(&FPf);
    FKey = PathKey(Path);
    TItemPtr Store(pst_parse_item(&FPf, FPf.d_head, nullptr));
    if (!Store || !Store->message_store) {
      Error = Path + " is damaged: its message store cannot be read";
      return false;
    }
    FName = Text(Store.get(), Store->file_as);
    if (FName.empty()) FName = std::filesystem::path(Path).stem().string();
    FTop = pst_getTopOfFolders(&FPf, Store.get());
    if (!FTop) {
      Error = Path + " is damaged: it has no folder tree";
      return false;
    }
    return true;
  }

  std::string DisplayName() const override { return FName; }
  std::string FilePath() const override { return FPath; }

  bool RootFolder(TOutlookFolder& Root, std::string& Error) override {
    FFolders.clear();
    TItemPtr Item(pst_parse_item(&FPf, FTop, nullptr));
    Root = {};
    Root.EntryID = std::to_string(FTop->d_id);
    Root.Name = FName;
    Root.DefaultItemType = oitMail;
    Root.ItemCount = Item && Item->folder ? Item->folder->item_count : 0;
    FFolders[Root.EntryID] = FTop;
    if (!Walk(FTop, Root, 0)) {
      Error = FPath + " is damaged: its folder tree is too deep";
      return false;
    }
    return true;
  }

  bool ReadItems(const std::string& FolderEntryID, const TItemSink& Take, std::string& Error) override {
    const auto It = FFolders.find(FolderEntryID);
    if (It == FFolders.end()) {
      Error = "no folder " + FolderEntryID + " in " + FPath;
      return false;
    }
    for (pst_desc_tree* D = It->second->child; D; D = D->next) {
      if (IsFolderId(D->d_id)) continue;  // a subfolder: read by itself
      TItemPtr Item(pst_parse_item(&FPf, D, nullptr));
      TOutlookItem Out;
      if (Item && Item->email) {
        Copy(Item.get(), FKey + Hex(D->d_id), Out, 0);
        Out.FlagStatus = IntProperty(D, PrFlagStatus).value_or(0);
      }
      else if (Item) Out.MessageClass = Item->ascii_type ? Item->ascii_type : "";
      if (!Take(Out, Item != nullptr)) return true;
    }
    return true;
  }

private:
  bool Walk(pst_desc_tree* Parent, TOutlookFolder& Into, int Depth) {
    if (Depth > MaxFolderDepth) return false;
    for (pst_desc_tree* D = Parent->child; D; D = D->next) {
      if (!IsFolderId(D->d_id)) continue;  // a message: not read at scan time
      TItemPtr Item(pst_parse_item(&FPf, D, nullptr));
      if (!Item || !Item->folder) continue;
      TOutlookFolder F;
      F.EntryID = std::to_string(D->d_id);
      F.Name = Text(Item.get(), Item->file_as);
      F.DefaultItemType = ItemTypeOf(Item.get());
      F.ItemCount = Item->folder->item_count;
      FFolders[F.EntryID] = D;
      if (!Walk(D, F, Depth + 1)) return false;
      Into.Folders.push_back(std::move(F));
    }
    return true;
  }

  // One 32-bit property of a node that libpst does not read; nothing when it cannot be found.
  std::optional<int32_t> IntProperty(pst_desc_tree* D, uint16_t PropId) {
    if (!D->desc || (D->desc->i_id & 0x02)) return std::nullopt;  // no data, or a tree of blocks
    char* Buf = nullptr;
    const size_t Len = pst_ff_getIDblock_dec(&FPf, D->desc->i_id, &Buf);
    if (!Buf) return std::nullopt;
    const std::string Block(Buf, Len);
    std::free(Buf);
    int32_t V = 0;
    if (!FindIntProperty(Block, PropId, V)) return std::nullopt;
    return V;
  }

  // The low five bits of a node id give its kind; 2 is a folder.
  static bool IsFolderId(uint64_t Id) { return (Id & 0x1F) == 0x02; }

  static int32_t ItemTypeOf(pst_item* Folder) {
    switch (Folder->type) {
      case PST_TYPE_APPOINTMENT: case PST_TYPE_SCHEDULE: return oitAppointment;
      case PST_TYPE_CONTACT: return oitContact;
      case PST_TYPE_TASK: return oitTask;
      case PST_TYPE_JOURNAL: return oitJournal;
      case PST_TYPE_STICKYNOTE: return oitNote;
      default: return oitMail;
    }
  }

  void Copy(pst_item* I, const std::string& EntryID, TOutlookItem& O, int Depth) {
    pst_item_email* E = I->email;
    O.EntryID = EntryID;
    O.MessageClass = I->ascii_type ? I->ascii_type : (I->type == PST_TYPE_NOTE ? "IPM.Note" : "");
    O.Subject = Text(I, I->subject);
    const std::string Headers = Text(I, E->header);
    O.SenderName = Text(I, E->outlook_sender_name);
    if (O.SenderName.empty()) O.SenderName = Text(I, E->outlook_sender_name2);
    O.SenderEmailAddress = Text(I, E->sender_address);
    O.SenderEmailType = Text(I, E->sender_access);
    if (O.SenderEmailAddress.empty()) {
      O.SenderEmailAddress = Text(I, E->sender2_address);
      O.SenderEmailType = Text(I, E->sender2_access);
    }
    if (const std::string From = HeaderField(Headers, "From"); !From.empty()) {
      O.SenderSmtpAddress = AddrOnly(MimeDecodeWords(From));
      if (O.SenderName.empty()) O.SenderName = NameOnly(MimeDecodeWords(From));
    }
    AddRecipients(O.Recipients, 1, HeaderField(Headers, "To"), Text(I, E->sentto_address));
    AddRecipients(O.Recipients, 2, HeaderField(Headers, "Cc"), Text(I, E->cc_address));
    AddRecipients(O.Recipients, 3, {}, Text(I, E->bcc_address));
    O.ReceivedTime = FileTimeToDays(E->arrival_date);
    O.SentOn = FileTimeToDays(E->sent_date);
    O.UnRead = (I->flags & PST_FLAG_READ) ? 0 : 1;
    O.Size = I->message_size > 0 ? I->message_size : 0;
    O.Importance = E->importance;
    O.Body = Text(I, I->body);
    O.HTMLBody = Text(I, E->htmlbody);
    if (O.HTMLBody.empty() && E->rtf_compressed.data && E->rtf_compressed.size > 16 &&
        E->rtf_compressed.size < MaxRtfBytes) {
      size_t Len = 0;
      char* Rtf = pst_lzfu_decompress(E->rtf_compressed.data, uint32_t(E->rtf_compressed.size), &Len);
      if (Rtf) {
        if (Len < MaxRtfBytes) HtmlFromRtf(std::string(Rtf, Len), O.HTMLBody);
        std::free(Rtf);
      }
    }
    O.InternetMessageID = Text(I, E->messageid);
    if (O.InternetMessageID.empty()) O.InternetMessageID = HeaderField(Headers, "Message-ID");
    for (pst_item_attach* A = I->attach; A; A = A->next) CopyAttachment(I, A, EntryID, O, Depth);
  }

  void CopyAttachment(pst_item* I, pst_item_attach* A, const std::string& EntryID, TOutlookItem& O, int Depth) {
    TOutlookAttachment Att;
    Att.FileName = Text(I, A->filename2);
    if (Att.FileName.empty()) Att.FileName = Text(I, A->filename1);
    Att.ContentID = Text(I, A->content_id);
    Att.MimeType = Text(I, A->mimetype);
    if (A->method == PST_ATTACH_EMBEDDED) {
      if (Depth >= MaxEmbedDepth) return;
      pst_index_ll* Ptr = pst_getID(&FPf, A->i_id);
      if (!Ptr) return;
      pst_desc_tree D {};
      D.desc = Ptr;
      TItemPtr Inner(pst_parse_item(&FPf, &D, A->id2_head));
      if (!Inner || !Inner->email) return;
      auto M = std::make_shared<TOutlookItem>();
      Copy(Inner.get(), EntryID + "-" + std::to_string(O.Attachments.size() + 1), *M, Depth + 1);
      Att.Embedded = std::move(M);
      O.Attachments.push_back(std::move(Att));
      return;
    }
    if (A->data.data) {
      Att.Data.assign(A->data.data, A->data.size);
    } else {
      pst_binary B = pst_attach_to_mem(&FPf, A);
      if (!B.data) return;  // an attachment by reference or one that cannot be read: left out
      Att.Data.assign(B.data, B.size);
      std::free(B.data);
    }
    O.Attachments.push_back(std::move(Att));
  }

  pst_file FPf {};
  bool FOpen = false;
  std::string FPath, FName, FKey;
  pst_desc_tree* FTop = nullptr;
  std::map<std::string, pst_desc_tree*> FFolders;
};

TPstReader::TPstReader() : FImpl(std::make_unique<TImpl>()) {}
TPstReader::~TPstReader() = default;
bool TPstReader::Open(const std::string& Path, std::string& Error) { return FImpl->Open(Path, Error); }
IOutlookStore& TPstReader::Store() { return *FImpl; }

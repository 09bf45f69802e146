// platform/pst/OutlookSource.h — Outlook's object model as the import reads it: a store with a tree
// of folders, and the mail items of one folder with their recipients and attachments. An Outlook
// data file (.pst, .ost) read with libpst is one such store; tests build others in memory.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Outlook's DefaultItemType of a folder: 0 holds mail; calendars, contacts, tasks and notes differ.
enum TOutlookItemType : int32_t { oitMail = 0, oitAppointment = 1, oitContact = 2, oitTask = 3, oitJournal = 4,
                                  oitNote = 5 };

struct TOutlookFolder {
  std::string EntryID;  // unique within its store
  std::string Name;
  int32_t DefaultItemType = oitMail;
  int32_t ItemCount = 0;
  std::vector<TOutlookFolder> Folders;
};

struct TOutlookRecipient {
  int32_t Type = 1;  // 1 To, 2 Cc, 3 Bcc
  std::string Name;
  std::string Address;      // may be an Exchange address without "@", or empty
  std::string SmtpAddress;  // the Exchange user's primary SMTP address, when known
};

struct TOutlookItem;

struct TOutlookAttachment {
  std::string FileName;
  std::string ContentID;
  std::string MimeType;  // as stored; may be empty
  std::string Data;
  std::shared_ptr<TOutlookItem> Embedded;  // an attached message, in place of Data
};

struct TOutlookItem {
  std::string MessageClass;  // "IPM.Note", "IPM.Appointment", ...
  std::string EntryID;       // unique over every store: it names its store too
  std::string Subject;
  std::string SenderName;
  std::string SenderEmailAddress;
  std::string SenderEmailType;     // "SMTP", "EX"
  std::string SenderSmtpAddress;   // the Exchange user's primary SMTP address, when known
  std::vector<TOutlookRecipient> Recipients;
  double ReceivedTime = 0;  // local days since 1899-12-30; 0 when unknown
  double SentOn = 0;
  int32_t UnRead = -1;      // 1 unread, 0 read, -1 unknown
  int32_t FlagStatus = 0;   // 2: flagged for follow-up
  int64_t Size = 0;
  int32_t Importance = 1;   // 0 low, 1 normal, 2 high
  std::string Body;
  std::string HTMLBody;
  std::string InternetMessageID;
  std::vector<TOutlookAttachment> Attachments;
};

class IOutlookStore {
public:
  virtual ~IOutlookStore() = default;
  virtual std::string DisplayName() const = 0;
  virtual std::string FilePath() const = 0;
  // The root of the store's mail folders with every folder below it; false (Error set) when the
  // store's folder tree cannot be read.
  virtual bool RootFolder(TOutlookFolder& Root, std::string& Error) = 0;
  // Calls Take with each item of the folder in order, until it returns false. An item that cannot
  // be read comes with Readable false. False (Error set) when the folder itself cannot be read or
  // the store turned out damaged on the way; the items handed over before stay valid.
  using TItemSink = std::function<bool(const TOutlookItem& Item, bool Readable)>;
  virtual bool ReadItems(const std::string& FolderEntryID, const TItemSink& Take, std::string& Error) = 0;
};

// Opens an Outlook data file. Null (Error set) when it is no readable .pst or .ost file.
std::unique_ptr<IOutlookStore> OpenOutlookDataFile(const std::string& Path, std::string& Error);

// The HTML an RTF body carries when it was made from HTML ("\fromhtml1"); false for other RTF.
bool HtmlFromRtf(const std::string& Rtf, std::string& Html);

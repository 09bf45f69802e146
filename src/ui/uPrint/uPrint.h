// uPrint.h — printing a message: the print page (a header block with subject, sender, recipients,
// date and attachment names, then the body), the system's print dialog, and print to PDF; through
// the web engine, or without it as a text document through QPrinter.
#pragma once
#include <string>

#include "uTypes.h"

class QPrinter;
class TMailView;

struct TPrintOptions {
  bool AllowImages = false;  // the user allowed remote images for this message
  bool UseWebEngine = true;  // false: the light renderer's text document
};

// The print page. Inline images are referred to as "cid:" + CidToken(i); remote images stay
// blocked unless BlockRemoteImages is off or AllowImages is on. Screen shows the print bar.
std::string BuildPrintPage(const TMsgFull& M, const TPrintOptions& O);
// The names of the attachments the page does not show itself, joined with ", ".
std::string PrintAttachmentNames(const TMsgFull& M, bool ShownAsHtml);

// The message to a PDF file without a dialog; runs the event loop until it is written. False with
// the reason in Error.
bool PrintMessageToPdf(const TMsgFull& M, const TPrintOptions& O, const std::string& File, std::string& Error);
// The message to Printer (a PDF file when its output format says so); runs the event loop until done.
bool PrintMessageTo(const TMsgFull& M, const TPrintOptions& O, QPrinter& Printer, std::string& Error);

// The system's print dialog for the message View shows, then the print; nothing without a message.
// A failure is shown in a warning titled "Afdrukken".
void PrintMessage(TMailView* View);

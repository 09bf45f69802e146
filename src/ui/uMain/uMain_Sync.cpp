// uMain_Sync.cpp — fetching mail: the toolbar's button and menu, folder refreshes and the tray.
// Fetching is still to come: its commands say so.
#include "uMain.h"

void TMainForm::ActSync() { NotAvailable("Ophalen"); }
void TMainForm::SyncMenuClick(QObject* Sender) { NotAvailableItem(Sender); }
void TMainForm::StartFolderSync(int32_t, bool) {}  // opening a folder refreshes it once fetching exists
void TMainForm::TrayClick() { BringMainForward(); }

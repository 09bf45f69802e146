// cli/CliStore.cpp — publishing one command's store and settings to the engine.
#include "cli/CliStore.h"

TCliStore::TCliStore(const std::string& File) : FDB(File) {
  FSettings.Load(FDB);
  MailDB = &FDB;
  Settings = &FSettings;
}

TCliStore::~TCliStore() {
  Settings = nullptr;
  MailDB = nullptr;
}

// cli/CliStore.h — the store and settings of one command, as the engine's MailDB and Settings.
#pragma once
#include <string>

#include "uDB.h"
#include "uSettings.h"

// Opens the store, loads its settings and publishes both as the process-wide MailDB and Settings
// for as long as it lives; the globals are cleared before the objects they point to end.
class TCliStore {
public:
  explicit TCliStore(const std::string& File);
  ~TCliStore();
  TCliStore(const TCliStore&) = delete;
  TCliStore& operator=(const TCliStore&) = delete;
  TMailDB& DB() { return FDB; }
  TAppSettings& Loaded() { return FSettings; }

private:
  TMailDB FDB;
  TAppSettings FSettings;
};

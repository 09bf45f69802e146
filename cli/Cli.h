// cli/Cli.h — subcommands of tovanmail-cli. Each topic's source registers its own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using TCliArgs = std::vector<std::string>;

struct TCliCommand {
  std::string Name;   // "db-info", "account"
  std::string Usage;  // the lines shown by --help, without the program name
  std::function<int(const TCliArgs&)> Run;  // exit code; 2 for wrong usage
};

// Registers a command at program start: static TCliRegistration R({...});
struct TCliRegistration {
  explicit TCliRegistration(TCliCommand C);
};

int CliUsage();  // prints every command's usage to standard error, returns 2: for wrong usage

// Splits "--flag value" and "--switch" options from positional arguments. Flags lists the options
// that take a value; any other "--x" is a switch. False (with Error) on an unknown or incomplete option.
struct TCliOptions {
  std::vector<std::string> Positional;
  std::vector<std::pair<std::string, std::string>> Values;  // in order; a flag may repeat
  std::vector<std::string> Switches;
  std::string Get(const std::string& Name, const std::string& Default = "") const;  // the last value
  std::vector<std::string> All(const std::string& Name) const;
  bool Has(const std::string& Name) const;  // a switch or a value was given
};
// A local date-time (days since 1899-12-30) for scripts: ISO 8601 to the second with the local
// zone's offset in force at that moment, "2024-03-05T09:07:01+01:00".
std::string IsoDateTime(double LocalDays);

// A decimal number within [Min, Max], the whole of S; false for anything else.
bool ParseCliInt(const std::string& S, int64_t Min, int64_t Max, int32_t& Out);

bool ParseCliOptions(const TCliArgs& Args, const std::vector<std::string>& ValueFlags,
                     const std::vector<std::string>& SwitchFlags, TCliOptions& Out, std::string& Error);

class TMailDB;
// Outlook data files (.pst, .ost) for "import" (cli/CliImportOutlook.cpp).
bool IsOutlookDataFile(const std::string& Path);
int ImportOutlookFiles(TMailDB& DB, int32_t AccountID, const std::vector<std::string>& Files, bool AllFolders);

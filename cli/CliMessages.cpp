// cli/CliMessages.cpp — search: the message list of the store, as the main window asks for it.
#include <chrono>
#include <cstdio>

#include "cli/Cli.h"
#include "uDB.h"

namespace {

bool ParseInt(const std::string& S, int32_t& Out) {
  try {
    size_t End = 0;
    const long V = std::stol(S, &End);
    if (End != S.size() || V < INT32_MIN || V > INT32_MAX) return false;
    Out = (int32_t)V;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <typename T>
bool ParseChoice(const std::string& S, const std::vector<std::pair<const char*, T>>& Choices, T& Out) {
  for (const auto& [Name, Value] : Choices)
    if (S == Name) {
      Out = Value;
      return true;
    }
  return false;
}

// The search text from the word arguments; an argument holding a blank is searched as one phrase.
std::string SearchText(const std::vector<std::string>& Words) {
  std::string S;
  for (const auto& W : Words) {
    if (!S.empty()) S += ' ';
    S += W.find(' ') != std::string::npos && W.find('"') == std::string::npos ? "\"" + W + "\"" : W;
  }
  return S;
}

int Search(const TCliArgs& Args) {
  TCliOptions O;
  std::string Error;
  if (!ParseCliOptions(Args, {"--folder-id", "--account", "--scope", "--filter"}, {"--deep"}, O, Error)) {
    std::fprintf(stderr, "tovanmail-cli search: %s\n", Error.c_str());
    return CliUsage();
  }
  int32_t FolderID = 0, AccountID = 0;
  TSearchScope Scope = ssFolder;
  TListFilter Filter = lfAll;
  if (O.Positional.empty() || !ParseInt(O.Get("--folder-id", "0"), FolderID) ||
      !ParseInt(O.Get("--account", "0"), AccountID) ||
      !ParseChoice<TSearchScope>(O.Get("--scope", "folder"),
                                 {{"folder", ssFolder}, {"account", ssAccount}, {"all", ssAll}}, Scope) ||
      !ParseChoice<TListFilter>(O.Get("--filter", "all"),
                                {{"all", lfAll}, {"unread", lfUnread}, {"flagged", lfFlagged}, {"attach", lfAttach}},
                                Filter))
    return CliUsage();

  TMailDB DB(O.Positional[0]);
  const std::vector<std::string> Words(O.Positional.begin() + 1, O.Positional.end());
  const auto Start = std::chrono::steady_clock::now();
  const TMsgSummaryArray L = DB.GetMessageList(FolderID, SearchText(Words), Filter, Scope, AccountID, O.Has("--deep"));
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  for (const auto& S : L) {
    std::string Subject = S.Subject;
    for (char& C : Subject)
      if (C == '\t' || C == '\r' || C == '\n') C = ' ';  // one row, one line
    std::printf("%d\t%s\n", S.ID, Subject.c_str());
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%zu rows in %.3f ms\n", L.size(), Ms);
  return 0;
}

TCliRegistration RegisterSearch(
    {"search",
     "search DB [--folder-id ID] [--account ID] [--scope folder|account|all] [--filter all|unread|flagged|attach] "
     "[--deep] WORDS...",
     Search});

}  // namespace

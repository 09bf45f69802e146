// TestSupport.h — temporary folders, the corpus location and running the built programs.
#pragma once
#include <string>
#include <vector>

// A fresh folder under the test run's temporary root, removed with its contents at the end.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
  std::string FPath;
};

// Points HOME and the XDG folders into Root, so a test never touches the user's own files.
void UseIsolatedHome(const std::string& Root);

std::string CorpusDir();   // ../shared/corpus
std::string BinaryDir();   // the build folder
std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Data);

struct TRunResult {
  int ExitCode = -1;  // -1 when it did not end by itself
  std::string Out, Err;
};
// Runs Exe with Args (no shell), Env entries "NAME=VALUE" added; kills it after TimeoutMs.
TRunResult RunProgram(const std::string& Exe, const std::vector<std::string>& Args,
                      const std::vector<std::string>& Env = {}, int TimeoutMs = 30000,
                      const std::string& Stdin = "");

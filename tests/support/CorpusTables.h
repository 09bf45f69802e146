// CorpusTables.h — reading the corpus's TSV tables and JSON files in the mail-format tests.
#pragma once
#include <QByteArray>
#include <QJsonDocument>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

// One TSV field with the corpus escapes undone: \\ \t \n \r and \xHH for a raw byte.
inline std::string UnescapeTsv(const std::string& F) {
  std::string Out;
  for (size_t I = 0; I < F.size(); ++I) {
    if (F[I] != '\\' || I + 1 >= F.size()) {
      Out += F[I];
      continue;
    }
    char N = F[++I];
    if (N == 't') Out += '\t';
    else if (N == 'n') Out += '\n';
    else if (N == 'r') Out += '\r';
    else if (N == '\\') Out += '\\';
    else if (N == 'x' && I + 2 < F.size()) {
      Out += char(std::stoi(F.substr(I + 1, 2), nullptr, 16));
      I += 2;
    } else {
      Out += '\\';
      Out += N;
    }
  }
  return Out;
}

// The rows of a TSV file as column name -> unescaped field.
inline std::vector<std::map<std::string, std::string>> ReadTsv(const std::string& Path) {
  std::vector<std::map<std::string, std::string>> Rows;
  std::string Text = ReadFile(Path);
  std::vector<std::string> Header;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::vector<std::string> Fields;
    size_t F = Start;
    while (true) {
      size_t Tab = Text.find('\t', F);
      if (Tab == std::string::npos || Tab > End) {
        Fields.push_back(Text.substr(F, End - F));
        break;
      }
      Fields.push_back(Text.substr(F, Tab - F));
      F = Tab + 1;
    }
    if (Header.empty()) {
      Header = Fields;
    } else {
      std::map<std::string, std::string> Row;
      for (size_t I = 0; I < Header.size(); ++I) Row[Header[I]] = I < Fields.size() ? UnescapeTsv(Fields[I]) : "";
      Rows.push_back(Row);
    }
    Start = End + 1;
  }
  return Rows;
}

inline QJsonDocument ReadJson(const std::string& Path) {
  std::string Text = ReadFile(Path);
  return QJsonDocument::fromJson(QByteArray(Text.data(), qsizetype(Text.size())));
}

// Runs of white space as one space, trimmed: folding and line ends decide the blanks, not the
// code under test.
inline std::string CollapseBlanks(const std::string& S) {
  std::string Out;
  for (char C : S) {
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
      if (!Out.empty() && Out.back() != ' ') Out += ' ';
    } else {
      Out += C;
    }
  }
  if (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

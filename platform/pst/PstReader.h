// platform/pst/PstReader.h — libpst in this process. Only the child of PstIsolated.cpp uses it: libpst
// can crash on a damaged file.
#pragma once
#include <memory>
#include <string>

#include "platform/pst/OutlookSource.h"

class TPstReader {
public:
  TPstReader();
  ~TPstReader();
  bool Open(const std::string& Path, std::string& Error);
  IOutlookStore& Store();  // valid after a successful Open

  class TImpl;

private:
  std::unique_ptr<TImpl> FImpl;
};

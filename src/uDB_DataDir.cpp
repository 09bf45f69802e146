// uDB_DataDir.cpp — where the database file lives.
#include "uDB.h"
#include "platform/sys/Folders.h"

std::string DefaultDBFile() { return ConfigDir() + "tovanmail.db"; }

bool DataRestartRequested = false;

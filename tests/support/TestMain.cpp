// TestMain.cpp — every test program runs with a private HOME and XDG folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "TestSupport.h"


int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  static TTempDir Home;
  UseIsolatedHome(Home.Path());
  return RUN_ALL_TESTS();
}

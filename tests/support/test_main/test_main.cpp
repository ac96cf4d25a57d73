// The main of every test program: the tests run the program as its users do. A GIT_* variable
// inherited from the shell that started them (some machines export GIT_SSL_CAINFO) would move
// every read off libgit2 and onto git, a road users without it never take, so each is dropped
// before any test starts. A test that wants git's road asks for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/environment.h"

int main(int argc, char** argv) {
  vellumark::testing::drop_inherited_git_variables();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}

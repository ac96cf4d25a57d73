#pragma once

// A pipe for the tests that write a stream on one end and read it on the other.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/unique_fd.h"

namespace vellumark::testing {

struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
  }
  platform::UniqueFd read_end;
  platform::UniqueFd write_end;
};

}  // namespace vellumark::testing

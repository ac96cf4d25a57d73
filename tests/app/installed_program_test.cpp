#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using testing::run_program;

// What the dynamic loader must map before the installed program's main runs.
std::string needed_libraries(const std::string& program) {
  testing::ProgramResult dynamic = run_program({"/usr/bin/readelf", "--dynamic", program}, {});
  EXPECT_EQ(dynamic.exit_status, 0) << dynamic.err;
  std::string needed;
  for (std::size_t at = dynamic.out.find("(NEEDED)"); at != std::string::npos;
       at = dynamic.out.find("(NEEDED)", at + 1)) {
    needed += dynamic.out.substr(at, dynamic.out.find('\n', at) - at) + "\n";
  }
  return needed;
}

// git starts the program as its editors and SSH command, so those starts must not wait for the
// window's libraries, which load with hundreds of others, nor for libgit2's, which bring
// Kerberos, TLS and SSH with them (each of git's editor starts paid about 3 ms for those).
TEST(InstalledStarter, HelpersStartWithoutTheWindowLibraries) {
  std::string needed = needed_libraries(testing::built_program("src/app/vellumark"));
  EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
  for (const char* library : {"libgit2", "libgtk", "libwebkit", "libjavascriptcore"}) {
    EXPECT_EQ(needed.find(library), std::string::npos) << library << " in\n" << needed;
  }
}

// Any other first argument starts the window program the installed one carries: without a
// display it says so, as the window program does.
TEST(InstalledStarter, RunsTheWindowProgramItCarries) {
  testing::TempDir home;
  testing::ProgramOptions options;
  options.environment["DISPLAY"] = std::nullopt;
  options.environment["WAYLAND_DISPLAY"] = std::nullopt;
  options.environment["HOME"] = home.path().string();
  options.environment["XDG_DATA_HOME"] = (home.path() / "data").string();
  options.environment["XDG_CACHE_HOME"] = (home.path() / "cache").string();
  options.environment["XDG_CONFIG_HOME"] = (home.path() / "config").string();
  testing::ProgramResult window =
      run_program({testing::built_program("src/app/vellumark"), "--not-a-helper"}, options);
  EXPECT_EQ(window.exit_status, 101);
  EXPECT_NE(window.err.find("no graphical display is available"), std::string::npos) << window.err;
  EXPECT_EQ(window.err.find("could not start"), std::string::npos) << window.err;
}

}  // namespace
}  // namespace vellumark

// Start-up of the program before any window exists.
#include <pthread.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "app/run.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

TEST(Startup, TheContextIsBuiltOnAThreadOfItsOwn) {
  // The lambda writes this flag on the new thread and the test reads it without a lock, which
  // works because the call below returns the finished context, so the write has already happened.
  bool other_thread = false;
  pthread_t caller = pthread_self();
  auto built = build_context_on_thread(kContextThreadStackBytes, [&] {
    other_thread = !pthread_equal(caller, pthread_self());
    return context::build_generated_context();
  });
  ASSERT_TRUE(built.has_value()) << built.error();
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(built->config.windows.size(), 2u);
  EXPECT_NE(built->assets, nullptr);
}

// The program's real start: the context gets 8 MiB of stack of its own even where threads get
// far less by default, and can use nearly all of it (see stack_probe_main.cpp).
TEST(Startup, TheContextThreadReallyHasItsEightMebibyteStack) {
  auto probe = testing::run_program({testing::built_program("tests/e2e/vellumark-stack-probe")});
  // The probe's main returns 0 or 1, so -1 cannot be its own answer. Checking it first tells a
  // probe that died while using its 7 MiB from one whose start-up ended with a status other than
  // 101.
  ASSERT_NE(probe.exit_status, -1) << "the context thread ran out of stack";
  EXPECT_EQ(probe.exit_status, 0) << probe.err;
  // 8 * 1024 * 1024 = 8388608, followed by the newline of the probe's printf.
  EXPECT_EQ(probe.out, "8388608\n");
}

TEST(Startup, ContextFailuresEndStartUpWithTheirLines) {
  auto thrown = build_context_on_thread(
      kContextThreadStackBytes,
      []() -> context::GeneratedContext { throw std::runtime_error("broken"); });
  ASSERT_FALSE(thrown.has_value());
  EXPECT_EQ(thrown.error(), "the generated application context failed during its creation");

  // With a 64-bit size_t this is 2^64 - 4096 bytes, a multiple of 4096 that no address space can
  // hold, so the thread cannot be created. The expected text still says 8MiB: it does not follow
  // the size passed in. What comes after the colon is left open and printed on a mismatch.
  auto no_thread =
      build_context_on_thread(SIZE_MAX - 4095, [] { return context::build_generated_context(); });
  ASSERT_FALSE(no_thread.has_value());
  EXPECT_TRUE(no_thread.error().starts_with("unable to create thread with 8MiB stack: "))
      << no_thread.error();
}

TEST(Startup, AContextThatFailsEndsTheProcessWith101AndNoWindow) {
  std::FILE* errors = std::tmpfile();
  StartupOptions options;
  options.build_context = []() -> context::GeneratedContext { throw std::runtime_error("no"); };
  options.errors = errors;
  char program[] = "vellumark";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(run_application(1, argv, options), 101);
  // The stream stands after the text just written, and C requires a positioning call between
  // writing to a stream and reading from it. fgets keeps the newline, so the expected line ends
  // with one.
  ASSERT_EQ(std::fseek(errors, 0, SEEK_SET), 0);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, errors), nullptr);
  EXPECT_STREQ(line, "the generated application context failed during its creation\n");
  std::fclose(errors);
}

TEST(Startup, WithoutADisplayTheProgramSaysSo) {
  testing::TempDir home;
  auto result = testing::run_program({testing::built_program("src/app/vellumark")},
                                     {{{"DISPLAY", std::nullopt},
                                       {"WAYLAND_DISPLAY", std::nullopt},
                                       {"HOME", home.path().string()}}});
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_TRUE(
      result.err.starts_with("error while running Vellumark: no graphical display is "
                             "available"))
      << result.err;
}

TEST(Startup, HelperModesNeverTouchTheDisplay) {
  testing::TempDir home;
  // A display that does not exist: GTK would complain about it at once.
  for (const char* mode : {"--vellumark-git-ssh", "--vellumark-rebase-sequence-editor",
                           "--vellumark-rebase-message-editor", "--claude-permission-prompt"}) {
    auto result = testing::run_program({testing::built_program("src/app/vellumark"), mode},
                                       {{{"DISPLAY", ":4242"}, {"HOME", home.path().string()}}});
    // The modes may fail for reasons of their own, so success is not required: just a status other
    // than the 101 of a failed start-up, and no word of a display or Gtk on stderr.
    EXPECT_NE(result.exit_status, 101) << mode << ": " << result.err;
    EXPECT_EQ(result.err.find("display"), std::string::npos) << mode << ": " << result.err;
    EXPECT_EQ(result.err.find("Gtk"), std::string::npos) << mode << ": " << result.err;
  }
}

}  // namespace
}  // namespace vellumark

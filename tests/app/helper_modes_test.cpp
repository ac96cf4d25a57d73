/*
 * Runs the built executable with different arguments and tells from its exit status and error
 * output which mode it chose. Each row of a table becomes one run without a display, so a row that
 * reaches the application itself ends with status 101, while a helper mode ends with its own
 * message. The parsing of the bridge port is also tested directly, without starting a process.
 */
#include <gtest/gtest.h>

#include "app/helper_modes.h"
#include "support/run_program.h"

namespace vellumark {
namespace {

using testing::run_program;

constexpr const char* kApplicationStarts = "error while running Vellumark";
constexpr const char* kInvalidPort =
    "Vellumark permission MCP server received an invalid bridge port.\n";

// One run of the program: the arguments after its name, the exit status and a text that must occur
// somewhere in the error output.
struct ModeCase {
  const char* title;
  std::vector<std::string> args;
  int status;
  std::string stderr_contains;
};

// GoogleTest finds this by its name and prints the title in place of the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.title; }

class HelperModeTable : public ::testing::TestWithParam<ModeCase> {};

// The real executable, with no display: a helper mode must never need one.
TEST_P(HelperModeTable, ChoosesByTheFirstArgumentOnly) {
  const ModeCase& c = GetParam();
  // The program's own path comes first, so c.args begins at the argument that chooses the mode.
  std::vector<std::string> argv = {testing::built_program("src/app/vellumark")};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  testing::ProgramOptions options;
  options.environment["DISPLAY"] = std::nullopt;
  options.environment["WAYLAND_DISPLAY"] = std::nullopt;
  auto result = run_program(argv, options);
  EXPECT_EQ(result.exit_status, c.status) << result.err;
  EXPECT_NE(result.err.find(c.stderr_contains), std::string::npos) << result.err;
}

// A switch counts only when it is the first argument and matches exactly: another case, an added
// "=host", a shortened form or a stray byte all start the application. The permission rows expect
// status 0 even for a bad port, so there only the error text tells the outcomes apart.
INSTANTIATE_TEST_SUITE_P(
    ProcessEntry, HelperModeTable,
    ::testing::Values(
        ModeCase{"no_arguments", {}, 101, kApplicationStarts},
        ModeCase{"only_verbose", {"-v"}, 101, kApplicationStarts},
        ModeCase{"ssh_switch_second", {"-v", "--vellumark-git-ssh"}, 101, kApplicationStarts},
        ModeCase{"ssh_switch_upper_case", {"--VELLUMARK-GIT-SSH"}, 101, kApplicationStarts},
        ModeCase{"ssh_switch_with_value", {"--vellumark-git-ssh=host"}, 101, kApplicationStarts},
        ModeCase{"abbreviated_switch", {"--vellumark-git"}, 101, kApplicationStarts},
        ModeCase{"invalid_utf8_first", {"\xff\xfe-git-ssh"}, 101, kApplicationStarts},
        ModeCase{
            "invalid_utf8_after_switch_text", {"--vellumark-git-ssh\xff"}, 101, kApplicationStarts},
        ModeCase{"ssh_switch_first",
                 {"--vellumark-git-ssh", "git@example.com"},
                 1,
                 "Missing Git SSH context\n"},
        ModeCase{"sequence_editor_without_file",
                 {"--vellumark-rebase-sequence-editor"},
                 1,
                 "Vellumark could not prepare the interactive rebase: missing rebase todo path\n"},
        ModeCase{"message_editor_without_file",
                 {"--vellumark-rebase-message-editor"},
                 1,
                 "Vellumark could not reword the commit: missing rebase message editor path\n"},
        ModeCase{
            "permission_port_too_large", {"--claude-permission-prompt", "70000"}, 0, kInvalidPort},
        ModeCase{"permission_port_negative", {"--claude-permission-prompt", "-5"}, 0, kInvalidPort},
        ModeCase{"permission_port_missing", {"--claude-permission-prompt"}, 0, kInvalidPort},
        ModeCase{"permission_port_empty", {"--claude-permission-prompt", ""}, 0, kInvalidPort},
        ModeCase{
            "permission_port_two_plus", {"--claude-permission-prompt", "++8123"}, 0, kInvalidPort},
        // A valid port starts the server; nothing listens on port 0.
        ModeCase{"permission_port_zero",
                 {"--claude-permission-prompt", "+0"},
                 0,
                 "Vellumark permission MCP server could not connect to the application.\n"}),
    [](const auto& info) { return std::string(info.param.title); });

// An absent result means the text is no port, which keeps it apart from port 0. 65535 is the last
// value taken, and the twenty nines do not fit in 64 bits, so overflow has to be refused rather
// than wrapped.
TEST(BridgePort, AcceptsTheWholeRangeAndOnePlus) {
  EXPECT_EQ(parse_bridge_port("0"), 0u);
  EXPECT_EQ(parse_bridge_port("65535"), 65535u);
  EXPECT_EQ(parse_bridge_port("+8123"), 8123u);
  EXPECT_EQ(parse_bridge_port("65536"), std::nullopt);
  EXPECT_EQ(parse_bridge_port("80a"), std::nullopt);
  EXPECT_EQ(parse_bridge_port(" 80"), std::nullopt);
  EXPECT_EQ(parse_bridge_port("99999999999999999999"), std::nullopt);
}

}  // namespace
}  // namespace vellumark

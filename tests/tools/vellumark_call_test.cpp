/*
 * Runs the built vellumark-call program and compares its exit status and output with expected
 * texts. call() starts a new process for each command, so what carries over between calls in a
 * test is what the tool left in the temporary folders. A reply is JSON on standard output with
 * status 0, a refused command is a plain message on standard output with status 1, and a usage
 * error goes to standard error with status 2. Batch mode takes many commands in one process and
 * wraps replies and refusals in JSON lines.
 */
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Runs the developer tool against a private data folder, the way later tests drive the backend.
class VellumarkCall : public ::testing::Test {
 protected:
  // Without `json` the argument is left off the command line altogether, which is not the same as
  // sending {}. Text that starts with @ names a file to read the arguments from.
  testing::ProgramResult call(const std::string& command, std::optional<std::string> json = {}) {
    std::vector<std::string> argv = {testing::built_program("tools/vellumark-call"), "--data-dir",
                                     data_.path().string(), command};
    if (json) argv.push_back(*json);
    testing::ProgramOptions options;
    options.environment["HOME"] = home_.path().string();
    return testing::run_program(argv, options);
  }
  // Compares the whole of standard output, closing newline included, so `out` has to be the exact
  // JSON text and a stray line fails the check.
  void expect_reply(const std::string& command, const std::string& json, const std::string& out) {
    auto result = call(command, json);
    EXPECT_EQ(result.exit_status, 0) << command << " " << json << ": " << result.out << result.err;
    EXPECT_EQ(result.out, out + "\n") << command << " " << json;
  }
  void expect_rejection(const std::string& command, const std::string& json,
                        const std::string& message) {
    auto result = call(command, json);
    EXPECT_EQ(result.exit_status, 1) << command << " " << json;
    EXPECT_EQ(result.out, message + "\n") << command << " " << json;
  }
  std::filesystem::path log_file() const { return data_ / "logs" / "app-diagnostics.log"; }

  TempDir data_;
  TempDir home_;
};

TEST_F(VellumarkCall, NamesMatchExactlyAndTheMessageCarriesTheNameAsSent) {
  expect_reply("show_main_window", "{}", "null");
  // Case and surrounding spaces count, and the name comes back untrimmed: for the second entry the
  // message has two spaces after "Command".
  const std::string names[] = {"Show_main_window", " show_main_window", "show_main_window ",
                               "list_re", std::string(44, 'q')};
  for (const std::string& name : names) {
    expect_rejection(name, "{}", "Command " + name + " not found");
  }
}

TEST_F(VellumarkCall, ArgumentsAreReadBeforeAnyWork) {
  const std::string missing_path =
      "invalid args `path` for command `push_tag`: command push_tag missing required key path";
  expect_rejection("push_tag", "{}", missing_path);
  // Sending another key does not change the complaint: `path` is still the one reported.
  expect_rejection("push_tag", R"({"tag": "v1"})", missing_path);
  expect_rejection("push_tag", R"({"path": 7})",
                   "invalid args `path` for command `push_tag`: invalid type: integer `7`, "
                   "expected a string");
  // null is the same as leaving an optional key out; extra keys are ignored. Without an
  // executable the start answers from its arguments alone, whatever this machine has installed.
  const std::string no_codex = "Codex is disabled or its executable is unavailable";
  expect_rejection("start_codex_session", R"({"sessionId": "s1", "cwd": "/tmp"})", no_codex);
  expect_rejection(
      "start_codex_session",
      R"({"sessionId": "s1", "cwd": "/tmp", "resumeThreadId": null, "executablePath": null, "x": [1]})",
      no_codex);
}

TEST_F(VellumarkCall, DecodingTexts) {
  // "invalid type" answers a value of the wrong JSON kind, "invalid value" an integer that does
  // not fit: -1 is out of range for u64 and usize, and 70000 is over the 65535 that a u16 can
  // hold. Nothing is converted, so "12" and 2.0 are both refused where an integer is wanted.
  struct Case {
    const char* command;
    const char* json;
    const char* message;
  };
  // The list of allowed variants is worded differently for three names, two names and one. Variant
  // names are matched with their case, so IgnoreAll is unknown. An object can name a variant too,
  // but its value must then be unit, which is why {"ignoreAll": 1} draws a complaint about the 1.
  // A key given twice is reported as a duplicate, not for the wrong type of its second value.
  const Case cases[] = {
      {"configure_app_diagnostics", R"({})",
       "invalid args `enabled` for command `configure_app_diagnostics`: command "
       "configure_app_diagnostics missing required key enabled"},
      {"configure_app_diagnostics", R"({"enabled": "true"})",
       "invalid args `enabled` for command `configure_app_diagnostics`: invalid type: string "
       "\"true\", expected a boolean"},
      {"configure_app_diagnostics", R"({"enabled": null})",
       "invalid args `enabled` for command `configure_app_diagnostics`: invalid type: null, "
       "expected a boolean"},
      {"query_commit_history", R"({"path": "/r", "query": "", "generation": "12"})",
       "invalid args `generation` for command `query_commit_history`: invalid type: string "
       "\"12\", expected u64"},
      {"query_commit_history", R"({"path": "/r", "query": "", "generation": null})",
       "invalid args `generation` for command `query_commit_history`: invalid type: null, "
       "expected u64"},
      {"query_commit_history", R"({"path": "/r", "query": "", "generation": -1})",
       "invalid args `generation` for command `query_commit_history`: invalid value: integer "
       "`-1`, expected u64"},
      {"query_commit_history", R"({"path": "/r", "query": "", "generation": 2.0})",
       "invalid args `generation` for command `query_commit_history`: invalid type: floating "
       "point `2.0`, expected u64"},
      {"query_commit_file_patch",
       R"({"path": "/r", "commit": "c", "filePath": "f", "whitespace": "IgnoreAll"})",
       "invalid args `whitespace` for command `query_commit_file_patch`: unknown variant "
       "`IgnoreAll`, expected one of `show`, `ignoreChanges`, `ignoreAll`"},
      {"query_commit_file_patch",
       R"({"path": "/r", "commit": "c", "filePath": "f", "whitespace": {"ignoreAll": 1}})",
       "invalid args `whitespace` for command `query_commit_file_patch`: invalid type: integer "
       "`1`, expected unit"},
      {"plan_commit_reorder",
       R"({"path": "/r", "source": "a", "target": "b", "placement": "middle"})",
       "invalid args `placement` for command `plan_commit_reorder`: unknown variant `middle`, "
       "expected `before` or `after`"},
      {"push_scoped_tags", R"({"path": "/r", "mode": "all"})",
       "invalid args `mode` for command `push_scoped_tags`: unknown variant `all`, expected "
       "`recent`"},
      {"apply_working_tree_hunk",
       R"({"path": "/r", "filePath": "f", "staged": true, "hunkIndex": -1})",
       "invalid args `hunkIndex` for command `apply_working_tree_hunk`: invalid value: integer "
       "`-1`, expected usize"},
      {"apply_working_tree_hunk",
       R"({"path": "/r", "filePath": "f", "staged": true, "hunkIndex": 1.5})",
       "invalid args `hunkIndex` for command `apply_working_tree_hunk`: invalid type: floating "
       "point `1.5`, expected usize"},
      {"resize_terminal_session", R"({"sessionId": "s", "cols": 70000, "rows": 1})",
       "invalid args `cols` for command `resize_terminal_session`: invalid value: integer "
       "`70000`, expected u16"},
      {"save_repository_session", R"({"paths": "/r"})",
       "invalid args `paths` for command `save_repository_session`: invalid type: string "
       "\"/r\", expected a sequence"},
      {"configure_app_diagnostics", R"({"enabled": true, "enabled": "x"})",
       "invalid args `enabled` for command `configure_app_diagnostics`: duplicate field "
       "`enabled`"},
  };
  for (const Case& c : cases) expect_rejection(c.command, c.json, c.message);
}

TEST_F(VellumarkCall, ArgumentTextThatIsNotJsonIsAUsageError) {
  struct Case {
    std::string json;
    std::string message;
  };
  // Columns count from 1 on each line. In {}x the x is character 3; on the second line of the next
  // text the ] that follows the comma is character 9. Arrays nested 128 deep are accepted, and the
  // 129th opening bracket is refused where it stands, at column 129. An empty message marks the
  // text that has to be accepted.
  const Case cases[] = {
      {"{}x", "trailing characters at line 1 column 3"},
      {"{\n\"a\": [1,]}", "trailing comma at line 2 column 9"},
      {std::string(128, '[') + std::string(128, ']'), ""},
      {std::string(129, '['), "recursion limit exceeded at line 1 column 129"},
  };
  for (const Case& c : cases) {
    auto result = call("show_main_window", c.json);
    if (c.message.empty()) {
      EXPECT_EQ(result.exit_status, 0) << result.err;  // deep but legal: read, then ignored
      continue;
    }
    // Status 2 tells unreadable argument text apart from a refused command, which gives 1. Only
    // the reason and position are searched for, so other text may stand around them.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(VellumarkCall, DiagnosticsCommands) {
  // The reply is the path as a JSON string; plain quotes are enough while the path holds nothing
  // that JSON escapes.
  expect_reply("app_diagnostics_log_path", "{}", "\"" + log_file().string() + "\"");
  // The reply is false here and again when the setting is turned off below, so it cannot be read
  // as the new state. The file checked next holds that, and through it the setting reaches later
  // processes.
  expect_reply("configure_app_diagnostics", R"({"enabled": true})", "false");
  EXPECT_EQ(read_file(data_ / "app-diagnostics-enabled"), "true");

  expect_reply("record_update_check_diagnostic",
               R"({"source": "install", "outcome": "not_available"})", "null");
  // An unknown source or outcome gets the same null reply as a valid one, but its text stays out
  // of the log. The spelling has to be exact: Manual with a capital and not-available with a
  // hyphen are both dropped.
  expect_reply("record_update_check_diagnostic", R"({"source": "Manual", "outcome": "started"})",
               "null");
  expect_reply("record_update_check_diagnostic",
               R"({"source": "manual", "outcome": "not-available"})", "null");
  std::string log = read_file(log_file());
  EXPECT_NE(log.find(" update_check source=install outcome=not_available\n"), std::string::npos);
  EXPECT_EQ(log.find("Manual"), std::string::npos);
  EXPECT_EQ(log.find("not-available"), std::string::npos);
  // No command above asks for this entry; the tool adds it by itself. It carries the program's
  // version, so a new version has to be entered here too.
  EXPECT_NE(log.find(" app_start version=1.1.3\n"), std::string::npos);

  // Logging is turned off before the file is removed. Left on, the next process could write
  // entries of its own, and the file would not be empty at the end.
  expect_reply("configure_app_diagnostics", R"({"enabled": false})", "false");
  std::filesystem::remove(log_file());
  expect_reply("open_app_diagnostics_log", "{}", "null");
  EXPECT_EQ(read_file(log_file()), "");  // created empty, nothing written
}

TEST_F(VellumarkCall, ACorruptStateFileIsSetAsideAndStartUpGoesOn) {
  // Turns logging on before the tool first starts, so that the damaged file found during start-up
  // is logged.
  write_file(data_ / "app-diagnostics-enabled", "true");
  // The text breaks off after a comma, so it is not complete JSON. It has to survive byte for byte
  // under the new name, and no fresh onboarding.json may take its place.
  write_file(data_ / "onboarding.json", "{\"gitPath\": \"/usr/bin/git\",");
  expect_reply("show_main_window", "{}", "null");
  EXPECT_EQ(read_file(data_ / "onboarding.json.corrupt"), "{\"gitPath\": \"/usr/bin/git\",");
  EXPECT_FALSE(std::filesystem::exists(data_ / "onboarding.json"));
  EXPECT_NE(read_file(log_file()).find(" state_file_corrupt file="), std::string::npos);
}

TEST_F(VellumarkCall, GitOperationLogCommands) {
  // Nothing has been run for /r, so its log is empty and id 12 is unknown. Cancelling an unknown
  // id answers false instead of failing.
  expect_reply("query_git_operation_log", R"({"path": "/r"})", "[]");
  expect_reply("cancel_git_operation", R"({"path": "/r", "id": 12})", "false");
  expect_reply("clear_git_operation_log", R"({"path": "/r"})", "null");
  expect_rejection("query_git_operation_log", "{}",
                   "invalid args `path` for command `query_git_operation_log`: command "
                   "query_git_operation_log missing required key path");
  expect_rejection("cancel_git_operation", R"({"path": "/r", "id": "12"})",
                   "invalid args `id` for command `cancel_git_operation`: invalid type: string "
                   "\"12\", expected u64");
}

// Outside text that git could not take (a NUL byte ends an argument; ten megabytes exceed
// what one argument may hold) is refused by its key before anything runs, never blamed on the
// git installation.
TEST_F(VellumarkCall, ArgumentsGitCouldNotTakeAreRefusedByTheirKey) {
  // `arguments` ends in the opening brace or a comma so that the tested key can be added last:
  // {"path":"/r", followed by "name":"..."} makes a whole object. `limit` is the number of bytes
  // the message has to name.
  struct Case {
    std::string command;
    std::string arguments;  // a JSON object without its closing brace, then the key
    std::string key;
    std::size_t limit;
  };
  // Limits go by the kind of argument: 4096 bytes for paths, 1024 for revisions and remote names,
  // 8192 for the clone url and 65536 for a reference query. A command with two such arguments to
  // test, as clone_repository has, appears once for each key.
  const Case cases[] = {
      {"open_repository", "{", "path", 4096},
      {"initialize_repository", "{", "path", 4096},
      {"clone_repository", R"({"parent":"/tmp","directoryName":"d",)", "url", 8192},
      {"clone_repository", R"({"url":"https://example.com/r","directoryName":"d",)", "parent",
       4096},
      {"query_commit_details", R"({"path":"/r","generation":1,)", "commit", 1024},
      {"query_compare_diff_details", R"({"path":"/r","base":"HEAD","generation":1,)", "target",
       1024},
      {"query_commit_file_patch",
       R"({"path":"/r","commit":"HEAD","whitespace":"show","generation":1,)", "filePath", 4096},
      {"query_line_blame",
       R"({"path":"/r","filePath":"f","startLine":1,"endLine":2,"generation":1,)", "revision",
       1024},
      {"query_anchored_commit_history",
       R"({"path":"/r","query":"","generation":1,"pinnedBranches":[],)", "target", 1024},
      {"query_working_tree_status", R"({"generation":1,)", "path", 4096},
      {"query_repository_references", R"({"path":"/r",)", "query", 65536},
      {"add_remote", R"({"path":"/r","fetchUrl":"https://example.com/r",)", "name", 1024},
      {"update_remote", R"({"path":"/r","name":"o","fetchUrl":"u",)", "currentName", 1024},
      {"remove_remote", R"({"path":"/r",)", "name", 1024},
      {"fetch_all_remotes", "{", "path", 4096},
  };
  // A folder apart from data_, so the argument files do not end up among the tool's own state
  // files.
  TempDir arguments;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + "." + c.key);
    const std::string prefix =
        "invalid args `" + c.key + "` for command `" + c.command + "`: `" + c.key + "` ";
    write_file(arguments / "nul.json", c.arguments + "\"" + c.key + "\":\"/r\\u0000x\"}");
    expect_rejection(c.command, "@" + (arguments / "nul.json").string(),
                     prefix + "contains a NUL byte");
    // 10 << 20 is 10485760 bytes, far over the largest limit in the table, 65536. A value this
    // long does not fit in one argument of the tool's own command line either, hence the file and
    // the @.
    write_file(arguments / "large.json",
               c.arguments + "\"" + c.key + "\":\"" + std::string(10 << 20, 'a') + "\"}");
    expect_rejection(c.command, "@" + (arguments / "large.json").string(),
                     prefix + "is longer than " + std::to_string(c.limit) + " bytes");
  }
}

TEST_F(VellumarkCall, UsageErrors) {
  // Started without call(), which would add a data folder and a command.
  auto no_command = testing::run_program({testing::built_program("tools/vellumark-call")});
  EXPECT_EQ(no_command.exit_status, 2);
  EXPECT_NE(no_command.err.find("usage: vellumark-call [--data-dir DIR] COMMAND [JSON]"),
            std::string::npos);
  // The optional JSON after the command is accepted, so this run is no usage error.
  auto extra = call("show_main_window", "{}");
  EXPECT_EQ(extra.exit_status, 0);
}

}  // namespace
}  // namespace vellumark

namespace vellumark {
namespace {

TEST_F(VellumarkCall, BatchAnswersEveryLineInOrderInOneProcess) {
  // Five lines give four answers, since the blank one is passed over. A refused command answers
  // with an error object, the lines after it still run, and the exit status stays 0. The last line
  // has no JSON and gets the same reply as the first one with {}.
  const std::string input =
      "show_main_window {}\n"
      "push_tag {}\n"
      "\n"
      "nope\n"
      "show_main_window\n";
  testing::ProgramOptions options;
  options.environment["HOME"] = home_.path().string();
  // The shell feeds the tool's standard input. "sh" becomes $0, so the input is $1, the program $2
  // and the data folder $3. printf '%s' passes the input on unchanged, and a pipeline ends with
  // the status of its last command, here the tool.
  auto result = testing::run_program(
      {"/bin/sh", "-c", "printf '%s' \"$1\" | exec \"$2\" --data-dir \"$3\" --batch", "sh", input,
       testing::built_program("tools/vellumark-call"), data_.path().string()},
      options);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out,
            "{\"reply\":null}\n"
            "{\"error\":\"invalid args `path` for command `push_tag`: command push_tag missing "
            "required key path\"}\n"
            "{\"error\":\"Command nope not found\"}\n"
            "{\"reply\":null}\n");

  // Unlike an unknown command or a missing key, argument text that is not JSON gives the whole run
  // the usage error status. The line has no closing newline and is read all the same. With no
  // input argument, the program is $1 and the data folder $2.
  auto bad = testing::run_program(
      {"/bin/sh", "-c", "printf 'show_main_window {' | exec \"$1\" --data-dir \"$2\" --batch", "sh",
       testing::built_program("tools/vellumark-call"), data_.path().string()},
      options);
  EXPECT_EQ(bad.exit_status, 2);
}

}  // namespace
}  // namespace vellumark

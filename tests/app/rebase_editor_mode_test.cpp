#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/rebase_editor_command.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::run_program;
using Variables = std::map<std::string, std::optional<std::string>>;

const std::string kFirst = "1111111aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kSecond = "2222222bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// The built program installed where sh would expand or split an unquoted path.
class RebaseEditorProgram : public ::testing::Test {
 protected:
  // The quote, the dollar sign and the spaces in the folder's name break a command that is not
  // quoted properly.
  void SetUp() override {
    program_ = folder_ / "it's $HOME app" / "vellumark";
    fs::create_directories(program_.parent_path());
    std::error_code error;
    // A hard link cannot cross file systems. The error code keeps that from throwing, and the
    // program is copied instead.
    fs::create_hard_link(testing::built_program("src/app/vellumark"), program_, error);
    if (error) fs::copy_file(testing::built_program("src/app/vellumark"), program_);
  }

  // The fixed entries are set after the caller's, so no case can bring a display back. HOME and
  // XDG_CONFIG_HOME point into the temporary folder, which keeps the user's own git configuration
  // out of the runs.
  testing::ProgramOptions options(Variables variables) const {
    testing::ProgramOptions options;
    options.environment = std::move(variables);
    options.environment["DISPLAY"] = std::nullopt;
    options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    options.environment["HOME"] = (folder_ / "home").string();
    options.environment["XDG_CONFIG_HOME"] = (folder_ / "home" / ".config").string();
    return options;
  }

  // The editor as git starts it: sh runs the command with the file appended.
  testing::ProgramResult run_sequence_editor(const fs::path& file, Variables variables) const {
    // The first argument after the script becomes $0, which "$@" leaves out, so the editor
    // receives the file as its only argument.
    std::string command = rebase_editor_command(program_.string(), kSequenceEditorSwitch);
    return run_program({"/bin/sh", "-c", command + " \"$@\"", command, file.string()},
                       options(std::move(variables)));
  }

  testing::TempDir folder_;
  fs::path program_;
};

struct EditorCase {
  const char* title;
  std::string todo;
  Variables variables;
  std::string file_after;  // the todo file's bytes after the run
  int status;
  std::string stderr_text;
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.title; }

// The fixture supplies the installed program and the second base supplies the parameter; TEST_P
// needs both.
class SequenceEditorTable : public RebaseEditorProgram,
                            public ::testing::WithParamInterface<EditorCase> {};

TEST_P(SequenceEditorTable, WritesTheTodoOrOneLineOfError) {
  const EditorCase& c = GetParam();
  fs::path todo = folder_ / "git-rebase-todo";
  testing::write_file(todo, c.todo);
  auto result = run_sequence_editor(todo, c.variables);
  EXPECT_EQ(result.exit_status, c.status);
  EXPECT_EQ(result.err, c.stderr_text);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(testing::read_file(todo), c.file_after);
}

const std::string kTwoPicks = "pick 1111111 first\npick 2222222 second\n# comment\n";
// Both ids as a JSON array, the form in which VELLUMARK_REBASE_ORDER is given.
const std::string kBoth = "[\"" + kFirst + "\",\"" + kSecond + "\"]";
constexpr const char* kPrepare = "Vellumark could not prepare the interactive rebase: ";

// In the first case the order names the second commit before the first and drops the first: its
// line moves down and turns from pick to drop, and the comment stays last. The ids in the order
// and the pick lines must match one to one, as an id without a line and a line without an id both
// fail. CRLF line ends come out as plain line feeds.
INSTANTIATE_TEST_SUITE_P(
    ThroughSh, SequenceEditorTable,
    ::testing::Values(
        EditorCase{"dropped_and_reordered",
                   kTwoPicks,
                   {{"VELLUMARK_REBASE_ORDER", "[\"" + kSecond + "\",\"" + kFirst + "\"]"},
                    {"VELLUMARK_REBASE_DROP", kFirst}},
                   "pick 2222222 second\ndrop 1111111 first\n# comment\n",
                   0,
                   ""},
        EditorCase{"missing_order",
                   kTwoPicks,
                   {{"VELLUMARK_REBASE_ORDER", std::nullopt}},
                   kTwoPicks,
                   1,
                   std::string(kPrepare) + "missing rebase commit order\n"},
        EditorCase{"an_id_no_pick_line_names",
                   kTwoPicks,
                   {{"VELLUMARK_REBASE_ORDER", "[\"" + kFirst + "\",\"3333333\"]"}},
                   kTwoPicks,
                   1,
                   std::string(kPrepare) + "commit 3333333 is missing from the rebase todo\n"},
        EditorCase{"an_extra_pick_line_writes_nothing",
                   kTwoPicks,
                   {{"VELLUMARK_REBASE_ORDER", "[\"" + kFirst + "\"]"}},
                   kTwoPicks,
                   1,
                   std::string(kPrepare) + "the rebase todo contains unexpected commits\n"},
        EditorCase{"crlf_lines",
                   "pick 1111111 first\r\npick 2222222 second\r\n",
                   {{"VELLUMARK_REBASE_ORDER", kBoth}},
                   "pick 1111111 first\npick 2222222 second\n",
                   0,
                   ""},
        EditorCase{"a_todo_item_beats_the_drop_id",
                   kTwoPicks,
                   {{"VELLUMARK_REBASE_ORDER", kBoth},
                    {"VELLUMARK_REBASE_DROP", kSecond},
                    {"VELLUMARK_REBASE_TODO",
                     "[{\"commit\":\"" + kSecond + "\",\"action\":\"squash\",\"message\":null}]"}},
                   "pick 1111111 first\nsquash 2222222 second\n# comment\n",
                   0,
                   ""}),
    [](const auto& info) { return std::string(info.param.title); });

// The order is valid here, so the absent file is the only thing that can fail.
TEST_F(RebaseEditorProgram, AMissingTodoFileIsOneLineOfError) {
  auto result = run_sequence_editor(folder_ / "absent", {{"VELLUMARK_REBASE_ORDER", "[]"}});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(result.err.starts_with(kPrepare)) << result.err;
  // The first line break has to be the last character, so the message is exactly one line.
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// An order of ~3,000 commits is past the 128 KiB one variable may hold: it comes in the
// lists file, which wins over an order inherited in the environment.
TEST_F(RebaseEditorProgram, AnOrderPastOneVariableComesInTheListsFile) {
  std::string todo;
  std::string order = "[";
  std::string expected;
  for (int n = 1; n <= 3100; ++n) {
    // Room for eight hexadecimal digits and the closing zero; 3100 becomes 00000c1c.
    char id[9];
    std::snprintf(id, sizeof(id), "%08x", n);
    todo += "pick " + std::string(id) + " c" + std::to_string(n) + "\n";
  }
  for (int n = 3100; n > 0; --n) {
    char id[9];
    std::snprintf(id, sizeof(id), "%08x", n);
    expected += "pick " + std::string(id) + " c" + std::to_string(n) + "\n";
    // Eight digits and 32 letters make a full id of 40 characters. With quotes and comma an entry
    // takes 43, so 3100 entries come to about 133,300 bytes, just past the 131,072 checked below.
    order += (n == 3100 ? "\"" : ",\"") + std::string(id) + std::string(32, 'a') + "\"";
  }
  order += "]";
  ASSERT_GT(order.size(), 128u * 1024u);
  fs::path lists = folder_ / "lists";
  testing::write_file(lists, "VELLUMARK_REBASE_ORDER=" + order + "\n");
  fs::path file = folder_ / "git-rebase-todo";
  testing::write_file(file, todo);
  // The inherited order is empty. If it won, each pick line would be unexpected and the run would
  // fail.
  auto result = run_sequence_editor(
      file, {{"VELLUMARK_REBASE_LISTS_FILE", lists.string()}, {"VELLUMARK_REBASE_ORDER", "[]"}});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(testing::read_file(file), expected);
}

TEST_F(RebaseEditorProgram, AListsFileWithoutTheOrderOrNotThereWritesNothing) {
  fs::path file = folder_ / "git-rebase-todo";
  testing::write_file(file, kTwoPicks);
  fs::path lists = folder_ / "lists";
  // The file holds another list but no order. The environment does hold a valid one, so the
  // expected error shows that the editor does not fall back to it once a lists file is named.
  testing::write_file(lists, "VELLUMARK_REBASE_FIXUP=[]\n");
  auto without = run_sequence_editor(
      file, {{"VELLUMARK_REBASE_LISTS_FILE", lists.string()}, {"VELLUMARK_REBASE_ORDER", kBoth}});
  EXPECT_EQ(without.exit_status, 1);
  EXPECT_EQ(without.err, std::string(kPrepare) + "missing rebase commit order\n");
  auto absent =
      run_sequence_editor(file, {{"VELLUMARK_REBASE_LISTS_FILE", (folder_ / "gone").string()}});
  EXPECT_EQ(absent.exit_status, 1);
  EXPECT_EQ(absent.err,
            std::string(kPrepare) + "could not read " + (folder_ / "gone").string() + "\n");
  // Read after both runs, so this covers the two failures together.
  EXPECT_EQ(testing::read_file(file), kTwoPicks);
}

// Real git runs the installed program as its sequence editor through sh.
TEST_F(RebaseEditorProgram, GitRunsItAsItsSequenceEditor) {
  fs::path repo = folder_ / "repo";
  fs::create_directories(repo);
  Variables plain;
  // Runs git inside the repository; env finds it through PATH. The fixed dates make the commits
  // the same on every run.
  auto git = [&](std::vector<std::string> arguments, Variables variables = {}) {
    arguments.insert(arguments.begin(), {"/usr/bin/env", "git", "-C", repo.string()});
    variables["GIT_AUTHOR_DATE"] = "2020-01-01T00:00:00Z";
    variables["GIT_COMMITTER_DATE"] = "2020-01-01T00:00:00Z";
    return run_program(arguments, options(std::move(variables)));
  };
  ASSERT_EQ(git({"init", "-q", "-b", "main"}).exit_status, 0);
  // Each commit adds a file of its own, so the commits can be reordered or dropped without a
  // conflict.
  for (const char* name : {"base", "one", "two", "three"}) {
    testing::write_file(repo / (std::string(name) + ".txt"), name);
    ASSERT_EQ(git({"add", "-A"}).exit_status, 0);
    ASSERT_EQ(
        git({"-c", "user.name=T", "-c", "user.email=t@example.invalid", "commit", "-q", "-m", name})
            .exit_status,
        0);
  }
  // Cuts off the line break that rev-parse prints, which would otherwise end up inside the JSON
  // text.
  auto id = [&](const std::string& revision) {
    std::string out = git({"rev-parse", revision}).out;
    return out.substr(0, out.find('\n'));
  };
  // HEAD is three, HEAD~2 is one and HEAD~1 is two, so the order reads three, one, two.
  std::string order = "[\"" + id("HEAD") + "\",\"" + id("HEAD~2") + "\",\"" + id("HEAD~1") + "\"]";
  // The order and the dropped id are set on git and reach the editor by inheritance through sh.
  // The name and address are given on the command line because the temporary HOME has no
  // configuration to supply them.
  auto rebased =
      git({"-c", "user.name=T", "-c", "user.email=t@example.invalid", "rebase", "-i", "HEAD~3"},
          {{"GIT_SEQUENCE_EDITOR", rebase_editor_command(program_.string(), kSequenceEditorSwitch)},
           {"VELLUMARK_REBASE_ORDER", order},
           {"VELLUMARK_REBASE_DROP", id("HEAD~1")}});
  ASSERT_EQ(rebased.exit_status, 0) << rebased.err;
  // The log lists the newest commit first: three was applied on base, then one, and two was
  // dropped.
  EXPECT_EQ(git({"log", "--format=%s"}).out, "one\nthree\nbase\n");
}

}  // namespace
}  // namespace vellumark

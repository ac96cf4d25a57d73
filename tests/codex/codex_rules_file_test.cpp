/*
 * Checks the removal of a saved allow rule from the Codex rules file. The first test compares file
 * contents before and after for one given path, the second goes through the command that finds the
 * file under the home folder, and the third looks at how the file is replaced on disk. Outcomes
 * are compared as the text a user would read, through `said`. A removal that fails must leave the
 * file as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "codex/codex_rules_file.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using Outcome = std::expected<void, std::string>;

// What the user reads: "done", or the failure's message.
std::string said(const Outcome& outcome) { return outcome ? "done" : outcome.error(); }

// The exact spelling counts, including the blank after each comma: the same rule written
// `["git","status"]` is not matched and stays.
constexpr std::string_view kRule = R"(prefix_rule(pattern=["git", "status"], decision="allow"))";

struct RuleCase {
  std::string name;
  std::string before;
  std::vector<std::string> prefix;
  // The file afterwards; none when the command fails with "no longer exists" and keeps it.
  std::optional<std::string> after;
};

std::string rule() { return std::string(kRule); }

// A line goes when, without its surrounding blanks, it equals the rule written for the prefix with
// decision "allow"; every copy goes. Finding none is a failure.
TEST(CodexRulesFile, TheMatchingAllowRuleLinesAreRemoved) {
  const std::vector<std::string> git_status = {"git", "status"};
  const std::vector<RuleCase> cases = {
      {"carriage returns go", "A\r\n" + rule() + "\r\nB\r\n", git_status, "A\nB\n"},
      {"only the rule, with a line feed", rule() + "\n", git_status, ""},
      {"only the rule, without one", rule(), git_status, ""},
      {"the rule and an empty line", rule() + "\n\n", git_status, ""},
      {"a last line without a line feed", rule() + "\nA", git_status, "A"},
      {"indented and trailing blanks", " \t" + rule() + "  \nB\n", git_status, "B\n"},
      {"two copies", rule() + "\nA\n" + rule() + "\n", git_status, "A\n"},
      {"another decision stays",
       R"(prefix_rule(pattern=["git", "status"], decision="forbidden"))"
       "\n",
       git_status, std::nullopt},
      {"no blank after the comma stays",
       R"(prefix_rule(pattern=["git","status"], decision="allow"))"
       "\n",
       git_status, std::nullopt},
      {"an empty file", "", git_status, std::nullopt},
      {"a quote matches only escaped",
       R"(prefix_rule(pattern=["echo", "a"b"], decision="allow"))"
       "\n"
       R"(prefix_rule(pattern=["echo", "a\"b"], decision="allow"))"
       "\n",
       {"echo", "a\"b"},
       R"(prefix_rule(pattern=["echo", "a"b"], decision="allow"))"
       "\n"},
      {"control characters and backslashes",
       "prefix_rule(pattern=[\"a\\\\b\\t\\u0001\u00e9\"], decision=\"allow\")\nK\n",
       {"a\\b\t\x01\u00e9"},
       "K\n"},
      {"an element of blanks is kept as it is",
       R"(prefix_rule(pattern=["  "], decision="allow"))"
       "\n",
       {"  "},
       ""},
  };
  for (const RuleCase& c : cases) {
    // A new folder for each case, so the list of names at the end shows only what this removal
    // left.
    testing::TempDir folder;
    fs::path file = folder / "default.rules";
    testing::write_file(file, c.before);
    std::string outcome = said(codex::remove_codex_rule_from_file(file, c.prefix));
    // No `after` means that the removal must fail, and then the file must still equal `before`,
    // carriage returns included.
    if (c.after) {
      EXPECT_EQ(outcome, "done") << c.name;
      EXPECT_EQ(testing::read_file(file), *c.after) << c.name;
    } else {
      EXPECT_EQ(outcome, "That saved command rule no longer exists.") << c.name;
      EXPECT_EQ(testing::read_file(file), c.before) << c.name;
    }
    // The replacement leaves nothing beside the file.
    EXPECT_EQ(testing::names_in(folder.path()), (std::set<std::string>{"default.rules"})) << c.name;
  }
}

TEST(CodexRulesFile, TheCommandFindsTheFileUnderTheHomeFolderAndSaysWhatWentWrong) {
  testing::TempDir home;
  testing::ScopedVariable home_variable("HOME", home.path().string());
  // Unset so that a value from the surrounding environment cannot take part until the test sets
  // it.
  testing::ScopedVariable profile_variable("USERPROFILE", std::nullopt);
  const std::vector<std::string> git_status = {"git", "status"};

  // No rules file exists yet, so getting this message and not a read error shows that an empty
  // prefix, or one with an empty element, is refused before the file is opened.
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work({})),
            ("The saved command rule is invalid."));
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work({"git", ""})),
            ("The saved command rule is invalid."));
  EXPECT_EQ(
      said(codex::remove_codex_exec_policy_rule_work(git_status)),
      ("Could not read the saved Codex command rules: No such file or directory (os error 2)"));

  fs::path rules = home / ".codex" / "rules" / "default.rules";
  fs::create_directories(rules.parent_path());
  testing::write_file(rules, "A\n" + rule() + "\n");
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work(git_status)), "done");
  EXPECT_EQ(testing::read_file(rules), "A\n");

  testing::write_file(rules, "\xff\xfe" + rule() + "\n");
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work(git_status)),
            ("Could not read the saved Codex command rules: stream did not contain valid UTF-8"));
  // Both the file and the prefix are bad here, and the file's error is the one reported: the file
  // is read before the rule is encoded.
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work({"\xff"})),
            ("Could not read the saved Codex command rules: stream did not contain valid UTF-8"));
  // With a readable file the same prefix now gets as far as the encoding and fails there. The rule
  // written here stays in the file and is what the USERPROFILE step below removes.
  testing::write_file(rules, rule() + "\n");
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work({"\xff"})),
            ("Could not encode the saved command rule: [json.exception.type_error.316] "
             "invalid UTF-8 byte at index 0: 0xFF"));

  // Without HOME, USERPROFILE names the home folder; without either there is none.
  home_variable.set(std::nullopt);
  profile_variable.set(home.path().string());
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work(git_status)), "done");
  profile_variable.set(std::nullopt);
  EXPECT_EQ(said(codex::remove_codex_exec_policy_rule_work(git_status)),
            ("Could not locate the Codex rules directory."));
}

TEST(CodexRulesFile, TheFileIsReplacedWholeKeepingItsModeAndItsLink) {
  testing::TempDir folder;
  fs::path target = folder / "kept" / "real.rules";
  fs::create_directories(target.parent_path());
  testing::write_file(target, rule() + "\nB\n");
  // Set explicitly so that the mode checked later does not depend on the umask the test runs
  // under.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::path link = folder / "default.rules";
  // The link and its target are in different folders, so a replacement put in the wrong place is
  // noticed: renaming a new file onto the link would turn the link into a plain file and leave the
  // target unchanged.
  fs::create_symlink(target, link);

  ASSERT_EQ(said(codex::remove_codex_rule_from_file(link, {"git", "status"})), "done");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), target);
  EXPECT_EQ(testing::read_file(target), "B\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits: a regular file with this mode has st_mode 0100640, of which
  // 0640 remains.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(testing::names_in(target.parent_path()), (std::set<std::string>{"real.rules"}));

  // A replacement that cannot be written leaves the old file byte for byte.
  std::string before = "A\r\n" + rule() + "\r\n";
  // The carriage returns matter: a successful removal would turn them into line feeds, so even a
  // rewrite that kept every line would differ from `before`.
  testing::write_file(target, before);
  // A plain file standing where a folder is needed makes creating the temporary file beneath it
  // fail with error 20. Unlike a folder without write permission, this also fails for root.
  fs::path blocked = folder / "not-a-folder";
  testing::write_file(blocked, "");
  EXPECT_EQ(
      said(codex::remove_codex_rule_from_file(link, {"git", "status"}, blocked / "real.rules.tmp")),
      ("Could not update the saved Codex command rules: Not a directory (os error 20)"));
  EXPECT_EQ(testing::read_file(target), before);
}

}  // namespace
}  // namespace vellumark

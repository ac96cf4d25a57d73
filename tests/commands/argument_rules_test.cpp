// Outside text is checked before any work runs: a NUL byte, a line break where one cannot
// belong, or a value longer than its key allows gets an argument error naming the key, for
// every command of the table, built or not.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "command_samples.h"
#include "commands/command_table.h"
#include "dispatch_support.h"
#include "support/json_text.h"

namespace vellumark {
namespace {

using Json = nlohmann::ordered_json;

// The first failure of the row's decoder for `arguments`, or "(accepted)".
std::string read_by_row(std::string_view command, const Json& arguments) {
  // Going through JSON text gives the reader what a real call would give it. A NUL byte, for
  // example, has to survive being escaped and parsed again.
  auto payload = records::CommandPayload::from_text(testing::json_text(arguments));
  EXPECT_TRUE(payload.has_value());
  // The expectation above has already recorded the failure; returning here keeps the empty payload
  // from being dereferenced.
  if (!payload) return "(bad payload)";
  records::ArgumentReader reader(command, *payload);
  // `command` has to name a row of the table, as the row is used at once.
  auto read = find_command(command)->validate(reader);
  return read ? std::string("(accepted)") : read.error();
}

// The sample with one text argument (or the one element of a list) replaced.
Json with_value(const testing::CommandSample& sample, const testing::SampleTextKey& key,
                std::string value) {
  // Starts from the sample's accepted arguments and changes one key, so a refusal can only come
  // from the new value.
  Json arguments = Json::parse(sample.arguments);
  if (key.list) {
    // A list key gets a list of exactly one element, so the rule is tried on the element and not
    // on the list.
    arguments[std::string(key.key)] = Json::array({std::move(value)});
  } else {
    arguments[std::string(key.key)] = std::move(value);
  }
  return arguments;
}

// The key appears twice: first as the argument, then as the text that broke the rule. For `name`
// of add_remote with a line break this gives: invalid args `name` for command `add_remote`: `name`
// contains a line break. Inside a record the two differ, so this helper fits top-level keys.
std::string refusal(const testing::CommandSample& sample, const testing::SampleTextKey& key,
                    std::string_view why) {
  return fmt::format("invalid args `{}` for command `{}`: `{}` {}", key.key, sample.name, key.key,
                     why);
}

// Texts up to this size are tried at their limit; the few larger limits are tried below.
constexpr std::size_t kLargestTriedLimit = std::size_t{4} << 20;

// Tries each text key of the samples with a NUL byte, with both kinds of line break, and with
// texts at and just past its limit. What is expected comes from the sample's own flags and limit.
TEST(ArgumentRules, EveryTextArgumentOfEveryCommandKeepsItsRule) {
  std::size_t checked = 0;
  for (const testing::CommandSample& sample : testing::command_samples()) {
    // The unchanged sample must pass first, or the refusals below could stem from some other
    // argument.
    ASSERT_EQ(read_by_row(sample.name, Json::parse(sample.arguments)), "(accepted)") << sample.name;
    for (const testing::SampleTextKey& key : sample.text_keys) {
      SCOPED_TRACE(fmt::format("{}.{}", sample.name, key.key));
      // The explicit length 3 keeps the bytes after the NUL; built from the literal alone, the
      // string would end at a.
      EXPECT_EQ(read_by_row(sample.name, with_value(sample, key, std::string("a\0b", 3))),
                key.nul_allowed ? "(accepted)" : refusal(sample, key, "contains a NUL byte"));
      for (std::string_view line_break : {"a\nb", "a\rb"}) {
        EXPECT_EQ(
            read_by_row(sample.name, with_value(sample, key, std::string(line_break))),
            key.line_breaks_allowed ? "(accepted)" : refusal(sample, key, "contains a line break"));
      }
      // The bound is 4 << 20, or 4194304, and is inclusive, so the `cursor` of
      // query_commit_history is still tried. The 67108864 bytes of a commit description are
      // skipped here.
      if (key.max_bytes <= kLargestTriedLimit) {
        // The limit itself is allowed and one byte more is not: for a session id with limit 256,
        // 256 letters pass and 257 are refused.
        EXPECT_EQ(
            read_by_row(sample.name, with_value(sample, key, std::string(key.max_bytes, 'a'))),
            "(accepted)");
        EXPECT_EQ(
            read_by_row(sample.name, with_value(sample, key, std::string(key.max_bytes + 1, 'a'))),
            refusal(sample, key, fmt::format("is longer than {} bytes", key.max_bytes)));
      }
      ++checked;
    }
  }
  // Keeps the loops from passing with nothing to do, as they would if the samples were empty or
  // had lost their text keys.
  EXPECT_GT(checked, 400u);
}

// Pins the declared limits as literal numbers. The test above takes its expectations from the
// samples, so it would not by itself show that a sample's number differs from the one meant here.
TEST(ArgumentRules, KeysOfTheSameMeaningShareOneLimit) {
  // The rule belongs to the command and key together: `input` allows 1048576 bytes and line breaks
  // in write_terminal_input, but 1024 bytes and no line break in resolve_tag_shorthand.
  struct Case {
    std::string_view command;
    std::string_view key;
    std::size_t max_bytes;
    bool line_breaks_allowed;
  };
  // Paths may hold line breaks (file names can); names, revisions, ids and URLs cannot.
  const Case cases[] = {
      {"open_repository", "path", 4096, true},
      {"query_commit_file_patch", "filePath", 4096, true},
      {"query_commit_details", "commit", 1024, false},
      {"query_compare_diff_details", "target", 1024, false},
      {"add_remote", "name", 1024, false},
      {"add_remote", "fetchUrl", 8192, false},
      {"stop_claude_session", "sessionId", 256, false},
      {"query_commit_history", "query", 65536, true},
      {"query_commit_history", "cursor", 4194304, true},
      {"write_terminal_input", "input", 1048576, true},
      {"resolve_tag_shorthand", "input", 1024, false},
      {"commit_working_tree", "description", 67108864, true},
  };
  for (const Case& expected : cases) {
    auto sample =
        std::find_if(testing::command_samples().begin(), testing::command_samples().end(),
                     [&](const testing::CommandSample& s) { return s.name == expected.command; });
    // Both lookups must succeed before their iterators are used; a renamed command or key stops
    // the test here with its name.
    ASSERT_NE(sample, testing::command_samples().end()) << expected.command;
    auto key = std::find_if(sample->text_keys.begin(), sample->text_keys.end(),
                            [&](const testing::SampleTextKey& k) { return k.key == expected.key; });
    ASSERT_NE(key, sample->text_keys.end()) << expected.key;
    EXPECT_EQ(key->max_bytes, expected.max_bytes) << expected.command << "." << expected.key;
    EXPECT_EQ(key->line_breaks_allowed, expected.line_breaks_allowed)
        << expected.command << "." << expected.key;
  }
}

TEST(ArgumentRules, TextThatMayBeLargeIsCheckedAtItsOwnLimit) {
  // 64 << 20 is 67108864, exactly the limit of `description`, so this text must pass. The other
  // keys are there so that nothing else can be refused.
  Json arguments = {{"path", "/r"},   {"title", "t"},  {"description", std::string(64 << 20, 'a')},
                    {"amend", false}, {"sign", false}, {"skipHooks", false}};
  EXPECT_EQ(read_by_row("commit_working_tree", arguments), "(accepted)");
  // One byte over the limit, with the remaining arguments unchanged.
  arguments["description"] = std::string((64 << 20) + 1, 'a');
  EXPECT_EQ(read_by_row("commit_working_tree", arguments),
            "invalid args `description` for command `commit_working_tree`: `description` is "
            "longer than 67108864 bytes");
  // A terminal gets every key the user types, NUL included.
  EXPECT_EQ(
      read_by_row("write_terminal_input", {{"sessionId", "s"}, {"input", std::string("\0\n", 2)}}),
      "(accepted)");
}

// A fault deep in a record names two keys: the argument that holds the record, and the member at
// fault. Here the NUL sits in the first element of `branches`, and the message gives `expected`
// and then `branch`, without the list or the index.
TEST(ArgumentRules, MembersOfRecordsKeepTheRulesOfTheirKeys) {
  Json plan = {
      {"contractVersion", 1},
      {"branch", "b"},
      {"remote", "origin"},
      {"pushUrl", "u"},
      {"rootBranch", "m"},
      {"rootTarget", "c"},
      {"branches",
       Json::array({{{"branch", std::string("x\0y", 3)}, {"head", "h"}, {"remoteTarget", "r"}}})}};
  EXPECT_EQ(read_by_row("execute_stack_push", {{"path", "/r"}, {"expected", plan}}),
            "invalid args `expected` for command `execute_stack_push`: `branch` contains a NUL "
            "byte");
  // The branch name is mended before `pushUrl` is broken, so one faulty value remains and the
  // message can only be about that one.
  plan["branches"][0]["branch"] = "b";
  plan["pushUrl"] = "https://example.com/\nrepo";
  EXPECT_EQ(read_by_row("execute_stack_push", {{"path", "/r"}, {"expected", plan}}),
            "invalid args `expected` for command `execute_stack_push`: `pushUrl` contains a "
            "line break");
  // A map's keys and string values: they become arguments of a program.
  EXPECT_EQ(read_by_row("dispatch_hosting_workflow", {{"repository", "o/r"},
                                                      {"workflowId", 1},
                                                      {"reference", "main"},
                                                      {"inputs", {{"k", std::string("v\0", 2)}}}}),
            "invalid args `inputs` for command `dispatch_hosting_workflow`: `inputs` contains a "
            "NUL byte");
}

// Makes a dispatcher for this one call, so the calls share no state through it.
CommandOutcome dispatch_built(std::string_view command, const Json& arguments) {
  testing::BuiltDispatcher built;
  return built.call(command, testing::json_text(arguments));
}

// Sends bad values through the dispatcher instead of the row's validator. Getting the argument
// error, and not one about the repository, shows that reading came before the work.
TEST(ArgumentRules, ABuiltCommandRefusesBeforeItsWorkStarts) {
  // The work would blame the path ("repository path does not exist") or git.
  EXPECT_EQ(
      dispatch_built("query_commit_details",
                     {{"path", std::string("/r\0", 3)}, {"commit", "HEAD"}, {"generation", 1}}),
      CommandOutcome(std::unexpected("invalid args `path` for command "
                                     "`query_commit_details`: `path` contains a NUL byte")));
  // 10 << 20 is 10485760 bytes against a limit of 1024. The reply states the limit and does not
  // repeat the value.
  EXPECT_EQ(
      dispatch_built("query_commit_details",
                     {{"path", "/r"}, {"commit", std::string(10 << 20, 'c')}, {"generation", 1}}),
      CommandOutcome(std::unexpected("invalid args `commit` for command "
                                     "`query_commit_details`: `commit` is longer than 1024 "
                                     "bytes")));
}

// An error that quotes the caller's value must stay short however large that value is. Both cases
// keep the first 100 letters and then an ellipsis.
TEST(ArgumentRules, RepliesEchoALongValueCutToAReadableLength) {
  auto answer = dispatch_built(
      "query_commit_details",
      {{"path", "/r"}, {"commit", "HEAD"}, {"generation", std::string(10 << 20, 'g')}});
  ASSERT_FALSE(answer.has_value());
  // For a value of the wrong type the full size follows the cut text: 10485760 bytes, which is 10
  // << 20.
  EXPECT_EQ(
      answer.error(),
      "invalid args `generation` for command `query_commit_details`: invalid type: string \"" +
          std::string(100, 'g') + "…\" (10485760 bytes), expected u64");
  // For an unknown variant, 300 letters are cut to 100 as well, but no size is given; the list of
  // accepted variants follows instead.
  auto variant = dispatch_built("query_commit_file_patch", {{"path", "/r"},
                                                            {"commit", "c"},
                                                            {"filePath", "f"},
                                                            {"whitespace", std::string(300, 'w')},
                                                            {"generation", 1}});
  ASSERT_FALSE(variant.has_value());
  EXPECT_EQ(variant.error(),
            "invalid args `whitespace` for command `query_commit_file_patch`: "
            "unknown variant `" +
                std::string(100, 'w') + "…`, expected one of `show`, `ignoreChanges`, `ignoreAll`");
}

// Reads `settings` through the dispatcher, where the number 7 stands in place of the nested record
// for `claude`. The error names the outer argument and the type expected inside it.
TEST(ArgumentRules, NestedRecordsAreReadWhetherTheCommandIsBuiltOrNot) {
  EXPECT_EQ(dispatch_built("query_available_agents", {{"settings", {{"claude", 7}}}}),
            CommandOutcome(std::unexpected(
                "invalid args `settings` for command `query_available_agents`: invalid type: "
                "integer `7`, expected struct AgentProviderDetectionSettings")));
}

}  // namespace
}  // namespace vellumark

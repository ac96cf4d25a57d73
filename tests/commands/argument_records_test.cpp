// Every row reads its arguments in order, record arguments by their members, and answers the
// first failure: the same for a command that is built and one that is not.
#include <gtest/gtest.h>

#include <string>

#include "commands/command_table.h"

namespace vellumark {
namespace {

// One call and its expected result. `name` becomes the suffix of the test's name, and gtest
// accepts just letters, digits and underscores there.
struct RowCall {
  std::string name;
  std::string command;
  std::string payload;
  std::string outcome;  // "(accepted)" or the failure message
};

// Needs no state of its own: each row brings its command, payload and expected outcome.
class RowCallTest : public ::testing::TestWithParam<RowCall> {};

// Runs a row's validator alone, without dispatching the command, so no work starts and a row can
// be checked whatever its command would do. The payload must be valid JSON, because a parse
// failure ends the test before the validator is reached.
TEST_P(RowCallTest, ReadsEachArgumentInOrderAndAnswersTheFirstFailure) {
  const RowCall& call = GetParam();
  auto payload = records::CommandPayload::from_text(call.payload);
  ASSERT_TRUE(payload.has_value()) << payload.error();
  records::ArgumentReader reader(call.command, *payload);
  const CommandRow* row = find_command(call.command);
  // Stops here on a misspelt command name, since the next line uses the row through this pointer.
  ASSERT_NE(row, nullptr);
  auto read = row->validate(reader);
  // Folds success and failure into one string, so a single comparison covers both and a mismatch
  // prints the message that was actually given.
  EXPECT_EQ(read ? std::string("(accepted)") : read.error(), call.outcome);
}

// Everything move_working_tree_line reads before `targetLine`.
const std::string kLinePrefix =
    R"({"path":"/r","filePath":"f","staged":false,"line":{"kind":"context"},"placement":"before",)";
// Shared start of the messages for a bad `targetLine`. The rows append the reason, so they differ
// just in what the reader says about the value.
const std::string kTargetLine = "invalid args `targetLine` for command `move_working_tree_line`: ";
// Ends right after the `branches` key, so it is not valid JSON by itself. A row appends the list
// and then two closing braces, the first for `expected` and the second for the whole payload.
const std::string kStackPlan =
    R"({"path":"/r","expected":{"contractVersion":1,"branch":"b","remote":"o","pushUrl":"u",)"
    R"("rootBranch":"m","rootTarget":"c","branches":)";

// A record may arrive as an object or as an array of its members in order. For `targetLine`, which
// has one member, [7] is accepted, [] fails with length 0 and [1,2] fails with length 2. Unknown
// object keys are ignored, as `other` shows. An optional JSON value may be absent, while a
// required one may be null but not absent: respond_codex_request takes a null `result`, and
// respond_claude_request without `result` is refused. In EarlierKeysFirst `generation` has the
// wrong type, yet the missing `path` is reported because it is read first.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowCallTest,
    ::testing::Values(
        RowCall{"NoArguments", "show_main_window", "{}", "(accepted)"},
        RowCall{"RecordWithAnUnknownKey", "move_working_tree_line",
                kLinePrefix + R"("targetLine":{"newLine":1,"other":2}})", "(accepted)"},
        RowCall{"RecordAsArray", "move_working_tree_line", kLinePrefix + R"("targetLine":[7]})",
                "(accepted)"},
        RowCall{"RecordAsEmptyArray", "move_working_tree_line", kLinePrefix + R"("targetLine":[]})",
                kTargetLine +
                    "invalid length 0, expected struct WorkingTreeMoveTargetLine with 1 element"},
        RowCall{"RecordAsLongArray", "move_working_tree_line",
                kLinePrefix + R"("targetLine":[1,2]})",
                kTargetLine + "invalid length 2, expected fewer elements in array"},
        RowCall{"RecordAsBoolean", "move_working_tree_line", kLinePrefix + R"("targetLine":true})",
                kTargetLine +
                    "invalid type: boolean `true`, expected struct WorkingTreeMoveTargetLine"},
        RowCall{"RecordMemberOfTheWrongType", "move_working_tree_line",
                kLinePrefix + R"("targetLine":{"newLine":"3"}})",
                kTargetLine + "invalid type: string \"3\", expected u64"},
        RowCall{"RecordMissingARequiredMember", "move_working_tree_line",
                R"({"path":"/r","filePath":"f","staged":false,"line":{"newLine":3}})",
                "invalid args `line` for command `move_working_tree_line`: missing field `kind`"},
        RowCall{
            "OptionalRecordAsArrayOfNulls", "send_codex_turn",
            R"({"sessionId":"s","text":"t","imagePaths":[],"options":[null,null,null,null,null,null]})",
            "(accepted)"},
        RowCall{"OptionalRecordNull", "steer_codex_turn",
                R"({"sessionId":"s","turnId":"t","text":"x","imagePaths":[],"skill":null})",
                "(accepted)"},
        RowCall{"NestedListElementTooShort", "execute_stack_push", kStackPlan + R"([["a","b"]]}})",
                "invalid args `expected` for command `execute_stack_push`: invalid length 2, "
                "expected struct StackPushBranch with 3 elements"},
        RowCall{"NestedListElementsMixForms", "execute_stack_push",
                kStackPlan + R"([["a","b","c"],{"branch":"d","head":"e","remoteTarget":"f"}]}})",
                "(accepted)"},
        RowCall{"RecordListGivenAMap", "query_hosting_pr_comparisons", R"({"requests":{}})",
                "invalid args `requests` for command `query_hosting_pr_comparisons`: invalid "
                "type: map, expected a sequence"},
        RowCall{"NestedRecordOfTheWrongType", "query_available_agents",
                R"({"settings":{"claude":7}})",
                "invalid args `settings` for command `query_available_agents`: invalid type: "
                "integer `7`, expected struct AgentProviderDetectionSettings"},
        RowCall{"JsonValuesMayBeNull", "respond_codex_request",
                R"({"sessionId":"s","requestId":null,"result":null})", "(accepted)"},
        RowCall{"OptionalJsonMissing", "send_claude_turn", R"({"sessionId":"s","text":"t"})",
                "(accepted)"},
        RowCall{"RequiredJsonMissing", "respond_claude_request",
                R"({"sessionId":"s","requestId":"r"})",
                "invalid args `result` for command `respond_claude_request`: command "
                "respond_claude_request missing required key result"},
        RowCall{"EarlierKeysFirst", "query_commit_details", R"({"generation":"x"})",
                "invalid args `path` for command `query_commit_details`: command "
                "query_commit_details missing required key path"},
        RowCall{"OptionalEnumOfNoVariant", "fetch_all_remotes", R"({"path":"/r","tags":"every"})",
                "invalid args `tags` for command `fetch_all_remotes`: unknown variant `every`, "
                "expected one of `normal`, `all`, `none`"},
        RowCall{"PushTagModeOfOneVariant", "push_scoped_tags",
                R"({"path":"/r","remote":"o","mode":"all"})",
                "invalid args `mode` for command `push_scoped_tags`: unknown variant `all`, "
                "expected `recent`"}),
    [](const ::testing::TestParamInfo<RowCall>& info) { return info.param.name; });

}  // namespace
}  // namespace vellumark

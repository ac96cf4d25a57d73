/*
 * Checks how ArgumentReader turns the keys of a command payload into typed values, and the exact
 * wording it answers when it refuses one. The refusals sit in a table: a row supplies the JSON
 * text, the command name and a typed read, and one parameterised body compares the resulting
 * message in full. The plain tests below cover what the table does not: payloads made of raw
 * bytes, absent optionals, the two spellings of an enum, and successful reads. Throughout, a
 * payload is parsed first and a reader is then built over it with the command name, which
 * reappears in the failure messages.
 */
#include "records/argument_reader.h"
#include "records/argument_types.h"
#include "records/read_outcome.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace vellumark::records {
namespace {

// Turns JSON text into a payload for the tests that expect parsing to succeed. It returns a value,
// so it cannot use an ASSERT macro, which needs a void function; a parse failure is recorded and
// the test carries on.
CommandPayload payload(std::string_view text) {
  auto parsed = CommandPayload::from_text(text);
  // The streamed part is evaluated only when the expectation fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  // After a failed parse the caller still needs some payload. The raw bytes one holds no
  // arguments, so later reads fail too instead of dereferencing an empty result.
  return parsed ? std::move(*parsed) : CommandPayload::raw_bytes();
}

// One argument read from one payload, reduced to its outcome: the failure message, or
// "(accepted)".
struct RefusedArgument {
  // Becomes the suffix of the test name, so it must be unique within the table and made of letters
  // and digits.
  std::string name;
  // Repeated inside the expected message, so changing one means changing the other.
  std::string command;
  // JSON text that must itself parse; the refusal under test comes from reading an argument, not
  // from parsing.
  std::string payload;
  // The typed read to try. Holding it as a function lets rows that call u64, bytes or enumeration
  // share one test body, although those methods return different types.
  std::function<std::string(const ArgumentReader&)> read;
  // The whole expected text, including the prefix that names the argument and the command.
  std::string message;
};

class RefusedArgumentTest : public ::testing::TestWithParam<RefusedArgument> {};

// Parses the row's payload, builds a reader for its command and runs the row's read. Equality on
// the full string means that any change of wording in the reader shows up here.
TEST_P(RefusedArgumentTest, AnswersTheCompleteMessage) {
  const RefusedArgument& c = GetParam();
  // Kept in a named variable so that the payload outlives the reader built from it on the next
  // line.
  CommandPayload request = payload(c.payload);
  ArgumentReader reader(c.command, request);
  EXPECT_EQ(c.read(reader), c.message);
}

// These references live at namespace scope so that the captureless lambdas in the table can use
// them. The variants in order are show, ignoreChanges and ignoreAll, and reads answer a position
// in that order.
const EnumSpec& whitespace = argument_enum(ArgumentEnum::PatchWhitespace);
// Two variants, before and after, which gives the message its "`before` or `after`" form without
// "one of".
const EnumSpec& placement = argument_enum(ArgumentEnum::CommitReorderPlacement);
// A single variant, recent, so the message names it alone: "expected `recent`".
const EnumSpec& tag_mode = argument_enum(ArgumentEnum::PushTagMode);

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, RefusedArgumentTest,
    ::testing::Values(
        RefusedArgument{"GenerationNull", "query_commit_history", R"({"generation":null})",
                        [](const ArgumentReader& r) { return failure_of(r.u64("generation")); },
                        "invalid args `generation` for command `query_commit_history`: invalid "
                        "type: null, expected u64"},
        RefusedArgument{"GenerationString", "query_commit_history", R"({"generation":"12"})",
                        [](const ArgumentReader& r) { return failure_of(r.u64("generation")); },
                        "invalid args `generation` for command `query_commit_history`: invalid "
                        "type: string \"12\", expected u64"},
        RefusedArgument{"GenerationMissing", "query_commit_history", R"({"cursor":null})",
                        [](const ArgumentReader& r) { return failure_of(r.u64("generation")); },
                        "invalid args `generation` for command `query_commit_history`: command "
                        "query_commit_history missing required key generation"},
        RefusedArgument{"GenerationTooLarge", "query_commit_history",
                        R"({"generation":18446744073709551616})",
                        [](const ArgumentReader& r) { return failure_of(r.u64("generation")); },
                        "invalid args `generation` for command `query_commit_history`: invalid "
                        "type: floating point `1.8446744073709552e19`, expected u64"},
        RefusedArgument{"GenerationMinusZero", "query_commit_history", R"({"generation":-0})",
                        [](const ArgumentReader& r) { return failure_of(r.u64("generation")); },
                        "invalid args `generation` for command `query_commit_history`: invalid "
                        "type: floating point `-0.0`, expected u64"},
        RefusedArgument{"GenerationGivenTwice", "query_commit_history",
                        R"({"generation":1,"generation":2})",
                        [](const ArgumentReader& r) { return failure_of(r.u64("generation")); },
                        "invalid args `generation` for command `query_commit_history`: "
                        "duplicate field `generation`"},
        RefusedArgument{"WhitespaceObjectValueOne", "query_commit_file_patch",
                        R"({"whitespace":{"ignoreAll":1}})",
                        [](const ArgumentReader& r) {
                          // The key ignoreAll is a known variant, so the refusal comes from its
                          // value: the object form accepts null there, and 1 is not null.
                          return failure_of(r.enumeration("whitespace", whitespace));
                        },
                        "invalid args `whitespace` for command `query_commit_file_patch`: "
                        "invalid type: integer `1`, expected unit"},
        RefusedArgument{"WhitespaceCapitalised", "query_commit_file_patch",
                        R"({"whitespace":"IgnoreAll"})",
                        [](const ArgumentReader& r) {
                          // Variant names match by exact case, so IgnoreAll is unknown although
                          // ignoreAll exists.
                          return failure_of(r.enumeration("whitespace", whitespace));
                        },
                        "invalid args `whitespace` for command `query_commit_file_patch`: "
                        "unknown variant `IgnoreAll`, expected one of `show`, `ignoreChanges`, "
                        "`ignoreAll`"},
        RefusedArgument{"WhitespaceObjectUnknownKey", "query_commit_file_patch",
                        R"({"whitespace":{"all":null}})",
                        [](const ArgumentReader& r) {
                          // The value is null as required, which leaves the key as the only reason
                          // to refuse. The message is the same as for an unknown name given as a
                          // string.
                          return failure_of(r.enumeration("whitespace", whitespace));
                        },
                        "invalid args `whitespace` for command `query_commit_file_patch`: "
                        "unknown variant `all`, expected one of `show`, `ignoreChanges`, "
                        "`ignoreAll`"},
        RefusedArgument{"WhitespaceEmptyObject", "query_commit_file_patch", R"({"whitespace":{}})",
                        [](const ArgumentReader& r) {
                          // No key at all gets the same answer as too many: the object must hold
                          // exactly one.
                          return failure_of(r.enumeration("whitespace", whitespace));
                        },
                        "invalid args `whitespace` for command `query_commit_file_patch`: "
                        "invalid value: map, expected map with a single key"},
        RefusedArgument{"WhitespaceTwoKeys", "query_commit_file_patch",
                        R"({"whitespace":{"show":null,"ignoreAll":null}})",
                        [](const ArgumentReader& r) {
                          // Both keys are valid variants holding null, so only their number can
                          // cause the refusal.
                          return failure_of(r.enumeration("whitespace", whitespace));
                        },
                        "invalid args `whitespace` for command `query_commit_file_patch`: "
                        "invalid value: map, expected map with a single key"},
        RefusedArgument{"WhitespaceNull", "query_commit_file_patch", R"({"whitespace":null})",
                        [](const ArgumentReader& r) {
                          // A required enum refuses null as a wrong type. The optional read treats
                          // null as absent instead, as a later test shows.
                          return failure_of(r.enumeration("whitespace", whitespace));
                        },
                        "invalid args `whitespace` for command `query_commit_file_patch`: "
                        "invalid type: null, expected string or map"},
        RefusedArgument{"WhitespaceNumber", "query_commit_file_patch", R"({"whitespace":[0]})",
                        [](const ArgumentReader& r) {
                          // The value is an array, so the message speaks of a sequence and does
                          // not look at the 0 inside it.
                          return failure_of(r.enumeration("whitespace", whitespace));
                        },
                        "invalid args `whitespace` for command `query_commit_file_patch`: "
                        "invalid type: sequence, expected string or map"},
        RefusedArgument{"PlacementMiddle", "plan_commit_reorder", R"({"placement":"middle"})",
                        [](const ArgumentReader& r) {
                          // With two variants the choices are joined by "or"; three or more are
                          // listed after "one of".
                          return failure_of(r.enumeration("placement", placement));
                        },
                        "invalid args `placement` for command `plan_commit_reorder`: unknown "
                        "variant `middle`, expected `before` or `after`"},
        RefusedArgument{
            "TagModeAll", "push_scoped_tags", R"({"mode":"all"})",
            [](const ArgumentReader& r) { return failure_of(r.enumeration("mode", tag_mode)); },
            "invalid args `mode` for command `push_scoped_tags`: unknown variant "
            "`all`, expected `recent`"},
        RefusedArgument{"HunkIndexNegative", "apply_working_tree_hunk", R"({"hunkIndex":-1})",
                        [](const ArgumentReader& r) { return failure_of(r.usize("hunkIndex")); },
                        "invalid args `hunkIndex` for command `apply_working_tree_hunk`: invalid "
                        "value: integer `-1`, expected usize"},
        RefusedArgument{"HunkIndexFraction", "apply_working_tree_hunk", R"({"hunkIndex":1.5})",
                        [](const ArgumentReader& r) { return failure_of(r.usize("hunkIndex")); },
                        "invalid args `hunkIndex` for command `apply_working_tree_hunk`: invalid "
                        "type: floating point `1.5`, expected usize"},
        RefusedArgument{"ColsTooLarge", "resize_terminal", R"({"cols":70000})",
                        [](const ArgumentReader& r) { return failure_of(r.u16("cols")); },
                        "invalid args `cols` for command `resize_terminal`: invalid value: "
                        "integer `70000`, expected u16"},
        RefusedArgument{
            "ContextLinesTooLarge", "query_working_tree_file_patch",
            R"({"contextLines":4294967296})",
            [](const ArgumentReader& r) { return failure_of(r.optional_u32("contextLines")); },
            "invalid args `contextLines` for command `query_working_tree_file_patch`: "
            "invalid value: integer `4294967296`, expected u32"},
        RefusedArgument{
            "StringListGivenOneString", "query_commit_history", R"({"pinnedBranches":"main"})",
            [](const ArgumentReader& r) { return failure_of(r.string_list("pinnedBranches")); },
            "invalid args `pinnedBranches` for command `query_commit_history`: "
            "invalid type: string \"main\", expected a sequence"},
        RefusedArgument{
            "StringListElement", "query_commit_history", R"({"pinnedBranches":["main",7]})",
            [](const ArgumentReader& r) { return failure_of(r.string_list("pinnedBranches")); },
            "invalid args `pinnedBranches` for command `query_commit_history`: "
            "invalid type: integer `7`, expected a string"},
        RefusedArgument{"PathListElement", "save_repository_session", R"({"paths":[null]})",
                        [](const ArgumentReader& r) { return failure_of(r.path_list("paths")); },
                        "invalid args `paths` for command `save_repository_session`: invalid "
                        "type: null, expected path string"},
        RefusedArgument{
            "ActivePathNumber", "save_repository_session", R"({"activePath":5})",
            [](const ArgumentReader& r) { return failure_of(r.optional_path("activePath")); },
            "invalid args `activePath` for command `save_repository_session`: invalid "
            "type: integer `5`, expected path string"},
        RefusedArgument{"BytesAboveAByte", "save_agent_clipboard_image", R"({"bytes":[137,256]})",
                        [](const ArgumentReader& r) { return failure_of(r.bytes("bytes")); },
                        "invalid args `bytes` for command `save_agent_clipboard_image`: invalid "
                        "value: integer `256`, expected u8"},
        RefusedArgument{"BytesGivenText", "save_agent_clipboard_image", R"({"bytes":"PNG"})",
                        [](const ArgumentReader& r) { return failure_of(r.bytes("bytes")); },
                        "invalid args `bytes` for command `save_agent_clipboard_image`: invalid "
                        "type: string \"PNG\", expected a sequence"},
        RefusedArgument{"MapGivenList", "dispatch_hosting_workflow", R"({"inputs":[]})",
                        [](const ArgumentReader& r) { return failure_of(r.json_map("inputs")); },
                        "invalid args `inputs` for command `dispatch_hosting_workflow`: invalid "
                        "type: sequence, expected a map"},
        RefusedArgument{"BooleanGivenText", "query_hosting_pull_requests", R"({"closed":"true"})",
                        [](const ArgumentReader& r) { return failure_of(r.boolean("closed")); },
                        "invalid args `closed` for command `query_hosting_pull_requests`: "
                        "invalid type: string \"true\", expected a boolean"},
        RefusedArgument{"StringGivenObject", "open_repository", R"({"path":{"a":1}})",
                        [](const ArgumentReader& r) { return failure_of(r.string("path")); },
                        "invalid args `path` for command `open_repository`: invalid type: map, "
                        "expected a string"},
        RefusedArgument{"StringWithControlsShown", "open_repository",
                        R"({"path":1,"title":"a\u0001\"b"})",
                        [](const ArgumentReader& r) { return failure_of(r.u64("title")); },
                        "invalid args `title` for command `open_repository`: invalid type: "
                        "string \"a\\u{1}\\\"b\", expected u64"}),
    [](const ::testing::TestParamInfo<RefusedArgument>& info) { return info.param.name; });

// A raw bytes payload has no keys to look up, so a required read fails with a message that says
// so, rather than reporting a missing key.
TEST(ArgumentReaderTest, ABytesPayloadHasNoArguments) {
  CommandPayload raw = CommandPayload::raw_bytes();
  ArgumentReader reader("save_agent_clipboard_image", raw);
  std::string expected =
      "invalid args `bytes` for command `save_agent_clipboard_image`: command "
      "save_agent_clipboard_image expected a value for key bytes but the IPC call used a bytes "
      "payload";
  EXPECT_EQ(reader.bytes("bytes").error(), expected);
  // The optional read fails here as well. has_value() is asked of the outer result, so false means
  // an error, not an absent argument; an absent one would be a success holding an empty optional.
  EXPECT_FALSE(reader.optional_string("bytes").has_value());
}

// Optional reads answer two layers: the outer one tells whether the read succeeded, the inner one
// whether a value was given. Null and a missing key must both give a success with an empty inner
// layer.
TEST(ArgumentReaderTest, NullAndAMissingKeyBothMakeAnOptionalAbsent) {
  for (std::string_view text : {R"({"cursor":null,"generation":1})", R"({"generation":1})"}) {
    CommandPayload request = payload(text);
    ArgumentReader reader("query_commit_history", request);
    auto cursor = reader.optional_string("cursor");
    // Must stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(cursor.has_value()) << cursor.error();
    EXPECT_FALSE(cursor->has_value());
    // Neither text has a limit or a tags key, so these two reads check the missing case for a
    // number and an enum on both passes.
    EXPECT_EQ(reader.optional_u64("limit").value(), std::nullopt);
    EXPECT_EQ(
        reader.optional_enumeration("tags", argument_enum(ArgumentEnum::FetchTagMode)).value(),
        std::nullopt);
  }
}

// Both spellings must give the same result, so callers need not know which one the payload used.
TEST(ArgumentReaderTest, AnEnumIsAVariantNameOrASingleKeyObjectHoldingNull) {
  for (std::string_view text :
       {R"({"whitespace":"ignoreAll"})", R"({"whitespace":{"ignoreAll":null}})"}) {
    CommandPayload request = payload(text);
    ArgumentReader reader("query_commit_file_patch", request);
    // The value is the variant's position: show is 0, ignoreChanges 1, ignoreAll 2. The streamed
    // text tells which spelling failed.
    EXPECT_EQ(reader.enumeration("whitespace", whitespace).value(), 2u) << text;
  }
}

TEST(ArgumentReaderTest, ReadsTheValuesOfEveryKind) {
  // Several values sit on an edge: 18446744073709551615 and 65535 are the largest u64 and u16,
  // names holds an empty string, and paths is an empty array.
  CommandPayload request = payload(R"({
    "path": "/repo", "cursor": "c", "amend": true, "generation": 18446744073709551615,
    "hunkIndex": 3, "cols": 65535, "activePath": "src/a.cpp", "names": ["a", ""], "paths": [],
    "bytes": [137, 80, 0, 255], "payload": {"x": [1, null]}, "inputs": {"ref": "main"},
    "mode": {"recent": null}})");
  // The command name is arbitrary, since the reads below succeed and no message shows it.
  ArgumentReader reader("some_command", request);
  EXPECT_EQ(reader.string("path").value(), "/repo");
  // Comparing an optional with a plain string is true only if the optional holds a value, so this
  // also proves that the cursor was found.
  EXPECT_EQ(reader.optional_string("cursor").value(), "c");
  EXPECT_EQ(reader.boolean("amend").value(), true);
  EXPECT_EQ(reader.u64("generation").value(), 18446744073709551615u);
  EXPECT_EQ(reader.usize("hunkIndex").value(), 3u);
  EXPECT_EQ(reader.u16("cols").value(), 65535u);
  EXPECT_EQ(reader.optional_path("activePath").value(), "src/a.cpp");
  // The empty string stays in the list as an element of its own.
  EXPECT_EQ(reader.string_list("names").value(), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(reader.path_list("paths").value().empty());
  // The length 4 is needed because the third byte is zero; without it the string would end after
  // P. The numbers 137, 80, 0 and 255 become the bytes 0x89, P, 0 and 0xff.
  EXPECT_EQ(reader.bytes("bytes").value(), std::string("\x89P\0\xff", 4));
  // Comparing the dumped text shows that nested values, including the null in the array, come
  // through unchanged and that the spacing of the input is dropped.
  EXPECT_EQ(reader.json_value("payload").value().dump(), R"({"x":[1,null]})");
  EXPECT_EQ(reader.json_map("inputs").value().dump(), R"({"ref":"main"})");
  // Reads the object spelling; recent is the first variant, hence 0.
  EXPECT_EQ(reader.enumeration("mode", tag_mode).value(), 0u);
}

}  // namespace
}  // namespace vellumark::records

/*
 * Checks the compact text that describes a command's arguments, and the validation driven by it.
 * The first two tests parse signatures and look at the resulting list or at the refusal. The table
 * then runs the whole path: a signature and a payload are parsed, a reader is built over the
 * payload, and validate_arguments reads the arguments in signature order until one fails.
 */
#include "records/argument_signature.h"

#include <string>

#include <gtest/gtest.h>

namespace vellumark::records {
namespace {

// An entry is a key, a kind and, for enums and records, a type name, separated by colons. A
// question mark after the kind makes it optional, and a space after a comma is accepted.
TEST(ArgumentSignatureTest, ParsesEveryKindInOrder) {
  auto signature = parse_argument_signature(
      "path:string, cursor:string?,amend:bool,generation:u64,limit:u64?,hunkIndex:usize,"
      "cols:u16,activePath:path?,names:strings,paths:paths,bytes:bytes,payload:json,inputs:map,"
      "whitespace:enum:PatchWhitespace,tags:enum?:FetchTagMode,"
      "targetLine:record:WorkingTreeMoveTargetLine,options:record?:CodexTurnOptions,"
      "items:records:InteractiveRebaseTodoItem,other:record:SomethingNew,extra:json?,"
      "context:u32?,limit2:usize?,staged:bool?");
  ASSERT_TRUE(signature.has_value()) << signature.error();
  const auto& arguments = signature->arguments;
  // Must stop the test on a wrong count, because the lines below index up to 22.
  ASSERT_EQ(arguments.size(), 23u);
  EXPECT_EQ(arguments[0].key, "path");
  EXPECT_EQ(arguments[1].kind, ArgumentKind::OptionalString);
  EXPECT_EQ(arguments[13].kind, ArgumentKind::Enum);
  // Compares addresses, so argument_enum must answer the same object on each call, not an equal
  // copy.
  EXPECT_EQ(arguments[13].enum_spec, &argument_enum(ArgumentEnum::PatchWhitespace));
  EXPECT_EQ(arguments[14].kind, ArgumentKind::OptionalEnum);
  // The number of members a known record type has, which later limits the length of its array
  // form.
  EXPECT_EQ(arguments[15].record_members, 1u);
  EXPECT_EQ(arguments[16].record_members, 6u);
  EXPECT_EQ(arguments[17].kind, ArgumentKind::Records);
  EXPECT_EQ(arguments[17].record_members, 3u);
  // An unknown record name still parses, but carries no member count. An unknown enum name is
  // refused instead, as the next test shows.
  EXPECT_EQ(arguments[18].record_members, std::nullopt);
  EXPECT_EQ(arguments[19].kind, ArgumentKind::OptionalJson);
  EXPECT_EQ(arguments[20].kind, ArgumentKind::OptionalU32);
  EXPECT_EQ(arguments[21].kind, ArgumentKind::OptionalUsize);
  EXPECT_EQ(arguments[22].kind, ArgumentKind::OptionalBoolean);

  // A dash stands for a command without arguments; an empty text is refused.
  auto none = parse_argument_signature("-");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->arguments.empty());
}

// The texts fail, in order, for: no entry, no kind, an empty key, an unknown kind, a repeated key,
// an enum without a name, an unknown enum, a record without a name, a name on a kind that takes
// none, and a trailing comma.
TEST(ArgumentSignatureTest, RefusesMalformedSignatures) {
  for (std::string_view text :
       {"", "path", ":string", "path:text", "a:string,a:u64", "mode:enum", "mode:enum:NoSuchEnum",
        "plan:record", "path:string:Name", "a:string,"}) {
    EXPECT_FALSE(parse_argument_signature(text).has_value()) << text;
  }
}

struct Validation {
  std::string signature;
  std::string payload;
  std::string outcome;  // "(accepted)" or the failure message
};

class ValidationTest : public ::testing::TestWithParam<Validation> {};

TEST_P(ValidationTest, ReadsEachArgumentInOrderAndAnswersTheFirstFailure) {
  auto signature = parse_argument_signature(GetParam().signature);
  ASSERT_TRUE(signature.has_value()) << signature.error();
  auto payload = CommandPayload::from_text(GetParam().payload);
  ASSERT_TRUE(payload.has_value()) << payload.error();
  // The command name is the same for all rows, so it appears in each expected failure.
  ArgumentReader reader("move_working_tree_line", *payload);
  auto valid = validate_arguments(*signature, reader);
  // The explicit std::string gives both branches a string to compare; error() is reached only when
  // validation failed.
  EXPECT_EQ(valid ? std::string("(accepted)") : valid.error(), GetParam().outcome);
}

// Names targetLine, so rows using it must make that argument the one that fails.
const std::string kPrefix = "invalid args `targetLine` for command `move_working_tree_line`: ";

// Records are checked by shape only. An object may hold extra keys, while an array needs one
// element per member: [7] fits the single member of WorkingTreeMoveTargetLine, [] and [1,2] do
// not, and SomethingNew, with no known count, takes five. A required json argument accepts null
// but not a missing key. Order shows where two arguments are wrong: the missing path is reported,
// not the bad generation after it.
INSTANTIATE_TEST_SUITE_P(
    Signatures, ValidationTest,
    ::testing::Values(
        Validation{"-", "{}", "(accepted)"},
        Validation{"targetLine:record:WorkingTreeMoveTargetLine",
                   R"({"targetLine":{"newLine":1,"other":2}})", "(accepted)"},
        Validation{"targetLine:record:WorkingTreeMoveTargetLine", R"({"targetLine":[7]})",
                   "(accepted)"},
        Validation{
            "targetLine:record:WorkingTreeMoveTargetLine", R"({"targetLine":[]})",
            kPrefix + "invalid length 0, expected struct WorkingTreeMoveTargetLine with 1 element"},
        Validation{"targetLine:record:WorkingTreeMoveTargetLine", R"({"targetLine":[1,2]})",
                   kPrefix + "invalid length 2, expected fewer elements in array"},
        Validation{
            "targetLine:record:WorkingTreeMoveTargetLine", R"({"targetLine":true})",
            kPrefix + "invalid type: boolean `true`, expected struct WorkingTreeMoveTargetLine"},
        Validation{"targetLine:record?:SomethingNew", R"({"targetLine":[1,2,3,4,5]})",
                   "(accepted)"},
        Validation{"targetLine:record?:SomethingNew", R"({"targetLine":null})", "(accepted)"},
        Validation{"targetLine:records:StackPushBranch", R"({"targetLine":[["a","b"]]})",
                   kPrefix + "invalid length 2, expected struct StackPushBranch with 3 elements"},
        Validation{"targetLine:records:StackPushBranch", R"({"targetLine":{}})",
                   kPrefix + "invalid type: map, expected a sequence"},
        Validation{"line:record:WorkingTreeEditableLineSelection,targetLine:u64",
                   R"({"line":{"kind":"context"},"targetLine":"3"})",
                   kPrefix + "invalid type: string \"3\", expected u64"},
        Validation{"options:json?,payload:json", R"({"options":null,"payload":null})",
                   "(accepted)"},
        Validation{"options:json?,targetLine:json", R"({})",
                   kPrefix + "command move_working_tree_line missing required key targetLine"},
        Validation{"path:string,generation:u64", R"({"generation":"x"})",
                   "invalid args `path` for command `move_working_tree_line`: command "
                   "move_working_tree_line missing required key path"},
        Validation{"path:string?,whitespace:enum:PatchWhitespace,cols:u16,tags:enum?:FetchTagMode",
                   R"({"whitespace":{"show":null},"cols":80,"tags":"every"})",
                   "invalid args `tags` for command `move_working_tree_line`: unknown variant "
                   "`every`, expected one of `normal`, `all`, `none`"}));

}  // namespace
}  // namespace vellumark::records

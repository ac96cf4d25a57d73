/*
 * Exercises record decoding from two sources: whole JSON texts through read_record_from_text, and
 * single command arguments through ArgumentReader. Both run the same kind of RecordDecoder, which
 * holds a name for messages, the list of keys and a function that pulls members from a
 * RecordReader and stops at the first failure. A record may come as an object or as an array whose
 * elements follow the key list. Failures from a text end with the line and column where reading
 * stopped, while failures from an argument begin with the argument and command names.
 */
#include "records/record_reader.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/argument_reader.h"
#include "records/argument_types.h"
#include "records/read_outcome.h"

namespace vellumark::records {
namespace {

// Record types shaped like the cursor, its roots, a state file and the argument records, to
// exercise every member form.
struct Root {
  // The decoder reads this from the key fullName; the keys belong to the decoder, not to the
  // struct.
  std::string full_name;
  std::string target;
  // Lets the tests compare whole lists of roots in one expectation.
  bool operator==(const Root&) const = default;
};

struct Cursor {
  std::string query;
  std::vector<Root> roots;
  std::uint64_t offset = 0;
  std::vector<std::optional<std::string>> lanes;
  std::vector<std::optional<std::string>> labels;
  std::vector<std::uint64_t> reusable_at;
};

// The key order is also the element order of the array form, so ["HEAD","abc"] gives full_name
// HEAD and target abc. The name HistoryRoot shows up in messages such as "expected struct
// HistoryRoot".
const RecordDecoder<Root> kRoot{
    "HistoryRoot", {"fullName", "target"}, [](RecordReader& r) -> Decoded<Root> {
      auto full_name = r.string("fullName");
      // Each read is checked before its value is used, since dereferencing a failed std::expected
      // is undefined.
      if (!full_name) return std::unexpected(full_name.error());
      auto target = r.string("target");
      if (!target) return std::unexpected(target.error());
      return Root{*full_name, *target};
    }};

// The first four keys are required and the last two have defaults. Those two must stay at the end,
// because an array can leave out trailing elements but not ones in the middle.
const RecordDecoder<Cursor> kCursor{
    "HistoryCursor",
    {"query", "roots", "offset", "lanes", "laneBranchLabels", "laneBranchReusableAt"},
    [](RecordReader& r) -> Decoded<Cursor> {
      Cursor cursor;
      auto query = r.string("query");
      if (!query) return std::unexpected(query.error());
      // Each element goes through kRoot, so a root may itself be an object or an array, whichever
      // form the cursor has.
      auto roots = r.record_list("roots", kRoot);
      if (!roots) return std::unexpected(roots.error());
      auto offset = r.u64("offset");
      if (!offset) return std::unexpected(offset.error());
      // Shared by the two lists whose elements may be null. A null element is kept as nullopt and
      // not dropped, so the later elements keep their positions.
      auto optional_texts = [](const JsonNode& node) {
        return decode_list(node, nullable(decode_string));
      };
      auto lanes = r.member("lanes", optional_texts);
      if (!lanes) return std::unexpected(lanes.error());
      // member_or supplies the empty list when the member is left out, in the object form and in a
      // shorter array alike.
      auto labels = r.member_or("laneBranchLabels", {}, optional_texts);
      if (!labels) return std::unexpected(labels.error());
      // The elements here are not nullable, unlike those of the two lists above.
      auto reusable = r.member_or("laneBranchReusableAt", {}, [](const JsonNode& node) {
        return decode_list(node, decode_u64);
      });
      if (!reusable) return std::unexpected(reusable.error());
      return Cursor{*query, *roots, *offset, *lanes, *labels, *reusable};
    }};

struct MoveTarget {
  std::optional<std::uint64_t> new_line;
};

// An optional member may be missing from an object, yet in the array form it still needs its
// element: {} is accepted, while [] fails with length 0.
const RecordDecoder<MoveTarget> kMoveTarget{
    "WorkingTreeMoveTargetLine", {"newLine"}, [](RecordReader& r) -> Decoded<MoveTarget> {
      auto new_line = r.optional_u64("newLine");
      if (!new_line) return std::unexpected(new_line.error());
      return MoveTarget{*new_line};
    }};

struct StateFile {
  std::uint32_t version = 0;
  std::optional<std::string> backend;
};

const RecordDecoder<StateFile> kStateFile{
    "ReadBackendState", {"version", "backend"}, [](RecordReader& r) -> Decoded<StateFile> {
      // u32 narrows the accepted range, so 4294967295 passes and 4294967296 is refused instead of
      // being cut down to 0.
      auto version = r.u32("version");
      if (!version) return std::unexpected(version.error());
      auto backend = r.optional_string("backend");
      if (!backend) return std::unexpected(backend.error());
      return StateFile{*version, *backend};
    }};

struct SearchPosition {
  std::optional<std::string> after;
  bool done = false;
};

// The closing true makes the decoder refuse keys outside its list. The other decoders here leave
// it out and ignore such keys.
const RecordDecoder<SearchPosition> kSearchPosition{"InboxSearchPosition",
                                                    {"after", "done"},
                                                    [](RecordReader& r) -> Decoded<SearchPosition> {
                                                      auto after = r.optional_string("after");
                                                      if (!after)
                                                        return std::unexpected(after.error());
                                                      // done falls back to false when the key is missing,
                                                      // so {"after":...} alone is a complete record.
                                                      auto done = r.member_or("done", false,
                                                                              decode_boolean);
                                                      if (!done)
                                                        return std::unexpected(done.error());
                                                      return SearchPosition{*after, *done};
                                                    },
                                                    true};

TEST(RecordFromTextTest, ReadsACursorWithItsDefaultsAndBlanksAround) {
  auto cursor = read_record_from_text(
      "\n {\"query\":\"fix\",\"roots\":[{\"fullName\":\"HEAD\",\"target\":\"abc\"}],"
      "\"offset\":200,\"lanes\":[\"abc\",null]} \t\r\n",
      kCursor);
  // The streamed error() is evaluated just when the assertion fails, so it is not called on a
  // result that holds a value.
  ASSERT_TRUE(cursor.has_value()) << cursor.error();
  EXPECT_EQ(cursor->query, "fix");
  EXPECT_EQ(cursor->roots, (std::vector<Root>{{"HEAD", "abc"}}));
  EXPECT_EQ(cursor->offset, 200u);
  // The null lane survives as an empty optional in second place.
  EXPECT_EQ(cursor->lanes, (std::vector<std::optional<std::string>>{"abc", std::nullopt}));
  EXPECT_TRUE(cursor->labels.empty());
  EXPECT_TRUE(cursor->reusable_at.empty());
}

TEST(RecordFromTextTest, ArrayFormTakesFourToSixElements) {
  // Four elements reach as far as lanes, so both defaulted lists stay empty. The root inside is in
  // array form as well.
  auto four = read_record_from_text(R"(["q",[["HEAD","abc"]],5,[]])", kCursor);
  ASSERT_TRUE(four.has_value()) << four.error();
  EXPECT_EQ(four->roots, (std::vector<Root>{{"HEAD", "abc"}}));
  EXPECT_TRUE(four->reusable_at.empty());

  auto six = read_record_from_text(R"(["q",[],5,[null],["main"],[3]])", kCursor);
  ASSERT_TRUE(six.has_value()) << six.error();
  EXPECT_EQ(six->labels, (std::vector<std::optional<std::string>>{"main"}));
  EXPECT_EQ(six->reusable_at, (std::vector<std::uint64_t>{3}));
}

// Columns count from 1. A wrong scalar is reported at its last character: in the row with
// "offset":"5" the value ends at column 36. A wrong list or map is reported just before its
// opening bracket: "roots":{} opens at column 22 and the message says 21. A missing field is
// reported at the closing brace and a duplicate at the end of the repeated key. An array that is
// too short names all 6 elements, though 4 would do, and a seventh element counts as trailing
// characters.
TEST(RecordFromTextTest, RefusesWithTheMessageAndWhereTheReaderStopped) {
  struct Case {
    std::string text;
    std::string message;
  };
  for (const Case& c : {
           Case{"", "EOF while parsing a value at line 1 column 0"},
           Case{R"({"query":"q","roots":[],"offset":5,"lanes":[]} x)",
                "trailing characters at line 1 column 48"},
           Case{R"(["q",[],5])",
                "invalid length 3, expected struct HistoryCursor with 6 elements at line 1 column "
                "10"},
           Case{"[]",
                "invalid length 0, expected struct HistoryCursor with 6 elements at line 1 column "
                "2"},
           Case{R"(["q",[],5,[],[],[],1])", "trailing characters at line 1 column 20"},
           Case{R"("q")",
                "invalid type: string \"q\", expected struct HistoryCursor at line 1 "
                "column 3"},
           Case{R"({"query":"q","roots":[],"lanes":[]})",
                "missing field `offset` at line 1 column 35"},
           Case{R"({"query":"q","roots":[],"offset":"5","lanes":[]})",
                "invalid type: string \"5\", expected u64 at line 1 column 36"},
           Case{R"({"query":"q","roots":{},"offset":5,"lanes":[]})",
                "invalid type: map, expected a sequence at line 1 column 21"},
           Case{R"({"query":"q","roots":[["HEAD"]],"offset":5,"lanes":[]})",
                "invalid length 1, expected struct HistoryRoot with 2 elements at line 1 column "
                "30"},
           Case{R"({"query":"q","roots":[5],"offset":5,"lanes":[]})",
                "invalid type: integer `5`, expected struct HistoryRoot at line 1 column 23"},
           Case{R"({"query":"q","roots":[],"query":"r","offset":5,"lanes":[]})",
                "duplicate field `query` at line 1 column 31"},
           Case{R"({"query":"q","roots":[],"offset":5,"lanes":[1]})",
                "invalid type: integer `1`, expected a string at line 1 column 45"},
           Case{R"({"query":"q","roots":[],"offset":5,"lanes":[],})",
                "trailing comma at line 1 column 47"},
       }) {
    // failure_of turns a wrongly accepted text into "(accepted)", so the mismatch is printed and
    // the remaining rows still run.
    EXPECT_EQ(failure_of(read_record_from_text(c.text, kCursor)), c.message) << c.text;
  }
}

TEST(RecordFromTextTest, AStateFileVersionIsAnUnsigned32BitNumber) {
  // The largest 32-bit value is accepted, and the next one up is refused below.
  auto state =
      read_record_from_text("{\n  \"version\": 4294967295,\n  \"backend\": null\n}", kStateFile);
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(state->version, 4294967295u);

  EXPECT_EQ(failure_of(read_record_from_text("{\n  \"version\": 4294967296\n}", kStateFile)),
            "invalid value: integer `4294967296`, expected u32 at line 2 column 23");
  // The list opens at column 14, and the failure points to the column before it.
  EXPECT_EQ(failure_of(read_record_from_text("{\n  \"version\": [1]\n}", kStateFile)),
            "invalid type: sequence, expected u32 at line 2 column 13");
}

TEST(RecordFromTextTest, RefusesUnknownKeysOnlyWhereTheRecordAsksForIt) {
  // The refusal comes at the end of the unknown key, column 21, before its value is read, and it
  // lists the keys the record does take.
  EXPECT_EQ(failure_of(read_record_from_text(R"({"after":null,"extra":1})", kSearchPosition)),
            "unknown field `extra`, expected `after` or `done` at line 1 column 21");
  // The same extra key passes here, and the absent backend is no failure either.
  auto accepted = read_record_from_text(R"({"version":1,"extra":1})", kStateFile);
  EXPECT_TRUE(accepted.has_value());

  auto defaulted = read_record_from_text(R"({"after":"Y3Vyc29y"})", kSearchPosition);
  ASSERT_TRUE(defaulted.has_value()) << defaulted.error();
  EXPECT_EQ(defaulted->after, "Y3Vyc29y");
  EXPECT_FALSE(defaulted->done);
}

// A record argument read from one payload: the member's value, or the failure.
struct MoveTargetCase {
  std::string payload;
  // Holds nullopt both for an accepted null or missing line and for a refusal, so message is what
  // tells the two apart.
  std::optional<std::uint64_t> new_line;
  std::string message;  // empty when accepted
};

TEST(RecordArgumentTest, ReadsTheObjectAndArrayFormsOfARecord) {
  const std::string prefix = "invalid args `targetLine` for command `move_working_tree_line`: ";
  // The first bad element decides: [-1,2] fails on -1 before its length is looked at, while [1,2]
  // decodes its one member and then fails on the length. Unlike in a text, the surplus is reported
  // as the full length found.
  for (const MoveTargetCase& c : {
           MoveTargetCase{R"({"targetLine":{"newLine":3,"extra":true}})", 3, ""},
           MoveTargetCase{R"({"targetLine":{}})", std::nullopt, ""},
           MoveTargetCase{R"({"targetLine":[4]})", 4, ""},
           MoveTargetCase{R"({"targetLine":[null]})", std::nullopt, ""},
           MoveTargetCase{R"({"targetLine":[]})", std::nullopt,
                          "invalid length 0, expected struct WorkingTreeMoveTargetLine with 1 "
                          "element"},
           MoveTargetCase{R"({"targetLine":[1,2]})", std::nullopt,
                          "invalid length 2, expected fewer elements in array"},
           MoveTargetCase{R"({"targetLine":[-1,2]})", std::nullopt,
                          "invalid value: integer `-1`, expected u64"},
           MoveTargetCase{R"({"targetLine":{"newLine":1.5}})", std::nullopt,
                          "invalid type: floating point `1.5`, expected u64"},
           MoveTargetCase{R"({"targetLine":{"newLine":1,"newLine":2}})", std::nullopt,
                          "duplicate field `newLine`"},
           MoveTargetCase{R"({"targetLine":"x"})", std::nullopt,
                          "invalid type: string \"x\", expected struct WorkingTreeMoveTargetLine"},
           MoveTargetCase{R"({"targetLine":null})", std::nullopt,
                          "invalid type: null, expected struct WorkingTreeMoveTargetLine"},
       }) {
    // Parsing the payload must succeed in each row, even the one that repeats newLine; the
    // duplicate is found when the record is read.
    auto request = CommandPayload::from_text(c.payload);
    ASSERT_TRUE(request.has_value()) << request.error();
    ArgumentReader reader("move_working_tree_line", *request);
    auto target = reader.record("targetLine", kMoveTarget);
    // An empty message marks a row that must be accepted, and just then may the value be looked
    // at.
    if (c.message.empty()) {
      ASSERT_TRUE(target.has_value()) << c.payload << ": " << target.error();
      EXPECT_EQ(target->new_line, c.new_line) << c.payload;
    } else {
      EXPECT_EQ(failure_of(target), prefix + c.message) << c.payload;
    }
  }
}

// The editable line: kind and position in both forms; the shown content, which lets the line
// commands refuse a line that changed under the view, only by its key in the object form.
struct EditableLineCase {
  // JSON for the argument alone; the test wraps it, so ["context",null] becomes
  // {"line":["context",null]}.
  std::string line;
  std::string outcome;  // "(accepted)" or the failure message
  std::optional<std::uint64_t> new_line;
  std::optional<std::string> content;
};

TEST(RecordArgumentTest, ReadsTheEditableLineAsAPairOrAnObjectWithItsContent) {
  const std::string prefix = "invalid args `line` for command `edit_working_tree_line`: ";
  // Takes the decoder the contract registers for this type instead of one written in this file, so
  // the rows pin the real argument's form.
  const auto& decoder =
      contract::argument_record_decoder<contract::WorkingTreeEditableLineSelection>();
  // The array form has exactly two elements. Content as a third is refused with length 3, and a
  // lone kind with length 1, although newLine may be missing from the object form.
  for (const EditableLineCase& c : {
           EditableLineCase{R"(["addition",3])", "(accepted)", 3, std::nullopt},
           EditableLineCase{R"(["context",null])", "(accepted)", std::nullopt, std::nullopt},
           EditableLineCase{R"({"kind":"addition","newLine":3})", "(accepted)", 3, std::nullopt},
           EditableLineCase{R"({"kind":"addition","newLine":3,"content":"+x"})", "(accepted)", 3,
                            "+x"},
           EditableLineCase{R"({"kind":"context"})", "(accepted)", std::nullopt, std::nullopt},
           EditableLineCase{R"(["addition"])",
                            prefix + "invalid length 1, expected struct "
                                     "WorkingTreeEditableLineSelection with 2 elements",
                            std::nullopt, std::nullopt},
           EditableLineCase{R"(["addition",3,"+x"])",
                            prefix + "invalid length 3, expected fewer elements in array",
                            std::nullopt, std::nullopt},
           EditableLineCase{R"({"newLine":3})", prefix + "missing field `kind`", std::nullopt,
                            std::nullopt},
           EditableLineCase{R"({"kind":"addition","newLine":-1})",
                            prefix + "invalid value: integer `-1`, expected u64", std::nullopt,
                            std::nullopt},
           EditableLineCase{R"({"kind":"addition","content":7})",
                            prefix + "invalid type: integer `7`, expected a string", std::nullopt,
                            std::nullopt},
           EditableLineCase{R"(3)",
                            prefix + "invalid type: integer `3`, expected struct "
                                     "WorkingTreeEditableLineSelection",
                            std::nullopt, std::nullopt},
       }) {
    auto request = CommandPayload::from_text(R"({"line":)" + c.line + "}");
    ASSERT_TRUE(request.has_value()) << request.error();
    ArgumentReader reader("edit_working_tree_line", *request);
    auto line = reader.record("line", decoder);
    // Must come before the value is read. It stops the whole test at the first wrong outcome, so
    // later rows don't run.
    ASSERT_EQ(failure_of(line), c.outcome) << c.line;
    // A refused row has no value to compare, so its last two columns are placeholders.
    if (!line) continue;
    EXPECT_EQ(line->new_line, c.new_line) << c.line;
    EXPECT_EQ(line->content, c.content) << c.line;
  }
}

TEST(RecordArgumentTest, ReadsOptionalRecordsAndListsOfRecords) {
  auto request = CommandPayload::from_text(
      R"({"roots":[{"fullName":"HEAD","target":"a"},["refs/heads/x","b"]],"skip":null,)"
      R"("bad":[{"fullName":"HEAD"}]})");
  ASSERT_TRUE(request.has_value());
  ArgumentReader reader("some_command", *request);
  // One list may mix both forms: the first root is an object and the second an array.
  EXPECT_EQ(reader.record_list("roots", kRoot).value(),
            (std::vector<Root>{{"HEAD", "a"}, {"refs/heads/x", "b"}}));
  // A null argument and a missing one both give an empty optional, not a failure.
  EXPECT_EQ(reader.optional_record("skip", kRoot).value(), std::nullopt);
  EXPECT_EQ(reader.optional_record("absent", kRoot).value(), std::nullopt);
  // The failure names the argument but not which element of the list was at fault.
  EXPECT_EQ(failure_of(reader.record_list("bad", kRoot)),
            "invalid args `bad` for command `some_command`: missing field `target`");
  // The same missing key that optional_record accepts is a failure for record, with a message of
  // its own inside the usual prefix.
  EXPECT_EQ(failure_of(reader.record("absent", kRoot)),
            "invalid args `absent` for command `some_command`: command some_command missing "
            "required key absent");
}

}  // namespace
}  // namespace vellumark::records

/*
 * Pins down the reading of two tab-separated tables: argument types first (text rules, enums,
 * records), then command rows whose signatures refer to those types. The command tests share one
 * small type table, so a signature can name only what that table declares. A failed read returns a
 * single text that starts with the table's file name, and the tests compare its wording as well as
 * the failure itself. Helpers that respell names between snake, camel and Pascal case are checked
 * at the end.
 */
#include "records/contract_generator/contract_files.h"

#include <string>

#include <gtest/gtest.h>

namespace vellumark::contract_generator {
namespace {

// In a text row the byte limit follows the rule's name, then whether NUL is allowed, and the last
// column lists the keys the rule covers. A bare key such as `path` holds for every command, while
// `open_repository.target` holds for that command alone. Because of that second form, a command
// table reads successfully against these types only if its `open_repository` row has a `target`
// argument.
constexpr std::string_view kTypes =
    "# comment\n"
    "text\tplain\t100\tno\tyes\t-\n"
    "text\tpath\t10\tno\tyes\tpath,open_repository.target\n"
    "enum\tPatchWhitespace\tshow,ignoreChanges,ignoreAll\n"
    "enum\tFetchTagMode\tnormal,all,none\n"
    "record\tTargetLine\tnewLine:u64?\n"
    "record\tPlan\tbranch:string,lines:records:TargetLine,mode:enum:FetchTagMode\n";

// An ASSERT macro cannot be used here because it returns without a value. A failed read is
// therefore reported and an empty ArgumentTypes handed on, so the calling test continues and may
// fail again for that reason.
ArgumentTypes types() {
  auto read = read_argument_types("argument_types.tsv", kTypes);
  EXPECT_TRUE(read.has_value()) << read.error();
  return read ? *read : ArgumentTypes{};
}

// Puts one signature into a row whose other fields are valid and which is not queued, so the
// arguments are what gets refused. An accepted signature cannot pass for a refused one: neither
// `(read)` nor the table-wide text rule failure begins with `command_table.tsv:1: `.
std::string row_failure(std::string_view arguments) {
  std::string text = "open_repository\t4\tasync\t-\t" + std::string(arguments) + "\n";
  auto rows = read_command_table("command_table.tsv", text, types());
  return rows ? "(read)" : rows.error();
}

TEST(ContractFiles, ReadsEveryKindInOrder) {
  // The second row is queued per repository, so its `path` must be a plain string, and it carries
  // `target` to satisfy the text rule for `open_repository.target`.
  auto rows = read_command_table(
      "command_table.tsv",
      "show_main_window\t1\tsync\t-\t-\n"
      "open_repository\t4\tasync\trepository\tpath:string,cursor:string?,amend:bool,staged:bool?,"
      "generation:u64,limit:u64?,count:u32,context:u32?,hunkIndex:usize,limit2:usize?,cols:u16,"
      "activePath:path?,names:strings,paths:paths,bytes:bytes,payload:json,extra:json?,"
      "inputs:map,whitespace:enum:PatchWhitespace,tags:enum?:FetchTagMode,plan:record:Plan,"
      "target:record?:TargetLine,items:records:Plan\n",
      types());
  ASSERT_TRUE(rows.has_value()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_TRUE((*rows)[0].synchronous);
  EXPECT_TRUE((*rows)[0].arguments.empty());
  EXPECT_FALSE((*rows)[0].queued_per_repository);
  EXPECT_TRUE((*rows)[1].queued_per_repository);
  const auto& arguments = (*rows)[1].arguments;
  // Follows the order of the signature above; adding an argument there means adding its kind at
  // the same position here.
  const Kind expected[] = {Kind::String,       Kind::OptionalString,
                           Kind::Boolean,      Kind::OptionalBoolean,
                           Kind::U64,          Kind::OptionalU64,
                           Kind::U32,          Kind::OptionalU32,
                           Kind::Usize,        Kind::OptionalUsize,
                           Kind::U16,          Kind::OptionalPath,
                           Kind::Strings,      Kind::Paths,
                           Kind::Bytes,        Kind::Json,
                           Kind::OptionalJson, Kind::Map,
                           Kind::Enum,         Kind::OptionalEnum,
                           Kind::Record,       Kind::OptionalRecord,
                           Kind::Records};
  // Stops the test on a different count, since the loop and the fixed indexes below would
  // otherwise read past an end.
  ASSERT_EQ(arguments.size(), std::size(expected));
  for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(arguments[i].kind, expected[i]) << i;
  // Counting from 0, argument 18 is `whitespace` and argument 22 is `items`; the type name is kept
  // without the kind in front of it.
  EXPECT_EQ(arguments[18].type_name, "PatchWhitespace");
  EXPECT_EQ(arguments[22].type_name, "Plan");
}

TEST(ContractFiles, RefusesMalformedSignaturesNamingTheLine) {
  // An empty field is refused, because a command without arguments is written `-`. `a:string,`
  // fails on the empty argument after its comma, and `path:string:Name` gives a type name to a
  // kind that takes none. `mode:record:PatchWhitespace` names a declared type, but an enum, so the
  // name is looked up by kind.
  for (std::string_view text :
       {"", "path", ":string", "path:text", "a:string,a:u64", "mode:enum", "mode:enum:NoSuchEnum",
        "plan:record", "plan:record:NoSuchRecord", "mode:record:PatchWhitespace",
        "path:string:Name", "a:string,", "Path:string"}) {
    std::string failure = row_failure(text);
    EXPECT_TRUE(failure.starts_with("command_table.tsv:1: ")) << text << " -> " << failure;
  }
  EXPECT_EQ(row_failure("mode:enum:NoSuchEnum"),
            "command_table.tsv:1: argument `mode` names the unknown enum `NoSuchEnum`");
  EXPECT_EQ(row_failure("path:string,path:u64"),
            "command_table.tsv:1: argument `path` is listed twice");
}

TEST(ContractFiles, RefusesRowsTheDispatcherCouldNotServe) {
  // None of these tables has `open_repository`, so the fault in the row must be reported before
  // the table-wide check of text rule keys; otherwise that check's message would come out instead.
  // `show` has 4 bytes where at least 8 are needed. The last case shows that an optional
  // `path:string?` does not satisfy a queued row.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Show_main_window\t1\tsync\t-\t-\n", "`Show_main_window` is not a snake_case name"},
      {"show\t1\tsync\t-\t-\n", "`show` is not 8 to 43 bytes long"},
      {"show_main_window\t1\tsometimes\t-\t-\n", "the mode is sync or async"},
      {"show_main_window\t1\tsync\t-\t-\nshow_main_window\t1\tsync\t-\t-\n",
       "`show_main_window` is listed twice"},
      {"show_main_window\tone\tsync\t-\t-\n", "`one` is not a positive number"},
      {"show_main_window\t1\tsync\t-\n",
       "a row has five fields: name, subsystem, mode, queue, arguments"},
      {"show_main_window\t1\tsync\tsoon\t-\n", "the queue is repository or -"},
      // The interface queues a call by its `path`: a queued row must read one, as a string.
      {"show_main_window\t1\tsync\trepository\t-\n",
       "a command queued per repository reads `path` as a string"},
      {"create_tag_here\t9\tasync\trepository\tpath:string?,name:string\n",
       "a command queued per repository reads `path` as a string"},
  };
  for (const auto& [table, message] : cases) {
    auto rows = read_command_table("command_table.tsv", table, types());
    ASSERT_FALSE(rows.has_value()) << table;
    EXPECT_TRUE(rows.error().ends_with(message)) << rows.error();
  }
}

TEST(ContractFiles, GivesEachKeyItsTextRule) {
  ArgumentTypes read = types();
  // The same key `target` gets different rules: `path` in `open_repository`, and the fallback
  // `plain` in `clone_repository`. A key that no rule lists also falls back to `plain`.
  EXPECT_EQ(read.rule_for("clone_repository", "path").name, "path");
  EXPECT_EQ(read.rule_for("clone_repository", "target").name, "plain");
  EXPECT_EQ(read.rule_for("open_repository", "target").name, "path");
  EXPECT_EQ(read.rule_for("", "branch").name, "plain");
  EXPECT_EQ(read.rule_for("open_repository", "path").max_bytes, 10u);
  EXPECT_FALSE(read.rule_for("open_repository", "path").nul_allowed);

  // A rule for one command's key must name a key that command has.
  auto rows =
      read_command_table("command_table.tsv", "open_repository\t4\tasync\t-\tpath:string\n", read);
  ASSERT_FALSE(rows.has_value());
  // This message has no line number, as the check concerns the whole table and not one row.
  EXPECT_EQ(rows.error(),
            "command_table.tsv: the text rule `path` names `open_repository.target`, which no "
            "command has");
}

TEST(ContractFiles, RefusesMalformedTypes) {
  // After the first case, each text that is not itself about the plain rule opens with a valid
  // one, so the failure comes from what follows. Enums and records share one set of names, hence
  // the refusal of `Mode` declared as both. In a record, `|` starts members that must be optional,
  // and a name may not be repeated across it.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"text\tpath\t10\tno\tyes\tpath\n", "the first text rule is plain"},
      {"text\tplain\t100\tno\tyes\t-\ntext\tpath\t10\tno\tyes\tpath\ntext\tid\t5\tno\tno\tpath\n",
       "key `path` follows two text rules"},
      {"text\tplain\t0\tno\tyes\t-\n", "`0` is not a positive number"},
      {"text\tplain\t100\tmaybe\tyes\t-\n", "`maybe` is neither yes nor no"},
      {"text\tplain\t100\tno\tyes\t-\nenum\tMode\ta,a\n", "variant `a` is listed twice"},
      {"text\tplain\t100\tno\tyes\t-\nrecord\tPlan\tinputs:map\n",
       "member `inputs` of `Plan` has a kind records cannot hold"},
      {"text\tplain\t100\tno\tyes\t-\nrecord\tPlan\tnext:record:Missing\n",
       "argument `next` names the unknown record `Missing`"},
      {"text\tplain\t100\tno\tyes\t-\nenum\tMode\ta\nrecord\tMode\tb:string\n",
       "type `Mode` is listed twice"},
      {"text\tplain\t100\tno\tyes\t-\nrecord\tLine\tkind:string|content:string\n",
       "member `content` of `Line` after | must be optional"},
      {"text\tplain\t100\tno\tyes\t-\nrecord\tLine\tkind:string|kind:string?\n",
       "argument `kind` is listed twice"},
  };
  for (const auto& [text, message] : cases) {
    auto read = read_argument_types("argument_types.tsv", text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_TRUE(read.error().starts_with("argument_types.tsv:")) << read.error();
    // The message is searched for anywhere in the error, so the line number in front of it is left
    // unchecked here.
    EXPECT_NE(read.error().find(message), std::string::npos) << read.error();
  }
}

TEST(ContractFiles, SpellsNamesForEachLanguage) {
  // Each word gets one capital and short words are no exception: `gh` becomes `Gh`, not `GH`.
  EXPECT_EQ(pascal_case_of_snake("query_commit_details"), "QueryCommitDetails");
  EXPECT_EQ(pascal_case_of_snake("probe_gh_compatibility"), "ProbeGhCompatibility");
  EXPECT_EQ(snake_case_of_camel("filePath"), "file_path");
  EXPECT_EQ(snake_case_of_camel("id"), "id");
  EXPECT_EQ(pascal_case_of_camel("ignoreChanges"), "IgnoreChanges");
}

}  // namespace
}  // namespace vellumark::contract_generator

#include "history_actions/rebase_todo_script.h"

#include <map>

#include <gtest/gtest.h>

namespace vellumark {
namespace {

using Variables = std::map<std::string, std::string>;

// The returned function owns a copy of the map, so it stays valid after the caller's map is gone.
// An absent name gives nullopt, which is different from a variable that is set but empty.
EnvironmentLookup lookup(const Variables& variables) {
  return [variables](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The sequence editor's work without the process: variables and todo in, todo or message out.
std::string rewritten(const Variables& variables, std::string_view todo) {
  auto script = read_rebase_todo_script(lookup(variables));
  if (!script) return "error: " + script.error();
  auto out = rewrite_rebase_todo(todo, *script);
  return out ? *out : "error: " + out.error();
}

// The pick lines carry only the first seven characters of the ids below, so a line and an id are
// matched by prefix.
constexpr std::string_view kTodo =
    "pick 1111111 first\n"
    "pick 2222222 second\n"
    "\n"
    "# Rebase 0000000..2222222 onto 0000000 (2 commands)\n";
const std::string kFirst = "1111111aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kSecond = "2222222bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
// Built from the two ids above, which works because objects in one file are initialized in the
// order they are defined.
const std::string kBoth = "[\"" + kFirst + "\",\"" + kSecond + "\"]";

struct TodoCase {
  const char* title;
  Variables variables;
  std::string todo;
  std::string expected;
};

void PrintTo(const TodoCase& c, std::ostream* out) { *out << c.title; }

class SequenceEditorRewrite : public ::testing::TestWithParam<TodoCase> {};

TEST_P(SequenceEditorRewrite, GivesTheTodoOrTheMessage) {
  const TodoCase& c = GetParam();
  EXPECT_EQ(rewritten(c.variables, c.todo), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SequenceEditorRewrite,
    ::testing::Values(
        TodoCase{"reordered_with_comments_last",
                 {{"VELLUMARK_REBASE_ORDER", "[\"" + kSecond + "\",\"" + kFirst + "\"]"}},
                 std::string(kTodo),
                 "pick 2222222 second\npick 1111111 first\n\n# Rebase 0000000..2222222 onto "
                 "0000000 (2 commands)\n"},
        TodoCase{"drop_fixup_and_edit_by_id",
                 {{"VELLUMARK_REBASE_ORDER", kBoth},
                  {"VELLUMARK_REBASE_DROP", kFirst},
                  {"VELLUMARK_REBASE_FIXUP", "[\"" + kSecond + "\"]"}},
                 "pick 1111111 first\npick 2222222 second\n",
                 "drop 1111111 first\nfixup 2222222 second\n"},
        TodoCase{"edit_only",
                 {{"VELLUMARK_REBASE_ORDER", kBoth}, {"VELLUMARK_REBASE_EDIT", kSecond}},
                 "pick 1111111 first\npick 2222222 second\n",
                 "pick 1111111 first\nedit 2222222 second\n"},
        TodoCase{"todo_item_beats_the_drop_id",
                 {{"VELLUMARK_REBASE_ORDER", kBoth},
                  {"VELLUMARK_REBASE_DROP", kFirst},
                  {"VELLUMARK_REBASE_TODO",
                   "[{\"commit\":\"" + kFirst + "\",\"action\":\"reword\",\"message\":\"new\"}]"}},
                 "pick 1111111 first\npick 2222222 second\n",
                 "reword 1111111 first\npick 2222222 second\n"},
        TodoCase{"crlf_written_back_with_lf",
                 {{"VELLUMARK_REBASE_ORDER", kBoth}},
                 "pick 1111111 first\r\npick 2222222 second\r\n# done\r\n",
                 "pick 1111111 first\npick 2222222 second\n# done\n"},
        TodoCase{"missing_order", {}, std::string(kTodo), "error: missing rebase commit order"},
        TodoCase{"order_not_json",
                 {{"VELLUMARK_REBASE_ORDER", "[oops"}},
                 std::string(kTodo),
                 "error: expected value at line 1 column 2"},
        TodoCase{"an_id_no_pick_line_names",
                 {{"VELLUMARK_REBASE_ORDER",
                   "[\"" + kFirst + "\",\"3333333ccccccccccccccccccccccccccccccccc\"]"}},
                 std::string(kTodo),
                 "error: commit 3333333ccccccccccccccccccccccccccccccccc is missing from the "
                 "rebase todo"},
        TodoCase{"an_extra_pick_line",
                 {{"VELLUMARK_REBASE_ORDER", "[\"" + kFirst + "\"]"}},
                 std::string(kTodo),
                 "error: the rebase todo contains unexpected commits"},
        TodoCase{"empty_order_without_picks",
                 {{"VELLUMARK_REBASE_ORDER", "[]"}},
                 "# nothing to do\n",
                 "# nothing to do\n"},
        TodoCase{"a_line_git_abbreviates_is_not_a_pick",
                 {{"VELLUMARK_REBASE_ORDER", "[\"" + kFirst + "\"]"}},
                 "p 1111111 first\n",
                 "error: commit " + kFirst + " is missing from the rebase todo"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(SequenceEditorVariables, ListsThatAreNotJsonFailAndPlainIdsNeedNone) {
  EXPECT_NE(rewritten({{"VELLUMARK_REBASE_ORDER", "[]"}, {"VELLUMARK_REBASE_FIXUP", "x"}}, ""),
            "\n");
  // "{}" is valid JSON but an object, so it is the shape of the value that fails here and not its
  // syntax.
  EXPECT_TRUE(rewritten({{"VELLUMARK_REBASE_ORDER", "[]"}, {"VELLUMARK_REBASE_TODO", "{}"}}, "")
                  .starts_with("error: "));
  // A drop id that is not UTF-8 is no drop.
  EXPECT_EQ(rewritten({{"VELLUMARK_REBASE_ORDER", "[\"" + kFirst + "\"]"},
                       {"VELLUMARK_REBASE_DROP", "\xff"}},
                      "pick 1111111 first\n"),
            "pick 1111111 first\n");
}

TEST(SequenceEditorVariables, WhatTheRebaseSetsReadsBackTheSame) {
  RebaseTodoScript script;
  script.order = {kFirst, kSecond};
  script.drop = kFirst;
  script.fixups = {kSecond};
  // The reword item has a message with quotes and a line break, yet the variable checked below
  // holds null for it: the environment carries the commit and the action, not the message.
  script.todo = {{kSecond, contract::InteractiveRebaseTodoAction::Squash, std::nullopt},
                 {kFirst, contract::InteractiveRebaseTodoAction::Reword, "say \"hi\"\n"}};
  auto variables = rebase_todo_script_environment(script);
  // Stops the test here on failure, since the next line dereferences the result.
  ASSERT_TRUE(variables) << variables.error();
  Variables map(variables->begin(), variables->end());
  EXPECT_EQ(map.at("VELLUMARK_REBASE_ORDER"), kBoth);
  EXPECT_EQ(map.at("VELLUMARK_REBASE_DROP"), kFirst);
  EXPECT_EQ(map.at("VELLUMARK_REBASE_TODO"),
            "[{\"commit\":\"" + kSecond +
                "\",\"action\":\"squash\",\"message\":null},{\"commit\":\"" + kFirst +
                "\",\"action\":\"reword\",\"message\":null}]");
  // An unset edit id leaves its variable out altogether instead of setting it to an empty text.
  EXPECT_FALSE(map.contains("VELLUMARK_REBASE_EDIT"));
  auto read = read_rebase_todo_script(lookup(map));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->order, script.order);
  EXPECT_EQ(read->fixups, script.fixups);
  // Fatal on a mismatch, because the next line indexes the second item.
  ASSERT_EQ(read->todo.size(), 2u);
  EXPECT_EQ(read->todo[1].action, contract::InteractiveRebaseTodoAction::Reword);
}

}  // namespace
}  // namespace vellumark

#include "history_actions/rebase_todo_script.h"

#include <algorithm>

#include "errors/try.h"
#include "records/json_text.h"
#include "records/json_writer.h"
#include "records/value_decoding.h"
#include "text/text_lines.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using contract::InteractiveRebaseTodoAction;
using contract::InteractiveRebaseTodoItem;

constexpr std::string_view kPickPrefix = "pick ";

template <class Decode>
auto read_json_list(std::string_view text, Decode decode_element) -> records::Decoded<
    std::vector<typename std::invoke_result_t<Decode, const records::JsonNode&>::value_type>> {
  auto parsed = records::parse_json_text(text, records::DuplicateKeys::Refuse);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // The node points into `parsed`, which must stay alive until the decoding is done.
  records::JsonNode root{&parsed->value, &parsed->source, true};
  return records::decode_list(root, decode_element);
}

// A plain-text id: none when absent or not text.
std::optional<std::string> read_plain_id(const EnvironmentLookup& environment,
                                         std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (!value || !text::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// The second word of a line, words split by white space.
std::string_view second_word(std::string_view line) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  // The first position at or after `at` whose byte is (or is not) a blank.
  auto next = [&](std::size_t at, bool blank_wanted) {
    while (at < line.size() && blank(line[at]) != blank_wanted) ++at;
    return at;
  };
  // Steps past leading blanks, the first word and the gap after it. "pick 1a2b3c Fix" gives start
  // 5 and the word "1a2b3c"; without a second word start is the line's length and the result is
  // empty.
  std::size_t start = next(next(next(0, false), true), false);
  return line.substr(start, next(start, true) - start);
}

std::string_view new_command(const std::string& id, const RebaseTodoScript& script) {
  auto item = std::ranges::find(script.todo, id, &InteractiveRebaseTodoItem::commit);
  if (item != script.todo.end()) return todo_action_word(item->action);
  if (script.drop == id) return "drop";
  if (std::ranges::find(script.fixups, id) != script.fixups.end()) return "fixup";
  if (script.edit == id) return "edit";
  return "pick";
}

}  // namespace

std::string_view todo_action_word(InteractiveRebaseTodoAction action) {
  switch (action) {
    case InteractiveRebaseTodoAction::Pick:
      return "pick";
    case InteractiveRebaseTodoAction::Reword:
      return "reword";
    case InteractiveRebaseTodoAction::Edit:
      return "edit";
    case InteractiveRebaseTodoAction::Squash:
      return "squash";
    case InteractiveRebaseTodoAction::Fixup:
      return "fixup";
    case InteractiveRebaseTodoAction::Drop:
      return "drop";
  }
  return "pick";
}

std::expected<RebaseTodoScript, std::string> read_rebase_todo_script(
    const EnvironmentLookup& environment) {
  RebaseTodoScript script;
  // The order is the one value the rewrite cannot do without, since it places every commit line.
  std::optional<std::string> order = environment(kRebaseOrderVariable);
  if (!order || !text::is_valid_utf8(*order)) {
    return std::unexpected(std::string("missing rebase commit order"));
  }
  script.order = VM_TRY(read_json_list(*order, records::decode_string));
  script.drop = read_plain_id(environment, kRebaseDropVariable);
  script.edit = read_plain_id(environment, kRebaseEditVariable);
  if (std::optional<std::string> fixups = environment(kRebaseFixupVariable)) {
    // Text that is not UTF-8 is an error in a list, while a single id with the same fault is taken
    // as absent.
    if (!text::is_valid_utf8(*fixups)) {
      return std::unexpected(std::string("environment variable was not valid unicode: ") +
                             std::string(kRebaseFixupVariable));
    }
    script.fixups = VM_TRY(read_json_list(*fixups, records::decode_string));
  }
  if (std::optional<std::string> todo = environment(kRebaseTodoVariable)) {
    if (!text::is_valid_utf8(*todo)) {
      return std::unexpected(std::string("environment variable was not valid unicode: ") +
                             std::string(kRebaseTodoVariable));
    }
    script.todo = VM_TRY(read_json_list(
        *todo,
        records::record_decoding(contract::argument_record_decoder<InteractiveRebaseTodoItem>())));
  }
  return script;
}

std::expected<std::vector<std::pair<std::string, std::string>>, std::string>
rebase_todo_script_environment(const RebaseTodoScript& script) {
  std::vector<std::pair<std::string, std::string>> variables;
  records::JsonWriter order;
  order.string_list(script.order);
  // Written even for an empty list, because the reader refuses a plan without an order.
  variables.emplace_back(kRebaseOrderVariable, VM_TRY(std::move(order).finish()));
  if (script.drop) variables.emplace_back(kRebaseDropVariable, *script.drop);
  // An empty list is not sent; the reader's list then stays empty, which comes to the same.
  if (!script.fixups.empty()) {
    records::JsonWriter fixups;
    fixups.string_list(script.fixups);
    variables.emplace_back(kRebaseFixupVariable, VM_TRY(std::move(fixups).finish()));
  }
  if (script.edit) variables.emplace_back(kRebaseEditVariable, *script.edit);
  if (!script.todo.empty()) {
    records::JsonWriter todo;
    todo.array_of(script.todo, [](records::JsonWriter& out, const InteractiveRebaseTodoItem& item) {
      out.begin_object();
      out.key("commit");
      out.string(item.commit);
      out.key("action");
      out.string(todo_action_word(item.action));
      // The messages travel in the rebase state file: one variable holds at most 128 KiB.
      out.key("message");
      out.null();
      out.end_object();
    });
    variables.emplace_back(kRebaseTodoVariable, VM_TRY(std::move(todo).finish()));
  }
  return variables;
}

std::expected<std::string, std::string> rewrite_rebase_todo(std::string_view todo,
                                                            const RebaseTodoScript& script) {
  std::vector<std::string_view> picks;
  std::vector<std::string_view> others;
  for (std::string_view line : text::text_lines(todo, true)) {
    (line.starts_with(kPickPrefix) ? picks : others).push_back(line);
  }
  std::string out;
  for (const std::string& id : script.order) {
    auto found = std::ranges::find_if(picks, [&](std::string_view line) {
      std::string_view word = second_word(line);
      return !word.empty() && std::string_view(id).starts_with(word);
    });
    if (found == picks.end()) {
      return std::unexpected("commit " + id + " is missing from the rebase todo");
    }
    // Copied before the erase, after which `found` no longer refers to this line.
    std::string_view line = *found;
    // Each pick line serves once, so an id that stands twice in the order fails the second time,
    // unless another line matches it.
    picks.erase(found);
    out += new_command(id, script);
    // Cuts the four letters of "pick" and keeps the blank: under a reword, "pick 1a2b3c Fix"
    // becomes "reword 1a2b3c Fix".
    out += line.substr(4);
    out += '\n';
  }
  // What is left are commits the plan does not name. Leaving their lines out would make git drop
  // them, so the rewrite fails instead.
  if (!picks.empty())
    return std::unexpected(std::string("the rebase todo contains unexpected commits"));
  // These go after all the commits, so a line that stood between two picks loses its place.
  for (std::string_view line : others) {
    out += line;
    out += '\n';
  }
  // Reached with an empty order and no other lines; the result is then one blank line and not an
  // empty text.
  if (out.empty()) out = "\n";
  return out;
}

}  // namespace vellumark

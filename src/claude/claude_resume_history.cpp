/*
 * Turns a stored transcript into the list of items shown when a conversation resumes. The text is
 * cut into lines, each line is parsed on its own, and one builder tries the special record kinds
 * in a fixed order before it treats a record as a plain message. Tool uses become items in
 * progress, which a later result record finds again by position and completes. The list is trimmed
 * only at the end, because those positions count from the untrimmed start.
 */
#include "claude/claude_resume_history.h"

#include <cstdint>
#include <unordered_map>

#include <fmt/format.h>

#include "agent_sessions/transcript_entry.h"
#include "claude/claude_resume_history_fields.h"
#include "claude/claude_resume_history_file.h"
#include "claude/claude_stream.h"
#include "claude/claude_stream_json.h"
#include "text/json_nesting.h"
#include "text/utf8.h"

namespace vellumark::claude {
namespace {

using Record = nlohmann::json;
using Item = nlohmann::ordered_json;

// What the interface is handed when a conversation resumes.
constexpr std::size_t kMostHistoryItems = 160;

// A missing value becomes JSON null, so the key is still present in the item.
Item copy_or_null(const Record* value) { return value != nullptr ? Item(*value) : Item(); }

// Stricter than copy_or_null: a value that is not a string becomes null too.
Item string_or_null(const Record* value) {
  const std::string* text = json_string(value);
  return text != nullptr ? Item(*text) : Item();
}

// The items of one transcript, and where each tool use's item is, for its result.
class HistoryBuilder {
 public:
  // The first reader that claims a record ends its handling. The message reader comes last because
  // it accepts whatever is left and could repeat a special record as ordinary text.
  void add(const Record& record) {
    const std::string* type = json_string_member(record, "type");
    if (type == nullptr || (*type != "user" && *type != "assistant")) return;
    if (add_compaction(record)) return;
    // A finished tool task reports through its tool's result; the notification adds nothing.
    if (agent_sessions::parse_claude_task_notification(record)) return;
    if (*type == "user" && add_background_review(record)) return;
    if (add_handback(record)) return;
    add_message(record, *type);
  }

  // Moves the list out, so the builder must be expiring. Of 200 items the first 40 are erased and
  // the other 160 keep their order; positions in tool_items_ no longer fit after that.
  std::vector<Item> take_last_items() && {
    if (items_.size() > kMostHistoryItems) {
      items_.erase(items_.begin(), items_.end() - kMostHistoryItems);
    }
    return std::move(items_);
  }

 private:
  std::uint64_t built() const { return items_.size(); }

  bool add_compaction(const Record& record) {
    auto marker = agent_sessions::compaction_marker_item("claude", record, built());
    if (!marker) return false;
    Item item{{"role", "activity"}, {"id", marker->id}, {"activityKind", "compaction"}};
    // A missing title becomes an empty string, while a missing output becomes null.
    item["command"] = marker->activityTitle.value_or("");
    item["output"] = marker->activityOutput ? Item(*marker->activityOutput) : Item();
    item["status"] = "completed";
    items_.push_back(std::move(item));
    return true;
  }

  bool add_background_review(const Record& record) {
    // A peer's message is left to the later readers, even when its text looks like a notification.
    if (json_string_is(json_member(json_member(record, "origin"), "kind"), "peer")) return false;
    const Record* content = json_member(json_member(record, "message"), "content");
    if (content == nullptr) return false;
    auto notification = parse_task_notification(*content);
    if (!notification) return false;
    const std::string* uuid = json_string_member(record, "uuid");
    // Without a uuid the number of items so far makes the id: with three items built it is
    // "background-review-3". Nothing is removed while records are added, so that number does not
    // come back for a later item.
    Item item{{"role", "activity"},
              {"id", fmt::format("background-review-{}",
                                 uuid != nullptr ? *uuid : std::to_string(built()))},
              {"activityKind", "backgroundReview"},
              {"command", std::move(notification->summary)},
              {"status", "completed"}};
    if (notification->reminder) item["output"] = std::move(*notification->reminder);
    items_.push_back(std::move(item));
    return true;
  }

  bool add_handback(const Record& record) {
    auto handback = agent_sessions::parse_subagent_handback(record);
    if (!handback) return false;
    Item item{{"id", copy_or_null(json_member(record, "uuid"))}, {"role", "assistant"}};
    item["text"] = std::move(handback->text);
    // Built before the sender is moved into the item below; afterwards its text would be gone.
    std::string label = fmt::format("Claude · {}", text::first_characters(handback->sender, 8));
    item["agentId"] = std::move(handback->sender);
    item["agentLabel"] = std::move(label);
    item["occurredAt"] = copy_or_null(json_member(record, "timestamp"));
    items_.push_back(std::move(item));
    return true;
  }

  static Item message_id(const Record& record) {
    const Record* message = json_member(record, "message");
    // The uuid stands in only for a missing id. An id that is present but not a string gives null.
    if (const Record* id = json_member(message, "id")) return string_or_null(id);
    return string_or_null(json_member(record, "uuid"));
  }

  // One record can give a text item followed by several tool items. Plain string content has no
  // blocks, so the work ends after the text.
  void add_message(const Record& record, const std::string& type) {
    if (auto text = extract_claude_message_text(record)) {
      Item item{{"id", message_id(record)}, {"role", type}};
      item["text"] = std::move(*text);
      items_.push_back(std::move(item));
    }
    const Record* content = json_member(json_member(record, "message"), "content");
    if (content == nullptr || !content->is_array()) return;
    for (const Record& block : *content) {
      if (type == "assistant") {
        add_tool_use(block);
      } else {
        apply_tool_result(block);
      }
    }
  }

  void add_tool_use(const Record& block) {
    if (!json_string_is(json_member(block, "type"), "tool_use")) return;
    const std::string* id = json_string_member(block, "id");
    const Record* input = json_member(block, "input");
    const std::string* name = json_string_member(block, "name");
    if (id == nullptr || input == nullptr || !input->is_object() || name == nullptr) return;
    std::optional<Item> item;
    // Other tools give no item and no map entry, so their results are dropped later as well.
    if (*name == "Bash") {
      item = command_item(*id, *input);
    } else if (*name == "Edit" || *name == "Write") {
      item = file_change_item(*id, *input, *name == "Edit");
    }
    if (!item) return;
    // A later use under the same id takes its results over.
    tool_items_.insert_or_assign(*id, items_.size());
    // The push must come after the map entry: with five items present the map stores 5, which is
    // the index this item then gets.
    items_.push_back(std::move(*item));
  }

  static std::optional<Item> command_item(const std::string& id, const Record& input) {
    const std::string* command = json_string_member(input, "command");
    if (command == nullptr) return std::nullopt;
    Item item{{"role", "activity"}, {"id", id}, {"command", *command}};
    item["cwd"] = string_or_null(json_member(input, "cwd"));
    item["reason"] = string_or_null(json_member(input, "description"));
    // Remains the final status when the transcript holds no result for this use.
    item["status"] = "inProgress";
    return item;
  }

  static std::optional<Item> file_change_item(const std::string& id, const Record& input,
                                              bool edit) {
    const Record* path = json_member(input, "file_path");
    // The second name is tried only when the first is missing, not when it holds something other
    // than a string.
    if (path == nullptr) path = json_member(input, "path");
    const std::string* path_text = json_string(path);
    if (path_text == nullptr) return std::nullopt;
    Item file{{"path", *path_text}};
    // An edit that replaces three lines with five counts 5 additions and 3 deletions, unchanged
    // lines among them included. A write counts its whole content and no deletions, as its input
    // does not tell what the file held before.
    file["additions"] = count_input_field_lines(input, edit ? "new_string" : "content");
    file["deletions"] = edit ? count_input_field_lines(input, "old_string") : 0;
    Item item{{"role", "activity"}, {"id", id}};
    item["files"] = Item::array({std::move(file)});
    item["status"] = "inProgress";
    return item;
  }

  void apply_tool_result(const Record& block) {
    if (!json_string_is(json_member(block, "type"), "tool_result")) return;
    const std::string* id = json_string_member(block, "tool_use_id");
    if (id == nullptr) return;
    auto mapped = tool_items_.find(*id);
    // No item was made for this use, so there is nothing to complete.
    if (mapped == tool_items_.end()) return;
    Item& item = items_[mapped->second];
    const std::string* output = json_string_member(block, "content");
    // Content that is not a string, such as an array of blocks, leaves the output empty. A second
    // result for the same use overwrites the first.
    item["output"] = output != nullptr ? *output : std::string();
    item["status"] = json_is_true(json_member(block, "is_error")) ? "failed" : "completed";
  }

  std::vector<Item> items_;
  // Positions instead of pointers, since a growing vector moves its items.
  std::unordered_map<std::string, std::size_t> tool_items_;
};

}  // namespace

std::vector<nlohmann::ordered_json> build_claude_resume_history(std::string_view cwd,
                                                                std::string_view session_id) {
  auto path = locate_claude_transcript(cwd, session_id);
  if (!path) return {};
  auto transcript = read_claude_transcript(*path);
  if (!transcript) return {};
  HistoryBuilder builder;
  std::string_view rest = *transcript;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // For "a\nb" the line feed is at 1, so the line is "a" and two bytes go, leaving "b". The last
    // line has no line feed: substr takes all of it and the whole rest is removed, which ends the
    // loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    Record record = text::parse_outside_json<Record>(line);
    // A line that does not parse is skipped alone, so a half-written last line does not cost the
    // rest of the history.
    if (!record.is_discarded()) builder.add(record);
  }
  return std::move(builder).take_last_items();
}

}  // namespace vellumark::claude

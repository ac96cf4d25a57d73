/*
 * Pulls plain text and quoted paths out of message content held as JSON. Both text readers return
 * a string as it is and join an array's pieces with newlines, but they differ in which parts they
 * accept: Claude's goes through the strict extractor, which wants the type "text", while Codex's
 * ignores the type.
 */
#include "agent_sessions/content_text.h"

#include <string_view>

#include "agent_sessions/json_lookups.h"
#include "text/unicode_space.h"

namespace vellumark::agent_sessions {
namespace {

using Json = nlohmann::json;

// The flag is needed because an empty first piece still counts: "" and "a" join to a newline and
// "a", which testing for empty text would miss.
void append_line(std::string& joined, std::string_view piece, bool& first) {
  if (!first) joined.push_back('\n');
  joined.append(piece);
  first = false;
}

}  // namespace

std::string claude_content_text(const Json& content) {
  if (content.is_string()) return content.get<std::string>();
  std::string joined;
  if (!content.is_array()) return joined;
  bool first = true;
  for (const std::string& part : extract_message_text(content)) append_line(joined, part, first);
  return joined;
}

std::string codex_content_text(const Json& content) {
  if (content.is_string()) return content.get<std::string>();
  std::string joined;
  if (!content.is_array()) return joined;
  bool first = true;
  for (const Json& part : content) {
    if (!part.is_object()) continue;
    // A part with a "text" member is read by it alone, even when it is no string.
    auto text = part.find("text");
    const Json* value = text != part.end() ? &*text : nullptr;
    // So {"content":"a"} adds "a", while {"text":5,"content":"a"} adds nothing.
    if (value == nullptr) {
      auto inner = part.find("content");
      if (inner != part.end()) value = &*inner;
    }
    if (value != nullptr && value->is_string()) {
      append_line(joined, value->get_ref<const std::string&>(), first);
    }
  }
  return joined;
}

std::vector<std::string> extract_message_text(const Json& items) {
  std::vector<std::string> texts;
  if (!items.is_array()) return texts;
  for (const Json& item : items) {
    const std::string* type = string_member(item, "type");
    const std::string* text = string_member(item, "text");
    if (type != nullptr && *type == "text" && text != nullptr) texts.push_back(*text);
  }
  return texts;
}

std::vector<std::string> extract_quoted_path_attribute(const Json& content) {
  static constexpr std::string_view marker = "path=\"";
  std::vector<std::string> paths;
  if (!content.is_array()) return paths;
  for (const Json& item : content) {
    const std::string* text = string_member(item, "text");
    if (text == nullptr) continue;
    const std::string_view whole = *text;
    // For path="x path="y" the first value is "x path=" and the second is "y".
    for (std::size_t at = whole.find(marker); at != std::string_view::npos;
         at = whole.find(marker, at)) {
      // Every occurrence counts, also one inside an earlier value: the search goes on just
      // after the marker.
      at += marker.size();
      const std::size_t end = whole.find('"', at);
      // The marker itself ends in a quote, so without a closing quote no later marker exists and
      // the next search ends the loop.
      if (end == std::string_view::npos) continue;
      const std::string_view value = trim_unicode_space(whole.substr(at, end - at));
      if (!value.empty()) paths.emplace_back(value);
    }
  }
  return paths;
}

}  // namespace vellumark::agent_sessions

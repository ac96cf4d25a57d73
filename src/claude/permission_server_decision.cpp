/*
 * Turns permission requests and decisions into two JSON forms: a key under which an approval can
 * be remembered, and the tool result for the client. Neither function keeps state. Keys are
 * compared by equality, so whatever a key leaves out does not matter to a remembered approval.
 */
#include "claude/permission_server_decision.h"

#include <string_view>

namespace vellumark::claude {
namespace {

const nlohmann::json* string_member(const nlohmann::json& object, std::string_view name) {
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? &*found : nullptr;
}

nlohmann::json tool_name_of(const nlohmann::json& request) {
  auto found = request.is_object() ? request.find("tool_name") : request.end();
  return request.is_object() && found != request.end() ? *found : nlohmann::json();
}

}  // namespace

nlohmann::json summarize_permission_request(const nlohmann::json& request) {
  const nlohmann::json* input = nullptr;
  if (request.is_object()) {
    auto found = request.find("input");
    if (found != request.end() && found->is_object()) input = &*found;
  }
  if (input != nullptr) {
    // The order of the names decides when several are present, and all three end up under
    // file_path. Edit with {"path": "a.txt", "text": "x"} gives {"file_path": "a.txt",
    // "tool_name": "Edit"}, so a later Edit of a.txt with another text has the same key.
    for (std::string_view name : {"file_path", "path", "filePath"}) {
      if (const nlohmann::json* file = string_member(*input, name)) {
        nlohmann::json key = nlohmann::json::object();
        key["file_path"] = *file;
        key["tool_name"] = tool_name_of(request);
        return key;
      }
    }
    if (const nlohmann::json* command = string_member(*input, "command")) {
      nlohmann::json key = nlohmann::json::object();
      key["command"] = *command;
      key["tool_name"] = tool_name_of(request);
      return key;
    }
  }
  // With no file or command to go by, only a request equal in every member has the same key.
  return request;
}

nlohmann::json build_permission_tool_result(nlohmann::json decision, const nlohmann::json& input) {
  if (decision.is_object()) {
    decision.erase("sessionPermission");
    const nlohmann::json* behavior = string_member(decision, "behavior");
    if (behavior != nullptr && behavior->get_ref<const std::string&>() == "allow") {
      nlohmann::json updated = input;
      auto changes = decision.find("updatedInput");
      bool absent = changes == decision.end();
      // The overlay is one level deep: input {"a": 1, "b": 2} with changes {"b": 3} gives {"a": 1,
      // "b": 3}, and a nested object is replaced whole. Unless both are objects, the input is
      // passed on as it came.
      if (input.is_object() && (absent || changes->is_object())) {
        if (!absent) {
          for (const auto& [name, value] : changes->items()) updated[name] = value;
        }
      }
      decision["updatedInput"] = std::move(updated);
    }
  }
  nlohmann::json text_item = nlohmann::json::object();
  text_item["text"] = decision.dump();
  text_item["type"] = "text";
  nlohmann::json result = nlohmann::json::object();
  result["content"] = nlohmann::json::array({text_item});
  return result;
}

}  // namespace vellumark::claude

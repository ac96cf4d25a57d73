#pragma once

#include <nlohmann/json.hpp>

namespace vellumark::claude {

// What an approval for the rest of the server's life covers, from a request object
// {"input", "tool_name"}: the tool and the file its input names ("file_path", "path" or
// "filePath", the first string wins), else the tool and its "command", else the whole request.
nlohmann::json summarize_permission_request(const nlohmann::json& request);

// The tool result Claude Code gets for a decision: the decision without "sessionPermission"
// and, when it allows, with "updatedInput" the tool's input with the decision's own
// "updatedInput" members laid over it, as compact JSON text in one "text" content item.
nlohmann::json build_permission_tool_result(nlohmann::json decision, const nlohmann::json& input);

}  // namespace vellumark::claude

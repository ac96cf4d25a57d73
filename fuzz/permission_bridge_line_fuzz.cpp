// Reads arbitrary bytes as what reaches the permission bridge over its socket: request lines
// within a limit, the authentication line and the request and cancel lines, and as the MCP
// messages the permission server answers. A line taken is never longer than the limit allows
// and is valid UTF-8; no line but the one naming the token authenticates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "claude/permission_bridge_wire.h"
#include "claude/permission_server_decision.h"
#include "claude/permission_server_mcp.h"
#include "fuzz_input.h"
#include "text/json_nesting.h"
#include "text/utf8.h"

namespace {

using namespace vellumark;
using namespace vellumark::claude;

const std::string kToken(64, 'c');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::input_text(data, size);
  for (std::size_t limit : {std::size_t{1024}, kNoLineLimit}) {
    std::string buffered(text);
    while (true) {
      BridgeLine taken = read_bridge_request(buffered, limit);
      if (taken.status != BridgeLine::Status::Complete) break;
      fuzz::check(taken.text.size() <= limit && text::is_valid_utf8(taken.text));
      std::string_view line = strip_line_ending(taken.text);
      if (check_bridge_authentication(line, kToken)) {
        fuzz::check(line.find(kToken) != std::string_view::npos);
      }
      if (auto event = bridge_line_event(line, "s1")) fuzz::check(event->sessionId == "s1");
      nlohmann::json message = text::parse_outside_json<nlohmann::json>(line);
      if (message.is_object()) {
        (void)mcp_initialize_result(message);
        (void)summarize_permission_request(message);
        if (auto input = message.find("input"); input != message.end()) {
          (void)build_permission_tool_result(message, *input);
        }
      }
    }
  }
  return 0;
}

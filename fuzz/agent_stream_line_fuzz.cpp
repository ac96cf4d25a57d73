// Reads arbitrary bytes as the lines an agent writes on its standard output: Claude Code's
// stream-json lines through one session's stream translator, and Codex app-server messages.
// Every event of a Claude line has a kind and keeps the session it was read for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "claude/claude_stream.h"
#include "codex/codex_reader.h"
#include "fuzz_input.h"
#include "text/text_lines.h"

namespace {

using namespace vellumark;

// A session that waits for one control reply and takes every other call as the table would.
class Hooks final : public claude::ClaudeReaderHooks {
 public:
  bool deliver_control_reply(const std::string& request_id, nlohmann::ordered_json) override {
    return request_id == "req-1";
  }
  void store_conversation_id(const std::string&) override {}
  void request_rate_limits() override {}
  void record_capability(std::string_view, std::string_view, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::input_text(data, size);
  Hooks hooks;
  bool sound = true;
  claude::ClaudeStreamTranslator translator("panel-1", hooks, [&](claude::ClaudeEvent event) {
    sound = sound && event.sessionId == "panel-1" && !event.kind.empty();
  });
  const std::optional<std::string> thread("thr-1");
  for (std::string_view line : text::text_lines(text, true)) {
    translator.handle_line(line);
    if (auto event = codex::codex_event_from_line(line, "s1", thread)) {
      fuzz::check(event->sessionId == "s1");
    }
  }
  fuzz::check(sound);
  return 0;
}

#pragma once

#include <string>
#include <string_view>

#include "claude/claude_session_registry.h"
#include "claude/claude_stream.h"

namespace vellumark::claude {

// What a session's reader asks of the table, for the session that runs this very process: a
// newer session started under the same id is left alone.
class RegistryReaderHooks : public ClaudeReaderHooks {
 public:
  RegistryReaderHooks(ClaudeSessionRegistry& registry, std::string session_id,
                      const ClaudeChild* child, std::string executable_path)
      : registry_(registry),
        session_id_(std::move(session_id)),
        child_(child),
        executable_path_(std::move(executable_path)) {}

  bool deliver_control_reply(const std::string& request_id, nlohmann::ordered_json line) override;
  void store_conversation_id(const std::string& conversation_id) override;
  void request_rate_limits() override;
  void record_capability(std::string_view capability, std::string_view status,
                         std::string_view sentence) override;

 private:
  ClaudeSessionRegistry& registry_;
  std::string session_id_;
  const ClaudeChild* child_;
  std::string executable_path_;
};

}  // namespace vellumark::claude

#pragma once

// A session stand-in for the stream reader: it records every call, and the events of the sink,
// in one log so tests can check their order.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "claude/claude_stream.h"

namespace vellumark::testing {

struct RecordedCapability {
  std::string capability;
  std::string status;
  std::string sentence;

  friend bool operator==(const RecordedCapability&, const RecordedCapability&) = default;
};

class FakeReaderHooks final : public claude::ClaudeReaderHooks {
 public:
  bool deliver_control_reply(const std::string& request_id, nlohmann::ordered_json line) override {
    log.push_back("deliver " + request_id);
    if (waiting.erase(request_id) == 0) return false;
    delivered.push_back(std::move(line));
    return true;
  }
  void store_conversation_id(const std::string& conversation_id) override {
    log.push_back("store " + conversation_id);
    stored.push_back(conversation_id);
  }
  void request_rate_limits() override {
    log.push_back("rate limits");
    ++rate_limit_requests;
  }
  void record_capability(std::string_view capability, std::string_view status,
                         std::string_view sentence) override {
    log.push_back("capability " + std::string(capability));
    capabilities.push_back({std::string(capability), std::string(status), std::string(sentence)});
  }

  // The sink that appends each event to `events` and its kind to the log.
  claude::ClaudeEventSink sink() {
    return [this](claude::ClaudeEvent event) {
      log.push_back("event " + event.kind);
      events.push_back(std::move(event));
    };
  }

  // Control request ids a command waits for.
  std::set<std::string> waiting;
  std::vector<nlohmann::ordered_json> delivered;
  std::vector<std::string> stored;
  int rate_limit_requests = 0;
  std::vector<RecordedCapability> capabilities;
  std::vector<claude::ClaudeEvent> events;
  std::vector<std::string> log;
};

}  // namespace vellumark::testing

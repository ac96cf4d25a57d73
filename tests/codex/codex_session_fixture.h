#pragma once

// A Codex session table around the stand-in app-server, with the events it emitted.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "codex/codex_session_lifecycle.h"
#include "codex/codex_session_registry.h"
#include "codex/codex_session_start.h"
#include "codex/codex_writer.h"
#include "platform/headless_shell.h"
#include "support/stand_in_codex.h"
#include "support/temp_dir.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::testing {

// Polls until `done` holds; the bound is generous and only ends a test that went wrong.
inline bool codex_eventually(const std::function<bool()>& done,
                             std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  auto give_up = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct CodexSessions {
  ScriptedCodex codex;
  TempDir work;
  std::shared_ptr<platform::HeadlessShell> shell =
      std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  // Last, so it is dropped first: its sessions stop and its readers are joined while the
  // stand-in's folder is still there.
  std::unique_ptr<codex::CodexSessionRegistry> registry =
      std::make_unique<codex::CodexSessionRegistry>();

  CodexSessions() {
    // Evidence and request ids are the process's: each test starts from none and from 10.
    reset_tool_detection();
    codex::codex_request_counter().store(10);
  }

  codex::CodexSessionStart arguments(const std::string& id,
                                     std::optional<std::string> resume = std::nullopt) const {
    return {id, work.path().string(), std::move(resume), codex.program().string()};
  }
  std::expected<void, std::string> start(const std::string& id,
                                         std::optional<std::string> resume = std::nullopt) {
    return codex::start_codex_app_server_session(*registry, shell,
                                                 arguments(id, std::move(resume)));
  }

  // The payloads emitted on the session's channel, in order.
  std::vector<nlohmann::ordered_json> events(const std::string& id) const {
    std::vector<nlohmann::ordered_json> payloads;
    for (const auto& event : shell->events()) {
      if (event.name == "vellumark:codex-event:" + id) {
        payloads.push_back(nlohmann::ordered_json::parse(event.payload_json));
      }
    }
    return payloads;
  }
  std::vector<std::string> kinds(const std::string& id) const {
    std::vector<std::string> names;
    for (const auto& event : events(id)) names.push_back(event["kind"].get<std::string>());
    return names;
  }
  // Waits for an event of the kind and gives it.
  std::optional<nlohmann::ordered_json> wait_for_kind(const std::string& id,
                                                      const std::string& kind) const {
    std::optional<nlohmann::ordered_json> found;
    codex_eventually([&] {
      for (const auto& event : events(id)) {
        if (event["kind"] == kind) found = event;
      }
      return found.has_value();
    });
    return found;
  }
};

}  // namespace vellumark::testing

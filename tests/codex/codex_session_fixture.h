#pragma once

// A Codex session table around the stand-in app-server, with the events it emitted.

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "codex/codex_session_lifecycle.h"
#include "codex/codex_session_registry.h"
#include "codex/codex_session_start.h"
#include "codex/codex_writer.h"
#include "platform/headless_shell.h"
#include "support/emitted_events.h"
#include "support/eventually.h"
#include "support/stand_in_codex.h"
#include "support/temp_dir.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::testing {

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
    return emitted_payloads(*shell, "vellumark:codex-event:" + id);
  }
  std::vector<std::string> kinds(const std::string& id) const {
    return emitted_kinds(*shell, "vellumark:codex-event:" + id);
  }
  // Waits for an event of the kind and gives it.
  std::optional<nlohmann::ordered_json> wait_for_kind(const std::string& id,
                                                      const std::string& kind) const {
    std::optional<nlohmann::ordered_json> found;
    eventually([&] {
      for (const auto& event : events(id)) {
        if (event["kind"] == kind) found = event;
      }
      return found.has_value();
    });
    return found;
  }
};

// The failed outcome of a session call, as the calls answer it.
inline std::expected<void, std::string> failure(std::string message) {
  return std::unexpected(std::move(message));
}

// The process id the stand-in reported when it started; -1 when it never did.
inline pid_t stand_in_pid(const CodexSessions& s) {
  auto started = s.codex.wait_for_event("started", std::chrono::seconds(30));
  return started ? started->value("pid", -1) : -1;
}

}  // namespace vellumark::testing

#pragma once

// What a headless window shell was given to emit on one channel, as the interface would see it.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/headless_shell.h"

namespace vellumark::testing {

// The payloads emitted on the channel, in order.
inline std::vector<nlohmann::ordered_json> emitted_payloads(const platform::HeadlessShell& shell,
                                                            std::string_view channel) {
  std::vector<nlohmann::ordered_json> payloads;
  for (const auto& event : shell.events()) {
    if (event.name == channel)
      payloads.push_back(nlohmann::ordered_json::parse(event.payload_json));
  }
  return payloads;
}

// The "kind" of each of them.
inline std::vector<std::string> emitted_kinds(const platform::HeadlessShell& shell,
                                              std::string_view channel) {
  std::vector<std::string> kinds;
  for (const auto& payload : emitted_payloads(shell, channel)) kinds.push_back(payload["kind"]);
  return kinds;
}

}  // namespace vellumark::testing

#pragma once

#include <chrono>
#include <string>

#include "claude/bridge_connection.h"
#include "platform/unique_fd.h"
#include "platform/window_shell.h"

namespace vellumark::claude {

// What one session's bridge thread serves with.
struct BridgeListenerContext {
  platform::AppHandle app;
  std::string session_id;
  SharedBridgeConnection connection;
  std::string token;
  std::chrono::milliseconds authentication_limit;
};

// The body of a session's bridge thread. New connections are authenticated side by side, each
// within its own limit from the moment it was accepted, so a silent one never holds up the
// real permission server; the one that proves itself is stored in the context's connection
// and its "request" and "cancel" lines become events. While it is connected no other
// connection is accepted. Returns when `wake` becomes readable or accepting fails; by then
// every socket is closed and the connection slot is empty.
void run_permission_bridge_listener(platform::UniqueFd listener, int wake,
                                    BridgeListenerContext context);

}  // namespace vellumark::claude

#pragma once

// What the window benchmarks of a streamed agent reply share: a stand-in agent on the window's
// search path, a fresh repository opened and the agent's tab chosen in its column, one message
// sent, and the page counting the delta events of the tab's session (checking that none is
// lost) while the conversation view shows the reply, and timing its frames from
// requestAnimationFrame. Times are taken inside the page, so the WebDriver traffic around them
// does not count. Then the figures beside the bare reader's, with their goals.
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vellumark::bench {

// The reply every agent streams: 10,000 deltas of 105 bytes make just over 1 MiB, each delta a
// paragraph of its own, as a long reply of prose is.
inline constexpr int kReplyDeltas = 10000;
inline constexpr int kReplyDeltaBytes = 105;
std::string reply_delta();

// The agent whose tab the page drives.
struct StreamingAgent {
  // "claude": the tab's data-agent and the prefix of its session id and of its event channel.
  std::string name;
  // "Claude", as in "Send message to Claude".
  std::string label;
  // The kind of the event that carries one piece of the reply.
  std::string delta_kind;
};

// The stand-in agent the window runs: the folder it is found in, and its variables.
struct StandInAgent {
  std::filesystem::path bin;
  std::vector<std::pair<std::string, std::string>> environment;
};

// What the page saw of one streamed reply.
struct PageStream {
  int events = 0;
  int characters = 0;
  // From the first delta event to the last.
  double stream_seconds = 0;
  // From the message sent to the turn completed.
  double turn_seconds = 0;
  // Milliseconds between frames while the reply streamed.
  std::vector<double> frames;
};

// The backend's reader on the same stand-in output, with no window.
struct BareStream {
  // What it counted, "lines" or "events".
  std::string unit;
  long long count = 0;
  long long deltas = 0;
  double seconds = 0;
};

// `name` names the window session; the failure says where the page stopped.
std::expected<PageStream, std::string> stream_in_window(const std::string& name,
                                                        const StreamingAgent& agent,
                                                        const StandInAgent& stand_in);

// Events per second on the page and their share of the bare reader's rate (goal at least 0.5),
// what the page saw, and the p95 frame time while the reply streamed (goal at most 16 ms).
void print_stream_figures(const std::string& bench, const BareStream& bare, const PageStream& page);

}  // namespace vellumark::bench

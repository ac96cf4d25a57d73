#pragma once

// One entry per polled session, so that a poll of an unchanged transcript costs one lock and
// one metadata query, and a changed one reads only what was appended.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "agent_sessions/agent_message.h"
#include "agent_sessions/subagent_transcripts.h"
#include "agent_sessions/transcript_lines.h"

namespace vellumark::agent_sessions {

inline constexpr std::size_t kMostCachedTranscripts = 32;
// By estimate_agent_messages_size; one list larger than this is never cached.
inline constexpr std::uint64_t kTranscriptCacheBudget = 16'777'216;

using TranscriptClock = std::chrono::steady_clock;

struct TranscriptCacheEntry {
  std::filesystem::path path;
  // The merged, ordered list last replied: the transcript's items and the subagents'.
  std::vector<AgentMessage> messages;
  FileStamp stamp;
  LinePosition position;
  // 1 for the first list of a key, one more for each change.
  std::uint64_t revision = 1;
  // Polls since the last read or subagent check, up to 255.
  std::uint8_t polls = 0;
  TranscriptClock::time_point last_read;
  TranscriptClock::time_point last_discovery;
  std::map<std::filesystem::path, SubagentTranscript> subagents;
  std::uint64_t estimate = 0;
};

using TranscriptEntries = std::map<std::string, TranscriptCacheEntry, std::less<>>;

// The entries by "<agent>:<session id>", behind one lock, for the life of the process. Work
// that throws while holding the lock leaves the cache unusable, and every later poll then
// reads without it.
class TranscriptCache {
 public:
  // Tests pass a clock of their own.
  explicit TranscriptCache(std::function<TranscriptClock::time_point()> clock =
                               [] { return TranscriptClock::now(); })
      : clock_(std::move(clock)) {}

  TranscriptClock::time_point now() const { return clock_(); }

  // work(entries) under the lock; nothing when the cache is unusable.
  template <typename Work>
  auto with_entries(Work&& work) -> std::optional<std::invoke_result_t<Work&, TranscriptEntries&>> {
    std::lock_guard guard(lock_);
    if (unusable_) return std::nullopt;
    try {
      return work(entries_);
    } catch (...) {
      unusable_ = true;
      throw;
    }
  }

 private:
  std::function<TranscriptClock::time_point()> clock_;
  std::mutex lock_;
  bool unusable_ = false;
  TranscriptEntries entries_;
};

}  // namespace vellumark::agent_sessions

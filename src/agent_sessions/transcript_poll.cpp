/*
 * Answers each poll from a cached entry where it can, and otherwise reads only as much from disk
 * as is due. A short look at the entry chooses between replying, reading appended lines, checking
 * subagents and loading afresh. The middle two update the cached entry and fall back to a first
 * load when it is gone or no longer matches. The transcript itself is read outside with_entries,
 * so its result is matched against the entry again before being stored. A cached entry's revision
 * rises only when its list changes, so a caller that already has that revision can be sent no
 * items.
 */
#include "agent_sessions/transcript_poll.h"

#include <algorithm>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "agent_sessions/agent_message_lists.h"
#include "agent_sessions/agent_session_store.h"
#include "agent_sessions/session_file_walk.h"
#include "agent_sessions/session_id_rule.h"
#include "agent_sessions/transcript_increment.h"

namespace vellumark::agent_sessions {

namespace fs = std::filesystem;

namespace {

// The count is 0 after a read and is raised before it is compared, so the fifth poll after a read
// is the first one due.
constexpr std::uint8_t kPollsBetweenSubagentChecks = 5;
// Measured from last_read, which a subagent check also sets, so such a check puts off the next
// increment as well.
constexpr std::chrono::seconds kSecondsBetweenReads{2};
constexpr std::chrono::seconds kSecondsBetweenSubagentSearches{30};

// The views borrow the caller's strings and hold only for the duration of the call. A null cache
// may reach first_load only; the other steps dereference it.
struct Poll {
  TranscriptCache* cache;
  std::string_view agent;
  std::string_view session_id;
  std::optional<std::uint64_t> known_revision;
  bool force_subagent_scan;
  std::string key;
};

enum class Step { Reply, Increment, SubagentCheck, FirstLoad };

// The fraction is dropped: 1,999 ms counts as 1 s and misses a wait of 2, while 2,000 ms meets it.
bool at_least(TranscriptClock::duration elapsed, std::chrono::seconds wait) {
  // Whole seconds, as a person counts them.
  return std::chrono::duration_cast<std::chrono::seconds>(elapsed) >= wait;
}

// An empty list under the caller's own revision means nothing new, not an empty transcript. A
// caller without a revision gets the whole list, because an empty optional never equals a number.
AgentSessionMessages reply_from(const TranscriptCacheEntry& entry,
                                std::optional<std::uint64_t> known_revision) {
  if (known_revision == entry.revision) return {entry.revision, {}};
  return {entry.revision, entry.messages};
}

// The entry's changed list under a new revision, replied whole; a list over the budget leaves
// the cache, handing its items to the reply.
AgentSessionMessages publish_changed_list(TranscriptEntries& entries,
                                          TranscriptEntries::iterator found) {
  TranscriptCacheEntry& entry = found->second;
  entry.estimate = estimate_agent_messages_size(entry.messages);
  // Raised before either return, so the last reply of an entry that is about to leave the cache
  // also carries a new number.
  entry.revision = saturating_add(entry.revision, 1);
  if (entry.estimate <= kTranscriptCacheBudget) return {entry.revision, entry.messages};
  AgentSessionMessages reply{entry.revision, std::move(entry.messages)};
  // Erasing destroys the entry that `entry` refers to, so its revision and items have to be taken
  // out first.
  entries.erase(found);
  return reply;
}

// Keyed by path, so a later check can find each file again and compare its stamp. A candidate that
// cannot be read is left out rather than failing the load.
std::map<fs::path, SubagentTranscript> read_all_subagents(const Poll& poll,
                                                          const fs::path& transcript,
                                                          const fs::path& store) {
  std::map<fs::path, SubagentTranscript> subagents;
  auto candidates = poll.agent == "claude"
                        ? list_claude_subagent_transcripts(transcript)
                        : list_codex_subagent_transcripts(store, poll.session_id);
  for (const fs::path& candidate : candidates) {
    if (auto read = read_subagent_transcript(poll.agent, candidate, poll.session_id)) {
      subagents.emplace(candidate, std::move(*read));
    }
  }
  return subagents;
}

// The subagents' items are copied, not moved, because the cache keeps them for the next merge.
// Sorting comes last, since the appended blocks overlap the transcript's own items.
std::vector<AgentMessage> merged_list(std::vector<AgentMessage> transcript_items,
                                      const std::map<fs::path, SubagentTranscript>& subagents) {
  for (const auto& [path, subagent] : subagents) {
    transcript_items.insert(transcript_items.end(), subagent.messages.begin(),
                            subagent.messages.end());
  }
  sort_agent_messages(transcript_items);
  return transcript_items;
}

// Each early return gives the empty answer and leaves an existing entry as it was. Only a complete
// read, subagents included, gets as far as the cache.
AgentSessionMessages first_load(const Poll& poll) {
  if (!is_valid_agent_session_id(poll.session_id)) return {};
  auto store = agent_session_store_dir(poll.agent);
  if (!store) return {};
  auto path = collect_session_files(*store, poll.agent, poll.session_id);
  if (!path) return {};
  auto stamp = file_stamp(*path);
  if (!stamp) return {};
  // Lines are counted from where this read starts, not from the top of the file: a 40 MiB
  // transcript is read from 8 MiB on, with the count at 0 there.
  auto increment =
      read_transcript_increment(*path, poll.agent, {first_read_offset(stamp->size), 0});
  if (!increment) return {};
  auto subagents = read_all_subagents(poll, *path, *store);
  std::vector<AgentMessage> messages = merged_list(std::move(increment->items), subagents);
  if (poll.cache == nullptr) return {0, std::move(messages)};

  TranscriptClock::time_point now = poll.cache->now();
  auto stored = poll.cache->with_entries([&](TranscriptEntries& entries) -> AgentSessionMessages {
    auto found = entries.find(poll.key);
    // An equal list keeps its revision, so the caller need not take it again. Stamp, position and
    // subagents are still renewed, or the next increment would start from the old offset.
    if (found != entries.end() && agent_messages_equal(found->second.messages, messages)) {
      TranscriptCacheEntry& entry = found->second;
      entry.path = *path;
      entry.stamp = increment->stamp;
      entry.position = increment->end;
      entry.subagents = std::move(subagents);
      entry.polls = 0;
      entry.last_read = now;
      entry.last_discovery = now;
      return reply_from(entry, poll.known_revision);
    }
    // Worked out before the entries may be cleared, which would invalidate `found`. A new key
    // starts at 1, because 0 is the revision of an uncached answer.
    std::uint64_t revision = found != entries.end() ? saturating_add(found->second.revision, 1) : 1;
    std::uint64_t estimate = estimate_agent_messages_size(messages);
    // The entry this list replaces does not count against the room it needs.
    std::uint64_t held = 0;
    for (const auto& [key, entry] : entries) {
      if (key != poll.key) held = saturating_add(held, entry.estimate);
    }
    // Replacing an entry adds none, so only a new key can exceed the count. When there is no room
    // the whole cache is emptied instead of picking entries: with a budget of 100, others holding
    // 70 and a new list of 40, all go.
    bool full = entries.size() >= kMostCachedTranscripts && found == entries.end();
    if (full || saturating_add(held, estimate) > kTranscriptCacheBudget) entries.clear();
    // A list over the budget on its own has already caused the clearing above, so no older list
    // stays behind when this one is returned uncached.
    if (estimate > kTranscriptCacheBudget) {
      return AgentSessionMessages{revision, std::move(messages)};
    }
    // The reply copies the list before the entry takes it by move; the other order would reply
    // with a moved-from list.
    AgentSessionMessages reply{revision, messages};
    entries.insert_or_assign(poll.key, TranscriptCacheEntry{.path = *path,
                                                            .messages = std::move(messages),
                                                            .stamp = increment->stamp,
                                                            .position = increment->end,
                                                            .revision = revision,
                                                            .polls = 0,
                                                            .last_read = now,
                                                            .last_discovery = now,
                                                            .subagents = std::move(subagents),
                                                            .estimate = estimate});
    return reply;
  });
  // Without a usable cache the function above did not store the list, so it is still here to be
  // returned.
  if (!stored) return {0, std::move(messages)};
  return std::move(*stored);
}

// Path and position are copies taken when the step was chosen, since the entry may change or
// vanish while the file is being read.
AgentSessionMessages incremental_read(const Poll& poll, const fs::path& path,
                                      LinePosition position) {
  auto increment = read_transcript_increment(path, poll.agent, position);
  if (!increment) return first_load(poll);
  TranscriptClock::time_point now = poll.cache->now();
  auto updated = poll.cache->with_entries(
      [&](TranscriptEntries& entries) -> std::optional<AgentSessionMessages> {
        auto found = entries.find(poll.key);
        // If the entry has moved on since the step was chosen, appending these items would add the
        // same lines twice.
        if (found == entries.end() || found->second.path != path ||
            found->second.position != position) {
          return std::nullopt;
        }
        TranscriptCacheEntry& entry = found->second;
        // Even when no line was completed, the stamp of what was read is kept, so that a
        // half-written last line is read again only once the file changes.
        entry.stamp = increment->stamp;
        // The poll count and last_read stay as they were, so a line completed shortly after can be
        // read on the next poll without another two-second wait.
        if (increment->end.offset == position.offset) return reply_from(entry, poll.known_revision);
        entry.position = increment->end;
        entry.polls = 0;
        entry.last_read = now;
        // Lines that gave no items still move the position forward, so they are not read again,
        // but the revision stays.
        if (increment->items.empty()) return reply_from(entry, poll.known_revision);
        entry.messages.insert(entry.messages.end(),
                              std::make_move_iterator(increment->items.begin()),
                              std::make_move_iterator(increment->items.end()));
        sort_agent_messages(entry.messages);
        return publish_changed_list(entries, found);
      });
  // The outer optional is empty when the cache could not be used, the inner one when the entry no
  // longer matched; both need a full read.
  if (!updated || !*updated) return first_load(poll);
  return std::move(**updated);
}

// Unlike an increment, this reads the subagent files inside with_entries, so the entry cannot
// change between check and update. The transcript is not read; its items are taken from the cached
// list.
AgentSessionMessages subagent_check(const Poll& poll) {
  auto store = agent_session_store_dir(poll.agent);
  if (!store) return first_load(poll);
  TranscriptClock::time_point now = poll.cache->now();
  auto checked = poll.cache->with_entries(
      [&](TranscriptEntries& entries) -> std::optional<AgentSessionMessages> {
        auto found = entries.find(poll.key);
        if (found == entries.end()) return std::nullopt;
        TranscriptCacheEntry& entry = found->second;
        // Known subagents are compared by stamp on each check; only the listing of new ones waits
        // for the longer interval or a forced scan.
        bool search = poll.force_subagent_scan ||
                      at_least(now - entry.last_discovery, kSecondsBetweenSubagentSearches);
        bool touched = false;
        for (auto known = entry.subagents.begin(); known != entry.subagents.end();) {
          auto stamp = file_stamp(known->first);
          if (stamp && *stamp == known->second.stamp) {
            ++known;
            continue;
          }
          touched = true;
          auto read = stamp ? read_subagent_transcript(poll.agent, known->first, poll.session_id)
                            : std::nullopt;
          if (!read) {
            // erase returns the next element, which is why the loop advances by hand in each
            // branch. A subagent whose file is gone or unreadable loses its items in the merge
            // below.
            known = entry.subagents.erase(known);
            continue;
          }
          known->second = std::move(*read);
          ++known;
        }
        if (search) {
          auto candidates = poll.agent == "claude"
                                ? list_claude_subagent_transcripts(entry.path)
                                : list_codex_subagent_transcripts(*store, poll.session_id);
          for (const fs::path& candidate : candidates) {
            if (entry.subagents.contains(candidate)) continue;
            if (auto read = read_subagent_transcript(poll.agent, candidate, poll.session_id)) {
              entry.subagents.emplace(candidate, std::move(*read));
              touched = true;
            }
          }
        }
        entry.polls = 0;
        entry.last_read = now;
        // Set only after a search: checks come more often than searches, and renewing it each time
        // could keep the 30 seconds from ever running out.
        if (search) entry.last_discovery = now;
        // Untouched subagents would merge into the list there is: no need to rebuild it.
        if (!touched) return reply_from(entry, poll.known_revision);
        // The entry holds one merged list, so the transcript's own items are separated by id
        // prefix before the subagents' are merged in anew. They are copied because the old list is
        // still needed for the comparison.
        std::vector<AgentMessage> own;
        std::ranges::copy_if(entry.messages, std::back_inserter(own), [](const AgentMessage& item) {
          return !item.id.starts_with("subagent-");
        });
        std::vector<AgentMessage> merged = merged_list(std::move(own), entry.subagents);
        if (agent_messages_equal(merged, entry.messages)) {
          return reply_from(entry, poll.known_revision);
        }
        entry.messages = std::move(merged);
        return publish_changed_list(entries, found);
      });
  if (!checked || !*checked) return first_load(poll);
  return std::move(**checked);
}

}  // namespace

AgentSessionMessages read_agent_session_transcript(TranscriptCache* cache, std::string_view agent,
                                                   std::string_view session_id,
                                                   std::optional<std::uint64_t> known_revision,
                                                   bool force_subagent_scan) {
  // The key joins agent and id, as in "claude:abc", so the same id under two agents gives two
  // entries.
  Poll poll{cache,
            agent,
            session_id,
            known_revision,
            force_subagent_scan,
            fmt::format("{}:{}", agent, session_id)};
  if (cache == nullptr) return first_load(poll);

  // Holds copies rather than references into the entry, because it is used after with_entries has
  // returned.
  struct Decision {
    Step step = Step::FirstLoad;
    AgentSessionMessages reply;
    fs::path path;
    LinePosition position;
  };
  TranscriptClock::time_point now = cache->now();
  auto decided = cache->with_entries([&](TranscriptEntries& entries) {
    Decision decision;
    auto found = entries.find(poll.key);
    if (found == entries.end()) return decision;
    TranscriptCacheEntry& entry = found->second;
    // Stops at 255 instead of wrapping to 0, which would make a long-overdue check look recent.
    if (entry.polls < std::numeric_limits<std::uint8_t>::max()) ++entry.polls;
    auto stamp = file_stamp(entry.path);
    bool changed = !stamp || *stamp != entry.stamp;
    bool check_due = (agent == "claude" || agent == "codex") &&
                     (force_subagent_scan || entry.polls >= kPollsBetweenSubagentChecks);
    bool read_due = at_least(now - entry.last_read, kSecondsBetweenReads);
    // The order matters. When both are due, one full load covers transcript and subagents. If the
    // file changed only 1 s after the last read, a due check still runs, and otherwise the cached
    // list is replied until the wait is over. A file without a stamp counts as changed.
    if (changed && check_due && read_due) {
      decision.step = Step::FirstLoad;
    } else if (check_due) {
      decision.step = Step::SubagentCheck;
    } else if (changed && read_due) {
      decision.step = Step::Increment;
      decision.path = entry.path;
      decision.position = entry.position;
    } else {
      decision.step = Step::Reply;
      decision.reply = reply_from(entry, known_revision);
    }
    return decision;
  });
  if (!decided) return first_load(poll);
  switch (decided->step) {
    case Step::Reply:
      return std::move(decided->reply);
    case Step::Increment:
      return incremental_read(poll, decided->path, decided->position);
    case Step::SubagentCheck:
      return subagent_check(poll);
    case Step::FirstLoad:
      break;
  }
  return first_load(poll);
}

}  // namespace vellumark::agent_sessions

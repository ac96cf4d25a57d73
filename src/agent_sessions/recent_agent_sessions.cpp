/*
 * Lists an agent's past sessions by collecting the files of its store, ordering them by change
 * time and summarizing them one after another until the limit is filled.
 * list_recent_agent_sessions drives the work: a search that is a UUID goes to find_by_id, anything
 * else loops over listed_entries. Both ways end in summarize_agent_session_file and then
 * fits_repository. Without a search a summary reads a bounded sample of the file; with one it
 * reads the whole file, since the match may lie anywhere in it.
 */
#include "agent_sessions/recent_agent_sessions.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

#include "agent_sessions/agent_session_store.h"
#include "agent_sessions/content_text.h"
#include "agent_sessions/injected_context.h"
#include "agent_sessions/json_lookups.h"
#include "agent_sessions/session_file_reads.h"
#include "agent_sessions/session_file_walk.h"
#include "agent_sessions/session_id_rule.h"
#include "platform/descriptor_io.h"
#include "text/text_lines.h"
#include "text/unicode_properties.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

constexpr std::size_t kMostOwnedIds = 256;
// Counted in bytes, after trimming and before lowercasing.
constexpr std::size_t kLongestSearch = 256;
constexpr std::uint64_t kDefaultLimit = 50;
constexpr std::uint64_t kSearchedMillis = 604'800'000;  // seven days
constexpr std::size_t kWholeReadBytes = 256UL * 1024;
// Must stay at most half of kWholeReadBytes, or head and tail would overlap and records be read
// twice. The smallest sampled file has 262,145 bytes: the head ends at byte 131,071 and the tail
// starts at byte 131,073.
constexpr std::size_t kSampleBytes = 128UL * 1024;

using OwnedIds = std::set<std::string, std::less<>>;

// Moves the descriptor's own offset, so reads through one descriptor must follow one another.
std::optional<std::string> read_at(int fd, off_t offset, std::size_t count) {
  if (::lseek(fd, offset, SEEK_SET) != offset) return std::nullopt;
  auto bytes = platform::read_descriptor(fd, count);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// A small file whole; a larger one as its first and last 128 KiB in whole lines, which is where
// the first prompt (the title) and the latest one (the last message) lie.
std::optional<std::string> sampled_text(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return std::nullopt;
  // The size from the open is used for the choice and for the tail's offset alike, so both agree
  // even while an agent is still appending.
  auto size = static_cast<std::size_t>(file->status.st_size);
  if (size <= kWholeReadBytes) {
    auto bytes = platform::read_descriptor(file->fd.get(), kWholeReadBytes + 1);
    if (!bytes || !text::is_valid_utf8(*bytes)) return std::nullopt;
    return std::move(*bytes);
  }
  auto head = read_at(file->fd.get(), 0, kSampleBytes);
  auto tail = read_at(file->fd.get(), static_cast<off_t>(size - kSampleBytes), kSampleBytes);
  if (!head || !tail) return std::nullopt;
  // Drops the record cut off at the end of the head: "a\nb\nc" becomes "a\nb\n".
  if (std::size_t last = head->rfind('\n'); last != std::string::npos) head->resize(last + 1);
  // The tail usually starts in the middle of a record, so all up to its first line feed is
  // dropped. A tail without any line feed adds nothing.
  std::size_t first = tail->find('\n');
  std::string_view tail_lines =
      first == std::string::npos ? std::string_view() : std::string_view(*tail).substr(first + 1);
  // The sample is repaired where the whole read above refuses invalid UTF-8, so stray bytes do not
  // cost a large session its summary.
  return text::to_utf8_lossy(*head + std::string(tail_lines));
}

// Takes only user messages. Their content is either one string or an array of items, and the first
// item that is_injected_user_context returns a text for gives the preview.
std::optional<std::string> codex_prompt_preview(const nlohmann::json& record) {
  if (!is_text(json_member(record, {"type"}), "response_item") ||
      !is_text(json_member(record, {"payload", "type"}), "message") ||
      !is_text(json_member(record, {"payload", "role"}), "user")) {
    return std::nullopt;
  }
  const nlohmann::json* content = json_member(record, {"payload", "content"});
  if (content == nullptr) return std::nullopt;
  if (content->is_string()) return is_injected_user_context(content->get_ref<const std::string&>());
  if (!content->is_array()) return std::nullopt;
  for (const nlohmann::json& item : *content) {
    // Presence decides between the two keys: an item whose "text" is there but no string is
    // skipped, and its "content" is not tried.
    const nlohmann::json* value = json_first_present(item, {{"text"}, {"content"}});
    if (value == nullptr || !value->is_string()) continue;
    if (auto preview = is_injected_user_context(value->get_ref<const std::string&>())) {
      return preview;
    }
  }
  return std::nullopt;
}

std::optional<std::string> claude_prompt_preview(const nlohmann::json& record) {
  // Messages from another agent and compaction summaries are no prompts of the user.
  if (is_text(json_member(record, {"origin", "kind"}), "peer")) return std::nullopt;
  // Compares with the JSON boolean, so a missing member, a string "true" or a number does not
  // exclude the record.
  if (const nlohmann::json* compact = json_member(record, {"isCompactSummary"});
      compact != nullptr && *compact == true) {
    return std::nullopt;
  }
  if (!is_text(json_member(record, {"type"}), "user")) return std::nullopt;
  const nlohmann::json* content = json_member(record, {"message", "content"});
  if (content == nullptr) return std::nullopt;
  std::string prompt = claude_content_text(*content);
  // The trimmed text serves only this test; the prompt is passed on with its spaces.
  if (trim_unicode_space(prompt).empty()) return std::nullopt;
  return is_injected_user_context(prompt);
}

// The folder a record was written in. The first of the three places that is present decides, even
// when its value turns out to be unusable.
std::optional<std::string> record_origin(const nlohmann::json& record) {
  const nlohmann::json* cwd =
      json_first_present(record, {{"cwd"}, {"payload", "cwd"}, {"message", "cwd"}});
  if (cwd == nullptr || !cwd->is_string()) return std::nullopt;
  const auto& folder = cwd->get_ref<const std::string&>();
  // A relative or empty folder counts as none, which lets a later record of the same session
  // supply the origin.
  if (!folder.starts_with('/')) return std::nullopt;
  return folder;
}

// Looks only at the name of the folder directly above the file, and accepts the text anywhere in
// that name.
bool is_observer_session(const std::filesystem::path& path) {
  return path.parent_path().filename().native().find("claude-mem-observer-sessions") !=
         std::string::npos;
}

struct Entry {
  std::filesystem::path path;
  std::uint64_t modified = 0;
};

std::vector<Entry> listed_entries(const std::filesystem::path& store, std::string_view agent) {
  std::vector<Entry> entries;
  // The walk's cap on files applies before the sort, so the order is newest first among the files
  // collected.
  for (auto& path : collect_jsonl_files(store)) {
    if (agent == "claude" && is_observer_session(path)) continue;
    // A sub-agent's rollout belongs to its parent session, whose transcript shows it.
    if (agent == "codex" && is_codex_subagent_rollout(path)) continue;
    // A file whose time cannot be read, for instance because it was just removed, is left out, as
    // it could not be placed in the order.
    auto modified = modified_millis(path);
    if (!modified) continue;
    entries.push_back({std::move(path), *modified});
  }
  // The caller's early stop at the search cutoff relies on this descending order. Files with equal
  // times keep the walk's order.
  std::ranges::stable_sort(entries, std::greater<>{}, &Entry::modified);
  return entries;
}

// A session without an origin never equals the folder, so repo_only leaves it out.
bool fits_repository(const AgentSessionSummary& summary, const RecentSessionsQuery& query) {
  return !query.repo_only || summary.origin == query.cwd;
}

// Answers with one session or none. The observer, sub-agent and seven-day filters of the listing
// do not apply here; repo_only still does.
std::vector<AgentSessionSummary> find_by_id(const std::filesystem::path& store,
                                            const RecentSessionsQuery& query, const OwnedIds& owned,
                                            std::string_view id) {
  auto path = collect_session_files(store, query.agent, id);
  if (!path) return {};
  auto modified = modified_millis(*path);
  if (!modified) return {};
  // No search text is passed, because the id was already matched by the file and its records need
  // not contain it.
  auto summary =
      summarize_agent_session_file(*path, query.agent, id, *modified, owned, std::nullopt);
  if (!summary || !fits_repository(*summary, query)) return {};
  return {std::move(*summary)};
}

}  // namespace

// Counts valid entries, not distinct ones: 256 copies of one id use up the allowance and leave a
// single id in the set.
void retain_valid_agent_session_ids(const std::vector<std::string>& ids, OwnedIds& owned) {
  std::size_t kept = 0;
  for (const std::string& id : ids) {
    if (kept == kMostOwnedIds) break;
    if (!is_valid_agent_session_id(id)) continue;
    owned.insert(id);
    ++kept;
  }
}

std::optional<AgentSessionSummary> summarize_agent_session_file(
    const std::filesystem::path& path, std::string_view agent, std::string_view id,
    std::uint64_t modified, const OwnedIds& owned, std::optional<std::string_view> search) {
  std::optional<std::string> text;
  if (search) {
    // The whole read has its own size limit, so a session file above it never matches a search.
    text = read_session_file_bytes(path);
    // The match runs over the raw JSON lines, so member names and paths match as well as prompts.
    // The search text must already be lowercase, or it could not be found in the lowercased file.
    if (!text || text::unicode_lowercase(*text).find(*search) == std::string::npos) {
      return std::nullopt;
    }
  } else {
    text = sampled_text(path);
    if (!text || text->empty()) return std::nullopt;
  }

  AgentSessionSummary summary;
  summary.id = id;
  summary.updatedAt = modified;
  std::optional<std::string> title;
  std::optional<std::string> last;
  for (std::string_view line : text::text_lines(*text, true)) {
    auto record = parse_json_line(line);
    if (!record) continue;
    // The first record with a usable folder fixes the origin; later changes of folder do not alter
    // it.
    if (!summary.origin) summary.origin = record_origin(*record);
    auto preview =
        agent == "codex" ? codex_prompt_preview(*record) : claude_prompt_preview(*record);
    if (!preview) continue;
    // Copied, since the same preview is moved into `last` next. Prompts A, B, C give the title A
    // and the last message C; a single prompt A gives A for both.
    if (!title) title = *preview;
    last = std::move(preview);
  }
  // A session without any usable prompt shows its id as title, and the next line then repeats it
  // as the last message.
  summary.title = title.value_or(summary.id);
  summary.lastMessage = last.value_or(summary.title);
  summary.owned = owned.contains(id);
  return summary;
}

std::vector<AgentSessionSummary> list_recent_agent_sessions(const RecentSessionsQuery& query,
                                                            std::uint64_t now_millis) {
  auto store = agent_session_store_dir(query.agent);
  if (!store) return {};
  OwnedIds owned;
  retain_valid_agent_session_ids(query.owned_ids, owned);

  std::optional<std::string> search;
  if (query.search) {
    std::string_view trimmed = trim_unicode_space(*query.search);
    // An overlong search finds nothing; it is not shortened, which could match other sessions.
    if (trimmed.size() > kLongestSearch) return {};
    // A search of spaces only is treated as no search, so neither the cutoff nor the whole reads
    // apply.
    if (!trimmed.empty()) search = text::unicode_lowercase(trimmed);
  }
  // A session's id goes straight to its file; its content is not searched for it.
  if (search && is_uuid(*search)) return find_by_id(*store, query, owned, *search);

  std::uint64_t limit =
      std::clamp<std::uint64_t>(query.limit.value_or(kDefaultLimit), 1, kMostSessionFiles);
  // The times are unsigned, so a clock value below seven days would wrap to a huge cutoff and hide
  // every session; it gives 0 instead.
  std::uint64_t cutoff = now_millis > kSearchedMillis ? now_millis - kSearchedMillis : 0;
  std::vector<AgentSessionSummary> sessions;
  for (const Entry& entry : listed_entries(*store, query.agent)) {
    // Counts the sessions accepted so far, so files skipped below do not use up the limit.
    if (sessions.size() >= limit) break;
    if (search && entry.modified < cutoff) break;  // sorted newest first: all later are older
    auto id = session_file_id(entry.path, query.agent);
    if (!id || !is_valid_agent_session_id(*id)) continue;
    auto summary =
        summarize_agent_session_file(entry.path, query.agent, *id, entry.modified, owned, search);
    if (!summary || !fits_repository(*summary, query)) continue;
    sessions.push_back(std::move(*summary));
  }
  return sessions;
}

}  // namespace vellumark::agent_sessions

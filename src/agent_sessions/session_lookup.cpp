/*
 * Finds the session an agent last wrote for a folder and tells whether a session id exists. The
 * first search sorts the store's files by change time, reads the newest ones whole and asks
 * session_of_folder for the id their records name. The second compares ids from session_file_id
 * and reads no transcript itself.
 */
#include "agent_sessions/session_lookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "agent_sessions/agent_session_store.h"
#include "agent_sessions/session_file_reads.h"
#include "agent_sessions/session_file_walk.h"
#include "agent_sessions/session_id_rule.h"
#include "text/text_lines.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

constexpr std::size_t kLongestCwd = 4096;
constexpr std::size_t kNewestFilesSearched = 128;

bool is_existing_absolute_folder(std::string_view cwd) {
  if (cwd.empty() || cwd.size() > kLongestCwd || text::has_control_character(cwd) ||
      cwd.front() != '/') {
    return false;
  }
  struct stat status {};
  // stat follows links, so a link to a folder is accepted.
  return ::stat(std::string(cwd).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Found and RuledOut both end the reading of a file; only Found lets it take part in the choice.
enum class Verdict { NoMatch, Found, RuledOut };

// The id of the first record of `cwd` that names a session; a named id that breaks the rule
// rules the whole file out.
Verdict session_of_folder(std::string_view text, std::string_view cwd, std::string& id) {
  for (std::string_view line : text::text_lines(text, true)) {
    auto record = parse_json_line(line);
    if (!record) continue;
    // The folder must match byte for byte: a record of "/work/" does not fit "/work".
    const nlohmann::json* folder = json_first_present(*record, {{"cwd"}, {"payload", "cwd"}});
    if (folder == nullptr || !folder->is_string() || folder->get_ref<const std::string&>() != cwd) {
      continue;
    }
    // The order sets which id wins when a record carries several. A first present member that is
    // no string makes the record count as unnamed, and the search goes on with the next record.
    const nlohmann::json* named = json_first_present(
        *record,
        {{"sessionId"}, {"session_id"}, {"id"}, {"payload", "session_id"}, {"payload", "id"}});
    if (named == nullptr || !named->is_string()) continue;
    id = named->get<std::string>();
    return is_valid_agent_session_id(id) ? Verdict::Found : Verdict::RuledOut;
  }
  return Verdict::NoMatch;
}

}  // namespace

std::optional<std::string> find_latest_agent_session(std::string_view agent, std::string_view cwd,
                                                     std::uint64_t started_after) {
  if (!is_existing_absolute_folder(cwd)) return std::nullopt;
  auto store = agent_session_store_dir(agent);
  if (!store) return std::nullopt;

  struct Entry {
    std::filesystem::path path;
    std::optional<std::uint64_t> modified;
  };
  std::vector<Entry> entries;
  for (auto& path : collect_jsonl_files(*store)) {
    auto modified = modified_millis(path);
    entries.push_back({std::move(path), modified});
  }
  // Files without a time first, then newest first; equal times keep the walk's order.
  std::ranges::stable_sort(entries, [](const Entry& left, const Entry& right) {
    // Two files without a time compare as equal, which keeps this a valid ordering for the sort.
    if (!left.modified || !right.modified) return !left.modified && right.modified;
    return *left.modified > *right.modified;
  });
  // Bounds the number of whole-file reads that follow.
  if (entries.size() > kNewestFilesSearched) entries.resize(kNewestFilesSearched);

  std::optional<std::pair<std::uint64_t, std::string>> latest;
  for (const Entry& entry : entries) {
    if (!entry.modified || *entry.modified < started_after) continue;
    auto text = read_session_file_bytes(entry.path);
    if (!text) continue;
    std::string id;
    if (session_of_folder(*text, cwd, id) != Verdict::Found) continue;
    // The files come newest first, so a later one can replace the choice only at an equal time.
    // With times 900, 900 and 700 all matching, the second file's id is returned.
    if (!latest || *entry.modified >= latest->first) latest.emplace(*entry.modified, id);
  }
  if (!latest) return std::nullopt;
  return std::move(latest->second);
}

bool agent_session_exists(std::string_view agent, std::string_view session_id) {
  // An invalid id is refused before the store is touched.
  if (!is_valid_agent_session_id(session_id)) return false;
  auto store = agent_session_store_dir(agent);
  if (!store) return false;
  return std::ranges::any_of(collect_jsonl_files(*store), [&](const std::filesystem::path& path) {
    // Compared exactly, case included; a file without an id equals no session id.
    return session_file_id(path, agent) == session_id;
  });
}

}  // namespace vellumark::agent_sessions

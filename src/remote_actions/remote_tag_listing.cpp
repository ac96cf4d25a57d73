#include "remote_actions/remote_tag_listing.h"

#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_rev_parse.h"
#include "records/json_writer.h"
#include "remote_actions/output_lines.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

constexpr std::string_view kTagPrefix = "refs/tags/";
constexpr std::string_view kPeeledSuffix = "^{}";

std::optional<std::string> text_unless_empty(std::string_view text) {
  text = trim_unicode_space(text);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// The remote's tags as ls-remote printed them, within the time the listing allows; none when
// it failed, ran out of time or left its output held open.
std::optional<AdvertisedTags> advertised_tags(const std::filesystem::path& repository,
                                              const std::string& remote,
                                              const RemoteTagListingTiming& timing) {
  GitRun run = repository_run(repository, "ls-remote",
                              {"--upload-pack=git-upload-pack", "--tags", "--", remote});
  run.automatic = true;
  run.deadline = GitRunDeadline{timing.per_remote, "Remote tag listing timed out."};
  run.poll_interval = timing.poll_interval;
  run.end_group_after_exit = true;
  // Whatever of the limit is left after the exit would be waited for; a short drain is enough.
  run.drain_after_exit = std::chrono::milliseconds(200);
  auto listed = run_git(run);
  if (!listed || !listed->succeeded() || listed->output_held_open) return std::nullopt;
  return parse_advertised_tags(listed->stdout_bytes);
}

// Time and author of each target present locally, read in one batched run however many
// targets there are. A target that is no commit or tag, or an answer too large to hold (a tag
// of a huge blob), leaves its fields absent.
constexpr std::size_t kMetadataReadLimit = std::size_t{16} * 1024 * 1024;

std::map<std::string, PersonLine> target_metadata(const std::filesystem::path& repository,
                                                  const std::vector<std::string>& targets) {
  std::map<std::string, PersonLine> found;
  std::string ids;
  for (const std::string& target : targets) {
    if (is_full_object_id(target)) ids += target + "\n";
  }
  if (ids.empty()) return found;
  GitRun run = batch_run(repository, ids);
  run.stdout_limit = kMetadataReadLimit;
  auto objects = run_git(run);
  if (!objects || !objects->succeeded()) return found;
  std::string_view rest = objects->stdout_bytes;
  while (!rest.empty()) {
    std::size_t header_end = rest.find('\n');
    if (header_end == std::string_view::npos) break;
    // "<id> missing": not present locally.
    if (rest.substr(0, header_end).ends_with(" missing")) {
      rest.remove_prefix(header_end + 1);
      continue;
    }
    auto object = parse_first_batch_object(rest);
    if (!object) break;
    std::string_view word = object->type == "tag"      ? "tagger "
                            : object->type == "commit" ? "committer "
                                                       : "";
    // The header ends at the first empty line; the message after it is not looked at.
    std::string_view header = object->content.substr(0, object->content.find("\n\n"));
    std::string id(object->id);
    for_each_output_line(header, [&](std::string_view line) {
      if (!word.empty() && line.starts_with(word) && !found.contains(id)) {
        found[id] = parse_person_line(line.substr(word.size()));
      }
    });
    std::size_t next =
        static_cast<std::size_t>(object->content.data() - rest.data()) + object->content.size() + 1;
    if (next >= rest.size()) break;
    rest.remove_prefix(next);
  }
  return found;
}

}  // namespace

AdvertisedTags parse_advertised_tags(std::string_view output) {
  struct Ids {
    std::optional<std::string> advertised;
    std::optional<std::string> peeled;
  };
  std::vector<std::string> order;
  std::map<std::string, Ids, std::less<>> ids;
  for_each_output_line(output, [&](std::string_view line) {
    auto sides = split_at_tab(line);
    if (!sides) return;
    std::string_view ref = sides->second;
    if (!ref.starts_with(kTagPrefix)) return;
    std::string_view name = ref.substr(kTagPrefix.size());
    bool peeled = name.ends_with(kPeeledSuffix);
    if (peeled) name.remove_suffix(kPeeledSuffix.size());
    auto [entry, added] = ids.try_emplace(std::string(name));
    if (added) order.emplace_back(name);
    (peeled ? entry->second.peeled : entry->second.advertised) = std::string(sides->first);
  });
  AdvertisedTags tags;
  tags.names = order.size();
  for (const std::string& name : order) {
    const Ids& found = ids.find(name)->second;
    if (!found.advertised) continue;
    tags.tags.push_back({name, found.peeled ? *found.peeled : *found.advertised});
  }
  return tags;
}

PersonLine parse_person_line(std::string_view text) {
  PersonLine person;
  std::size_t open = text.find('<');
  if (open == std::string_view::npos) return person;
  person.name = text_unless_empty(text.substr(0, open));
  std::size_t close = text.find('>', open);
  if (close == std::string_view::npos) return person;
  std::string_view email = trim_unicode_space(text.substr(open, close - open + 1));
  while (email.starts_with('<')) email.remove_prefix(1);
  while (email.ends_with('>')) email.remove_suffix(1);
  person.email = text_unless_empty(email);
  std::string_view after = trim_unicode_space(text.substr(close + 1));
  person.date = parse_i64(after.substr(0, after.find_first_of(" \t")));
  return person;
}

std::optional<RemoteTagListing> list_remote_references(const std::filesystem::path& repository,
                                                       const RemoteTagListingTiming& timing) {
  auto remotes = read_configured_remotes(repository);
  if (!remotes) return std::nullopt;
  RemoteTagListing listing;
  for (const ConfiguredRemote& remote : *remotes) {
    std::optional<AdvertisedTags> advertised = advertised_tags(repository, remote.name, timing);
    if (!advertised) return std::nullopt;
    std::map<std::string, PersonLine> metadata;
    if (advertised->names <= kRemoteTagMetadataLimit) {
      std::vector<std::string> targets;
      for (const AdvertisedTag& tag : advertised->tags) targets.push_back(tag.target);
      metadata = target_metadata(repository, targets);
    }
    for (AdvertisedTag& tag : advertised->tags) {
      RemoteTagRecord record{remote.name, tag.target, std::nullopt, std::nullopt, std::nullopt};
      if (auto found = metadata.find(tag.target); found != metadata.end()) {
        record.date = found->second.date;
        record.author_name = found->second.name;
        record.author_email = found->second.email;
      }
      listing[tag.name].push_back(std::move(record));
    }
  }
  return listing;
}

std::string remote_tags_updated_payload(const std::filesystem::path& repository) {
  std::string text = repository.string();
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  records::JsonWriter writer(records::JsonWriter::Style::Compact);
  writer.string(text);
  return std::move(writer).finish().value_or("\"\"");
}

void install_remote_tag_refresh(RemoteTagsAnnouncer announce) {
  RemoteTagCache::process().set_refresh_starter(
      [announce = std::move(announce)](const std::filesystem::path& path,
                                       const std::filesystem::path& key,
                                       RemoteTagRefreshToken token) {
        try {
          std::thread([announce, path, key, token = std::move(token)] {
            std::optional<RemoteTagListing> listing = list_remote_references(path);
            if (store_remote_tags_in_cache(key, token, std::move(listing)) && announce) {
              announce(path);
            }
          }).detach();
          return true;
        } catch (const std::system_error&) {
          // No thread: the cache counts the entry as refreshed and tries again later.
          return false;
        }
      });
  set_remote_tag_lookup(remote_tags_cache_lookup);
}

}  // namespace vellumark

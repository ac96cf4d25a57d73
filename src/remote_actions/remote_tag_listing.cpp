#include "remote_actions/remote_tag_listing.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <git2.h>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_ls_remote.h"
#include "git_command/verbs/git_rev_parse.h"
#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/read_backend.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"
#include "libgit2/two_roads.h"
#include "records/json_writer.h"
#include "remote_actions/output_lines.h"
#include "repository/snapshot_cache.h"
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
  GitRun run = remote_tags_run(repository, remote, true);
  run.automatic = true;
  run.deadline = GitRunDeadline{timing.per_remote, "Remote tag listing timed out."};
  run.poll_interval = timing.poll_interval;
  run.cancel = timing.cancel;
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

// The person of a commit (its committer) or a tag (its tagger), from the object's header.
void note_person(std::map<std::string, PersonLine>& found, const std::string& id,
                 std::string_view type, std::string_view content) {
  std::string_view word = type == "tag" ? "tagger " : type == "commit" ? "committer " : "";
  if (word.empty()) return;
  // The header ends at the first empty line; the message after it is not looked at.
  std::string_view header = content.substr(0, content.find("\n\n"));
  for_each_output_line(header, [&](std::string_view line) {
    if (line.starts_with(word) && !found.contains(id)) {
      found[id] = parse_person_line(line.substr(word.size()));
    }
  });
}

using Odb = libgit2::Owned<git_odb, git_odb_free>;
using OdbObject = libgit2::Owned<git_odb_object, git_odb_object_free>;

// The same read through libgit2's object database; objects larger in sum than the bound are
// left to git, which answers them as it always has.
Result<std::map<std::string, PersonLine>> target_metadata_with_libgit2(
    const std::filesystem::path& repository, const std::vector<std::string>& ids) {
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  Odb odb = VM_TRY(libgit2::acquire<Odb>(git_repository_odb, opened.get()));
  std::map<std::string, PersonLine> found;
  std::size_t total = 0;
  for (const std::string& id : ids) {
    git_oid oid = VM_TRY(libgit2::parse_object_id(id));
    git_odb_object* raw = nullptr;
    int read = git_odb_read(&raw, odb.get(), &oid);
    if (read == GIT_ENOTFOUND) continue;
    if (read != 0) return libgit2::refuse_with_library_error();
    OdbObject object(raw);
    total += git_odb_object_size(object.get());
    if (total > kMetadataReadLimit) return libgit2::refuse("Tag targets too large to read");
    std::string_view content(static_cast<const char*>(git_odb_object_data(object.get())),
                             git_odb_object_size(object.get()));
    note_person(found, id, git_object_type2string(git_odb_object_type(object.get())), content);
  }
  return found;
}

Result<std::map<std::string, PersonLine>> target_metadata_with_git(
    const std::filesystem::path& repository, const std::vector<std::string>& ids) {
  std::map<std::string, PersonLine> found;
  std::string input;
  for (const std::string& id : ids) input += id + "\n";
  GitRun run = batch_run(repository, input);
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
    note_person(found, std::string(object->id), object->type, object->content);
    std::size_t next =
        static_cast<std::size_t>(object->content.data() - rest.data()) + object->content.size() + 1;
    if (next >= rest.size()) break;
    rest.remove_prefix(next);
  }
  return found;
}

std::map<std::string, PersonLine> target_metadata(const std::filesystem::path& repository,
                                                  const std::vector<std::string>& targets) {
  std::vector<std::string> ids;
  for (const std::string& target : targets) {
    if (is_full_object_id(target)) ids.push_back(target);
  }
  if (ids.empty()) return {};
  static constexpr libgit2::ReadRecord kRecord{.kind = "remote_tag_metadata_read_backend"};
  return libgit2::read_two_roads(
             libgit2_is_read_backend(), kRecord,
             [&] { return target_metadata_with_libgit2(repository, ids); },
             [&] { return target_metadata_with_git(repository, ids); })
      .value_or(std::map<std::string, PersonLine>{});
}

// The remote names as the kept snapshot read them from the configuration while it is still
// current (an open repository's usual case), else as git reads them now.
std::optional<std::vector<std::string>> remote_names(const std::filesystem::path& repository,
                                                     RepositoryCache* cache) {
  std::vector<std::string> names;
  std::optional<RepositorySnapshot> kept;
  if (cache) kept = kept_repository_snapshot(repository, *cache);
  if (kept) {
    for (const RepositoryRemote& remote : kept->remotes) names.push_back(remote.name);
    return names;
  }
  auto remotes = read_configured_remotes(repository);
  if (!remotes) return std::nullopt;
  for (const ConfiguredRemote& remote : *remotes) names.push_back(remote.name);
  return names;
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
                                                       const RemoteTagListingTiming& timing,
                                                       RepositoryCache* cache) {
  std::optional<std::vector<std::string>> remotes = remote_names(repository, cache);
  if (!remotes) return std::nullopt;
  RemoteTagListing listing;
  for (const std::string& remote : *remotes) {
    if (timing.cancel && timing.cancel->load()) return std::nullopt;
    std::optional<AdvertisedTags> advertised = advertised_tags(repository, remote, timing);
    if (!advertised) return std::nullopt;
    std::map<std::string, PersonLine> metadata;
    if (advertised->names <= kRemoteTagMetadataLimit) {
      std::vector<std::string> targets;
      for (const AdvertisedTag& tag : advertised->tags) targets.push_back(tag.target);
      metadata = target_metadata(repository, targets);
    }
    for (AdvertisedTag& tag : advertised->tags) {
      RemoteTagRecord record{remote, tag.target, std::nullopt, std::nullopt, std::nullopt};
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

namespace {

// The refresh threads still running. Never destroyed: a thread may still be returning while the
// process exits.
struct RefreshThreads {
  std::mutex lock;
  std::condition_variable ended;
  std::condition_variable closed;
  std::size_t running = 0;
  bool closing = false;
  CancellationFlag cancel = std::make_shared<std::atomic<bool>>(false);
};

RefreshThreads& refresh_threads() {
  static RefreshThreads* threads = new RefreshThreads;
  return *threads;
}

// The refresh waits this long before it lists: the read whose lookup started it (a history
// page, a filter page, the reference listing) never shares its time with the network, and a
// process that ends sooner (one call of the developer tool) lists nothing at all.
std::atomic<std::chrono::milliseconds::rep> listing_delay_ms{2'000};

// False when the process began to end during the wait. A delay set meanwhile holds at once.
bool wait_before_listing(RefreshThreads& threads) {
  const auto started = std::chrono::steady_clock::now();
  auto due = [&] { return started + std::chrono::milliseconds(listing_delay_ms.load()); };
  std::unique_lock guard(threads.lock);
  while (!threads.closing && std::chrono::steady_clock::now() < due())
    threads.closed.wait_until(guard, due());
  return !threads.closing;
}

bool start_refresh_thread(std::function<void(const CancellationFlag&)> work) {
  RefreshThreads& threads = refresh_threads();
  std::lock_guard guard(threads.lock);
  if (threads.closing) return false;
  try {
    std::thread([work = std::move(work), &threads] {
      if (wait_before_listing(threads)) work(threads.cancel);
      std::lock_guard ending(threads.lock);
      --threads.running;
      threads.ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  ++threads.running;
  return true;
}

}  // namespace

void install_remote_tag_refresh(RemoteTagsAnnouncer announce,
                                std::shared_ptr<RepositoryCaches> caches) {
  RemoteTagCache::process().set_refresh_starter(
      [announce = std::move(announce), caches = std::move(caches)](
          const std::filesystem::path& path, const std::filesystem::path& key,
          RemoteTagRefreshToken token) {
        // Without a thread the cache counts the entry as refreshed and tries again later.
        return start_refresh_thread([announce, path, key, token = std::move(token),
                                     cache = caches->of(path)](const CancellationFlag& cancel) {
          RemoteTagListingTiming timing;
          timing.cancel = cancel;
          std::optional<RemoteTagListing> listing =
              list_remote_references(path, timing, cache.get());
          if (cancel->load()) return;
          if (store_remote_tags_in_cache(key, token, std::move(listing)) && announce) {
            announce(path);
          }
        });
      });
  set_remote_tag_lookup(remote_tags_cache_lookup);
}

void end_remote_tag_refreshes() {
  RefreshThreads& threads = refresh_threads();
  std::unique_lock guard(threads.lock);
  threads.closing = true;
  threads.cancel->store(true);
  threads.closed.notify_all();
  threads.ended.wait(guard, [&] { return threads.running == 0; });
}

void set_remote_tag_listing_delay(std::chrono::milliseconds delay) {
  RefreshThreads& threads = refresh_threads();
  std::lock_guard guard(threads.lock);
  listing_delay_ms = delay.count();
  threads.closed.notify_all();
}

}  // namespace vellumark

/*
 * Works out the fetch refspecs of one remote straight from the config, without creating a remote
 * object. It checks the remote's name, looks for a URL, parses the fetch and push values and
 * checks the prune setting, in that order, and the first failure becomes a refusal. Only the fetch
 * refspecs are handed back; the rest is read for its errors.
 */
#include "references/library/remote_fetch_refspecs.h"

#include <string_view>
#include <utility>

#include "errors/try.h"
#include "libgit2/refusal.h"

namespace vellumark {
namespace {

using libgit2::refuse;
using libgit2::refuse_with_library_error;

// Tells presence alone, so a key set to an empty value counts. The handle takes the entry before
// the code is looked at, which frees it on each path.
Result<bool> setting_present(git_config* config, const std::string& key) {
  git_config_entry* raw = nullptr;
  const int code = git_config_get_entry(&raw, config, key.c_str());
  libgit2::ConfigEntry entry(raw);
  if (code == GIT_ENOTFOUND) return false;
  if (code != 0) return refuse_with_library_error();
  return true;
}

// Carried through libgit2's void pointer: `fetch` goes in, `parsed` collects the results in the
// order the values are visited.
struct ParsedRefspecs {
  bool fetch;
  std::vector<libgit2::Refspec> parsed;
};

// Replaces what `refspec` held, even on failure, so pointers taken from the old one are dead
// afterwards.
int parse_refspec(libgit2::Refspec& refspec, const char* text, bool fetch) {
  git_refspec* raw = nullptr;
  const int code = git_refspec_parse(&raw, text, fetch ? 1 : 0);
  refspec.reset(raw);
  return code;
}

// A nonzero return stops the iteration and comes back as its result, which parse_refspecs turns
// into a refusal.
int parse_one_refspec(const git_config_entry* entry, void* payload) {
  auto& refspecs = *static_cast<ParsedRefspecs*>(payload);
  libgit2::Refspec refspec;
  if (const int code = parse_refspec(refspec, entry->value, refspecs.fetch); code != 0) return code;
  // git_remote_lookup maps with a destination that does not start with "refs/" put under
  // "refs/heads/", after "refs/heads/<source>" too when the source does not start with "refs/"
  // either; the refspec written out that way maps the same.
  const char* destination = git_refspec_dst(refspec.get());
  if (refspecs.fetch && destination != nullptr &&
      !std::string_view(destination).starts_with("refs/")) {
    const std::string source = git_refspec_src(refspec.get());
    // Source "refs/heads/main" with destination "copy" gives "refs/heads/main:refs/heads/copy";
    // source "main" gives "main:refs/heads/mainrefs/heads/copy". The text is complete before the
    // second parse frees `destination`.
    std::string full = source + ":";
    if (!source.starts_with("refs/")) full += "refs/heads/" + source;
    full += "refs/heads/";
    full += destination;
    if (const int code = parse_refspec(refspec, full.c_str(), true); code != 0) return code;
  }
  refspecs.parsed.push_back(std::move(refspec));
  return 0;
}

// Every value of the multi-valued `key`, parsed as fetch or push refspecs.
Result<std::vector<libgit2::Refspec>> parse_refspecs(git_config* config, const std::string& key,
                                                     bool fetch) {
  ParsedRefspecs refspecs{fetch, {}};
  const int code =
      git_config_get_multivar_foreach(config, key.c_str(), nullptr, parse_one_refspec, &refspecs);
  // A key with no values is no error and gives an empty list.
  if (code != 0 && code != GIT_ENOTFOUND) return refuse_with_library_error();
  return std::move(refspecs.parsed);
}

// A set prune setting must be a boolean; the remote's own hides "fetch.prune".
Result<void> require_boolean_prune(git_config* config, const std::string& remote_prune) {
  int prune = 0;
  int code = git_config_get_bool(&prune, config, remote_prune.c_str());
  // Reached only when the remote has no setting of its own, so a malformed one there refuses
  // whatever "fetch.prune" holds.
  if (code == GIT_ENOTFOUND) code = git_config_get_bool(&prune, config, "fetch.prune");
  if (code != 0 && code != GIT_ENOTFOUND) return refuse_with_library_error();
  return {};
}

}  // namespace

Result<std::vector<libgit2::Refspec>> read_remote_fetch_refspecs(git_config* config,
                                                                 const std::string& remote) {
  int valid = 0;
  if (git_remote_name_is_valid(&valid, remote.c_str()) != 0) return refuse_with_library_error();
  if (valid == 0) return refuse("Invalid remote name");
  const std::string section = "remote." + remote + ".";
  const bool has_url = VM_TRY(setting_present(config, section + "url"));
  const bool has_push_url = VM_TRY(setting_present(config, section + "pushurl"));
  // A push URL alone is enough for the remote to exist.
  if (!has_url && !has_push_url) return refuse("No such remote");
  std::vector<libgit2::Refspec> fetch = VM_TRY(parse_refspecs(config, section + "fetch", true));
  // The parsed values are dropped; a malformed push refspec still refuses.
  VM_TRY(parse_refspecs(config, section + "push", false));
  VM_TRY(require_boolean_prune(config, section + "prune"));
  return fetch;
}

}  // namespace vellumark

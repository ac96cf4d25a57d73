/*
 * Builds "git config" reads and writes and parses what the reads print. Reads that match keys by
 * pattern give records of a key, a line feed and a value, which the parsers cut apart and pass to
 * split_key. For remotes, read_remotes runs the query through read_config_keys and hands the text
 * to parse_remote_url_keys, which gathers all URLs and rewrite rules before it applies any rule,
 * since a rule may be printed after the URL it changes.
 */
#include "git_command/verbs/git_config.h"

#include <algorithm>
#include <map>
#include <utility>

#include "git_command/verbs/git_output_records.h"

namespace vellumark {
namespace {

// The longest rewrite whose prefix begins the URL replaces that prefix, as git does; the URL
// as it is when none does. `rewrites` holds (prefix, base) pairs.
std::string rewritten(const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& rewrites,
                      bool* matched = nullptr) {
  const std::pair<std::string, std::string>* best = nullptr;
  for (const auto& rewrite : rewrites) {
    if (!url.starts_with(rewrite.first)) continue;
    // With the prefix "gh:" standing for "A/" and "gh:me/" for "B/", the URL "gh:me/x" matches
    // both; the longer prefix wins and gives "B/x". Between equal prefixes the first one listed
    // stays.
    if (best == nullptr || rewrite.first.size() > best->first.size()) best = &rewrite;
  }
  // The caller cannot tell a rewrite by comparing the URLs, because a base may equal its own
  // prefix.
  if (matched) *matched = best != nullptr;
  if (best == nullptr) return url;
  return best->second + url.substr(best->first.size());
}

// "<section>.<subsection>.<variable>": the subsection keeps its case and may hold dots.
struct ConfigKey {
  // The three parts are views into the key passed to split_key, so they are valid only as long as
  // that text is.
  std::string_view section;
  std::string_view subsection;
  std::string_view variable;
};
// Cuts at the first and the last dot: "remote.my.fork.url" gives "remote", "my.fork" and "url". A
// key with a single dot, such as "core.bare", has no subsection and gives nothing.
std::optional<ConfigKey> split_key(std::string_view key) {
  std::size_t first = key.find('.');
  std::size_t last = key.rfind('.');
  if (first == std::string_view::npos || last == first) return std::nullopt;
  return ConfigKey{key.substr(0, first), key.substr(first + 1, last - first - 1),
                   key.substr(last + 1)};
}

}  // namespace

GitRun config_get_run(const std::filesystem::path& repository, const std::string& key) {
  return repository_run(repository, "config", {"--get", key});
}

GitRun config_bool_run(const std::filesystem::path& repository, const std::string& key) {
  return repository_run(repository, "config", {"--bool", "--get", key});
}

GitRun config_get_all_run(const std::filesystem::path& repository, const std::string& key) {
  return repository_run(repository, "config", {"-z", "--get-all", key});
}

GitRun config_set_run(const std::filesystem::path& repository, const std::string& key,
                      const std::string& value) {
  // Without "--replace-all" git refuses to overwrite a key that already holds several values.
  return repository_run(repository, "config", {key, value});
}

std::vector<std::string> parse_config_values(std::string_view output) {
  std::vector<std::string> values;
  for (std::string_view value : nul_records(output)) values.emplace_back(value);
  return values;
}

GitRun upload_pack_keys_run(const std::filesystem::path& repository) {
  // Git lower-cases the section and variable names before it matches, so the pattern and the
  // parser's comparisons are in lower case; the subsection keeps its case.
  return repository_run(repository, "config", {"-z", "--get-regexp", "^remote\\..*\\.uploadpack$"});
}

std::vector<std::string> parse_upload_pack_remotes(std::string_view output) {
  std::vector<std::string> names;
  for (std::string_view record : nul_records(output)) {
    // In a record without a line feed, find gives npos and substr takes the whole record, so a key
    // set without a value is still listed.
    std::optional<ConfigKey> key = split_key(record.substr(0, record.find('\n')));
    if (!key || key->section != "remote" || key->variable != "uploadpack") continue;
    if (std::ranges::find(names, key->subsection) == names.end())
      names.emplace_back(key->subsection);
  }
  return names;
}

GitRun skip_fetch_all_keys_run(const std::filesystem::path& repository) {
  return repository_run(repository, "config",
                        {"-z", "--bool", "--get-regexp", "^remote\\..*\\.skipfetchall$"});
}

std::vector<std::string> parse_skipped_remotes(std::string_view output) {
  std::vector<std::string> names;
  for (std::string_view record : nul_records(output)) {
    std::size_t newline = record.find('\n');
    // "--bool" has already turned spellings such as "yes" or "on" into "true", so one comparison
    // is enough. A record without a line feed is passed over.
    if (newline == std::string_view::npos || record.substr(newline + 1) != "true") continue;
    std::optional<ConfigKey> key = split_key(record.substr(0, newline));
    if (key && key->section == "remote") names.emplace_back(key->subsection);
  }
  return names;
}

GitRun credential_helper_keys_run(const std::filesystem::path& repository, std::string_view scope) {
  // The optional group lets one pattern match the key both with and without a URL in the middle.
  // "--includes" has to be asked for, because git does not follow includes by default once a
  // single scope is named.
  return repository_run(
      repository, "config",
      {std::string(scope), "--includes", "-z", "--get-regexp", "^credential\\.(.*\\.)?helper$"});
}

GitRun remote_url_keys_run(const std::filesystem::path& repository) {
  return repository_run(repository, "config",
                        {"-z", "--get-regexp",
                         "^(remote\\..*\\.(url|pushurl)|url\\..*\\.(insteadof|pushinsteadof))$"});
}

std::vector<ConfiguredRemote> parse_remote_url_keys(std::string_view output) {
  struct Urls {
    std::vector<std::string> fetch;
    std::vector<std::string> push;
  };
  // The map is ordered by name, which gives the returned list its order, and it brings together
  // the URLs of a remote whose keys are scattered over the output.
  std::map<std::string, Urls> remotes;
  std::vector<std::pair<std::string, std::string>> rewrites;
  std::vector<std::pair<std::string, std::string>> push_rewrites;
  for (std::string_view record : nul_records(output)) {
    // "key\nvalue"; a key set without "=" has no line feed and no value.
    std::size_t newline = record.find('\n');
    if (newline == std::string_view::npos) continue;
    std::string_view value = record.substr(newline + 1);
    std::optional<ConfigKey> key = split_key(record.substr(0, newline));
    if (!key) continue;
    if (value.empty()) continue;  // git uses no empty URL either
    if (key->section == "remote" && !key->subsection.empty()) {
      // The query lets only "url" and "pushurl" through for a remote, so whatever is not "url" is
      // a push URL.
      Urls& urls = remotes[std::string(key->subsection)];
      (key->variable == "url" ? urls.fetch : urls.push).emplace_back(value);
    } else if (key->section == "url") {
      auto& list = key->variable == "insteadof" ? rewrites : push_rewrites;
      // The configuration names the base in the key and the prefix in the value, so the two change
      // places here to form the (prefix, base) pair that rewritten() expects.
      list.emplace_back(std::string(value), std::string(key->subsection));
    }
  }
  std::vector<ConfiguredRemote> listed;
  for (auto& [name, urls] : remotes) {
    // Push URLs: the configured ones with the plain rewrites; without any, the fetch URLs a
    // push rewrite matches, and without those the fetch URLs themselves.
    std::vector<std::string> push;
    push.reserve(urls.push.size());
    for (const std::string& url : urls.push) push.push_back(rewritten(url, rewrites));
    std::vector<std::string> fetch;
    for (const std::string& url : urls.fetch) {
      if (urls.push.empty()) {
        bool matched = false;
        // The push rewrite looks at the URL as configured, not at the result of the plain rewrite.
        // With "gh:" standing for "A/" in insteadOf and for "B/" in pushInsteadOf, "gh:x" is
        // fetched from "A/x" and pushed to "B/x".
        std::string aliased = rewritten(url, push_rewrites, &matched);
        if (matched) push.push_back(std::move(aliased));
      }
      fetch.push_back(rewritten(url, rewrites));
    }
    if (push.empty()) push = fetch;
    if (fetch.empty() && push.empty()) continue;
    ConfiguredRemote remote;
    remote.name = name;
    // The last URL stands for the remote; one that has only push URLs keeps an empty fetch_url.
    if (!fetch.empty()) remote.fetch_url = fetch.back();
    if (!push.empty()) remote.push_url = push.back();
    listed.push_back(std::move(remote));
  }
  return listed;
}

Result<std::string> read_config_keys(const GitRun& read) {
  GitOutput listed = VM_TRY(run_git(read));
  // This has to come before the general failure check, or a query without matches would be
  // reported as an error. Exit 1 with something printed still goes on to that check.
  if (listed.exit_code == 1 && listed.stdout_bytes.empty()) return std::string();
  if (!listed.succeeded()) return std::unexpected(git_stderr_failure(listed));
  return std::move(listed.stdout_bytes);
}

namespace {

// git answers 1 when no key matches: a repository without remotes.
Result<std::vector<ConfiguredRemote>> read_remotes(const GitRun& run) {
  return parse_remote_url_keys(VM_TRY(read_config_keys(run)));
}

}  // namespace

Result<std::vector<ConfiguredRemote>> read_configured_remotes(
    const std::filesystem::path& repository) {
  return read_remotes(remote_url_keys_run(repository));
}

Result<std::vector<ConfiguredRemote>> read_remotes_as_written(
    const std::filesystem::path& repository) {
  // Without the rewrite keys, nothing is rewritten.
  return read_remotes(repository_run(repository, "config",
                                     {"-z", "--get-regexp", "^remote\\..*\\.(url|pushurl)$"}));
}

GitRun config_list_local_run(const std::filesystem::path& repository) {
  return repository_run(repository, "config", {"--local", "-z", "--list"});
}

std::vector<ConfigEntry> parse_config_list(std::string_view output) {
  std::vector<ConfigEntry> entries;
  for (std::string_view record : nul_records(output)) {
    // Only the first line feed separates key from value; later ones belong to the value, so
    // "a.b\nx\ny" gives the key "a.b" and the value "x\ny".
    std::size_t line = record.find('\n');
    if (line == std::string_view::npos) {
      entries.push_back({std::string(record), ""});
    } else {
      entries.push_back(
          {std::string(record.substr(0, line)), std::string(record.substr(line + 1))});
    }
  }
  return entries;
}

GitRun config_get_all_local_run(const std::filesystem::path& repository, const std::string& key) {
  return repository_run(repository, "config",
                        {"--local", "--null", "--get-all", "--end-of-options", key});
}

// Adds one more value and keeps those the key already has.
GitArguments config_add_arguments(const std::string& key, const std::string& value) {
  return {"config", "--local", "--add", "--end-of-options", key, value};
}

// Leaves the key with this one value, however many it had before.
GitArguments config_replace_all_arguments(const std::string& key, const std::string& value) {
  return {"config", "--local", "--replace-all", "--end-of-options", key, value};
}

GitArguments config_unset_all_arguments(const std::string& key) {
  return {"config", "--local", "--unset-all", "--end-of-options", key};
}

// The section is named without a variable, as in "remote.origin", and all its keys go with it.
GitArguments config_remove_section_arguments(const std::string& section) {
  return {"config", "--local", "--remove-section", "--end-of-options", section};
}

}  // namespace vellumark

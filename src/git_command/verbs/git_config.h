#pragma once

// "git config": single values, and the remotes with their URLs read NUL-separated, so that a
// name or URL holding blanks is never split.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// The value of a key ("--get"), its last one when set several times.
GitRun config_get_run(const std::filesystem::path& repository, const std::string& key);
// The value of a key as git reads it as a boolean ("true" or "false"); git fails when the key is
// not set.
GitRun config_bool_run(const std::filesystem::path& repository, const std::string& key);
// Every value of a key, NUL-separated; git fails when the key is not set.
GitRun config_get_all_run(const std::filesystem::path& repository, const std::string& key);
// Sets the key in the repository's own configuration.
GitRun config_set_run(const std::filesystem::path& repository, const std::string& key,
                      const std::string& value);
// The values of "--get-all -z" output.
std::vector<std::string> parse_config_values(std::string_view output);

// One "key\nvalue" record of "--list -z" output; a key set without "=" has an empty value.
struct ConfigEntry {
  std::string key;
  std::string value;
  bool operator==(const ConfigEntry&) const = default;
};
// Every key of the repository's own configuration, NUL-separated.
GitRun config_list_local_run(const std::filesystem::path& repository);
std::vector<ConfigEntry> parse_config_list(std::string_view output);
// Every value of a key in the repository's own configuration, each ended by NUL; exit 1 when
// the key is not set.
GitRun config_get_all_local_run(const std::filesystem::path& repository, const std::string& key);
// Changes of the repository's own configuration; keys and values after "--end-of-options".
GitArguments config_add_arguments(const std::string& key, const std::string& value);
GitArguments config_replace_all_arguments(const std::string& key, const std::string& value);
// Exit code 5 when the key was not set.
GitArguments config_unset_all_arguments(const std::string& key);
GitArguments config_remove_section_arguments(const std::string& section);

// A remote as git uses it: its last fetch URL and its last push URL, with the url.*.insteadOf
// and url.*.pushInsteadOf rewriting applied as git applies them.
struct ConfiguredRemote {
  std::string name;
  std::optional<std::string> fetch_url;
  std::optional<std::string> push_url;
  bool operator==(const ConfiguredRemote&) const = default;
};

// What a read of keys printed: nothing when git finds none (its exit 1 with nothing printed);
// any other failure is git's error.
Result<std::string> read_config_keys(const GitRun& read);

// Every "remote.<name>.uploadpack" key of every configuration file with its value, NUL-separated
// (git's exit 1 when there is none): the remotes that name a program of their own for a fetch.
GitRun upload_pack_keys_run(const std::filesystem::path& repository);
// The names of those remotes, in the order of the output, each once.
std::vector<std::string> parse_upload_pack_remotes(std::string_view output);
// Every "remote.<name>.skipFetchAll" read as a boolean, NUL-separated (git's exit 1 when there is
// none), and the names of the remotes it makes a fetch of all remotes pass over.
GitRun skip_fetch_all_keys_run(const std::filesystem::path& repository);
std::vector<std::string> parse_skipped_remotes(std::string_view output);

// The credential helpers ("credential.helper", "credential.<url>.helper") of one configuration
// scope ("--local", "--worktree", "--global", "--system"), its includes followed, in its order, as
// "--list -z" records; git's exit 1 when there is none.
GitRun credential_helper_keys_run(const std::filesystem::path& repository, std::string_view scope);

// Every key that names a remote URL or a URL rewrite, NUL-separated.
GitRun remote_url_keys_run(const std::filesystem::path& repository);
// The remotes of that output, ordered by name (bytes); a remote without a URL is left out.
std::vector<ConfiguredRemote> parse_remote_url_keys(std::string_view output);
// Runs and parses; no matching key (git's exit 1) is no remote.
Result<std::vector<ConfiguredRemote>> read_configured_remotes(
    const std::filesystem::path& repository);
// The same remotes with their URLs as the configuration writes them, before any rewriting:
// what the user named, whatever git is sent to instead.
Result<std::vector<ConfiguredRemote>> read_remotes_as_written(
    const std::filesystem::path& repository);

}  // namespace vellumark

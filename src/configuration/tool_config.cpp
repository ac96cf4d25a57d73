/*
 * Keeps the tool settings in one process-wide store behind a mutex and in step with a JSON file.
 * Loading fills the store once from the data folder; until then the getters answer with defaults
 * and updates are refused. Getters copy a single value out under the mutex. An update takes the
 * mutex, then the file's lock, rereads the file, applies the change, writes, and only then
 * replaces the copy in memory. Parsing and serializing share the same four keys in the same order.
 */
#include "configuration/tool_config.h"

#include "errors/try.h"
#include "lib/set_once.h"
#include "records/json_text.h"
#include "records/json_writer.h"
#include "state_files/atomic_file.h"
#include "state_files/state_file_read.h"

namespace vellumark {
namespace {

// The mutex sits beside the store it guards, so code that reaches one has the other at hand.
struct GuardedStore {
  std::mutex mutex;
  ToolConfigStore store;
};

// A function-local static is built on first use, so the slot is there even for a caller that runs
// during static initialization.
SetOnce<GuardedStore>& store_slot() {
  static SetOnce<GuardedStore> slot;
  return slot;
}

// A key's position here is the index that read_member switches on, and also its place in the array
// form. Reordering the keys means changing both.
constexpr std::string_view kKeys[] = {"gitPath", "forceGitCliReads", "ghPath", "githubSshKey"};

// Null gives an empty optional, meaning no path is set; a value that is neither null nor a string
// is an error.
std::expected<std::optional<std::string>, std::string> read_optional_path(
    const nlohmann::ordered_json& value, std::string_view key) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return value.get<std::string>();
  return std::unexpected(std::string("invalid type for `") + std::string(key) +
                         "`, expected path string");
}

// Sets the one field that belongs to kKeys[index]. Unlike the paths, the boolean does not accept
// null.
std::expected<void, std::string> read_member(ToolConfig& config, std::size_t index,
                                             const nlohmann::ordered_json& value) {
  switch (index) {
    case 0:
      config.git_path = VM_TRY(read_optional_path(value, kKeys[0]));
      return {};
    case 1:
      if (!value.is_boolean()) return std::unexpected("invalid type for `forceGitCliReads`");
      config.force_git_cli_reads = value.get<bool>();
      return {};
    case 2:
      config.gh_path = VM_TRY(read_optional_path(value, kKeys[2]));
      return {};
    // Index 3, the last key; callers stay below the size of kKeys.
    default:
      config.github_ssh_key = VM_TRY(read_optional_path(value, kKeys[3]));
      return {};
  }
}

// The link itself is examined, not its target, so a dangling link counts as present.
bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
             std::filesystem::file_type::not_found &&
         !error;
}

// "onboarding.json" is written through "onboarding.tmp-XXXXXX".
std::filesystem::path temp_base(const std::filesystem::path& file) {
  std::filesystem::path temp = file;
  temp.replace_extension("tmp");
  return temp;
}

// The caller must already hold the file's lock, which also says which file is written. Serializing
// comes first, so settings that cannot be written leave the file as it was.
std::expected<void, std::string> write_tool_config(const StateFileLock& lock,
                                                   const ToolConfig& config) {
  auto bytes = serialize_tool_config(config);
  if (!bytes) return std::unexpected(bytes.error());
  return write_file_atomically(lock, temp_base(lock.file()), *bytes);
}

// Callers name T explicitly, because a lambda cannot be deduced as a function pointer. The result
// is copied out before the guard is released, so no reference into the store escapes.
template <typename T>
T read_store(T not_loaded, T (*get)(const ToolConfigStore&)) {
  GuardedStore* guarded = store_slot().get_mut();
  if (guarded == nullptr) return not_loaded;
  std::lock_guard guard(guarded->mutex);
  return get(guarded->store);
}

}  // namespace

// Accepts an object or an array. In an object, unknown keys are skipped and missing ones keep
// their defaults. An array must hold exactly one value per key, in the order of kKeys: [null,
// true, "/usr/bin/gh", null] turns the forced CLI reads on and sets the gh path.
std::expected<ToolConfig, std::string> parse_tool_config(std::string_view bytes) {
  auto parsed = records::parse_json_text(bytes, records::DuplicateKeys::Refuse);
  if (!parsed) return std::unexpected(parsed.error());
  const nlohmann::ordered_json& value = parsed->value;
  ToolConfig config;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (key == kKeys[i]) {
          auto read = read_member(config, i, member);
          if (!read) return std::unexpected(read.error());
        }
      }
    }
    return config;
  }
  if (value.is_array() && value.size() == std::size(kKeys)) {
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
      auto read = read_member(config, i, value[i]);
      if (!read) return std::unexpected(read.error());
    }
    return config;
  }
  return std::unexpected("invalid type, expected struct ToolConfig");
}

// The writer collects the text, and a path it cannot represent surfaces as the error that finish
// returns.
std::expected<std::string, std::string> serialize_tool_config(const ToolConfig& config) {
  records::JsonWriter writer(records::JsonWriter::Style::Pretty);
  auto optional_path = [&](const std::optional<std::string>& path) {
    if (path) {
      writer.path(*path);
    } else {
      writer.null();
    }
  };
  writer.begin_object();
  writer.key("gitPath");
  optional_path(config.git_path);
  writer.key("forceGitCliReads");
  writer.boolean(config.force_git_cli_reads);
  writer.key("ghPath");
  optional_path(config.gh_path);
  writer.key("githubSshKey");
  optional_path(config.github_ssh_key);
  writer.end_object();
  return std::move(writer).finish();
}

// Replaces the whole file with the given settings. It neither merges what the file holds nor
// touches the process-wide store; update_tool_config does both.
std::expected<void, std::string> save_tool_config(const std::filesystem::path& file,
                                                  const ToolConfig& config) {
  // A path that cannot be written fails before the lock is taken or a folder made.
  if (auto bytes = serialize_tool_config(config); !bytes) return std::unexpected(bytes.error());
  auto lock = StateFileLock::acquire(file);
  if (!lock) return std::unexpected(lock.error());
  return write_tool_config(*lock, config);
}

LoadedToolConfig read_tool_config(const std::filesystem::path& data_dir) {
  LoadedToolConfig loaded;
  loaded.store.config_path = data_dir / "onboarding.json";
  // This must run before the file is loaded: loading can move a broken file aside, and the folder
  // would then look like a first run. One of the three files is enough to rule a first run out.
  loaded.store.first_run_eligible = !file_exists(loaded.store.config_path) &&
                                    !file_exists(data_dir / "repositories.json") &&
                                    !file_exists(data_dir / "git-operation-log.json");
  // A file that cannot even be set aside leaves the defaults; the next save names it.
  auto file = load_state_file<ToolConfig>(loaded.store.config_path, parse_tool_config);
  if (file && file->value) loaded.store.config = std::move(*file->value);
  if (file && file->set_aside) loaded.note = std::move(file->set_aside);
  return loaded;
}

std::optional<ToolConfigLoadNote> load_tool_config(const std::filesystem::path& data_dir) {
  // A filled store ends the call before the disk is read, so a repeated call changes nothing and
  // has no note to give.
  if (store_slot().get() != nullptr) return std::nullopt;
  LoadedToolConfig loaded = read_tool_config(data_dir);
  if (!store_slot().emplace()) return std::nullopt;  // loaded once per process
  GuardedStore* guarded = store_slot().get_mut();
  std::lock_guard guard(guarded->mutex);
  guarded->store = std::move(loaded.store);
  return loaded.note;
}

// The pointer is good for use only while the returned lock is held. The mutex is not recursive, so
// a holder must not call the getters or update_tool_config on the same thread.
std::expected<LockedToolConfig, std::string> lock_tool_config() {
  GuardedStore* guarded = store_slot().get_mut();
  if (guarded == nullptr) return std::unexpected("Tool configuration is not initialized");
  return LockedToolConfig{std::unique_lock(guarded->mutex), &guarded->store};
}

// The change runs with both locks held, so it should be short and must not call the getters here,
// which would wait for the same mutex.
std::expected<void, std::string> update_tool_config(
    const std::function<void(ToolConfig&)>& change) {
  auto locked = lock_tool_config();
  if (!locked) return std::unexpected(locked.error());
  ToolConfigStore& store = *locked->store;
  auto lock = StateFileLock::acquire(store.config_path);
  if (!lock) return std::unexpected(lock.error());
  // The change goes onto what the file holds now, so that what another process saved since
  // this one loaded is kept.
  auto file = load_locked_state_file<ToolConfig>(*lock, parse_tool_config);
  if (!file) return std::unexpected(file.error());
  if (file->set_aside) record_set_aside(*file->set_aside);
  // When the file yields no settings, the change is applied to the ones in memory.
  ToolConfig changed = file->value.value_or(store.config);
  change(changed);
  // A failed write returns here, before memory is touched, so the old settings stay in force.
  VM_TRY(write_tool_config(*lock, changed));
  store.config = std::move(changed);
  return {};
}

std::optional<std::string> configured_git_path() {
  return read_store<std::optional<std::string>>(
      std::nullopt, [](const ToolConfigStore& s) { return s.config.git_path; });
}

std::optional<std::string> configured_gh_path() {
  return read_store<std::optional<std::string>>(
      std::nullopt, [](const ToolConfigStore& s) { return s.config.gh_path; });
}

// A store that is not loaded yet reads as no key, not as an error.
std::expected<std::optional<std::string>, std::string> configured_github_ssh_key() {
  return read_store<std::optional<std::string>>(
      std::nullopt, [](const ToolConfigStore& s) { return s.config.github_ssh_key; });
}

bool force_git_cli_reads_enabled() {
  return read_store<bool>(false,
                          [](const ToolConfigStore& s) { return s.config.force_git_cli_reads; });
}

// Decided once at loading; update_tool_config leaves it unchanged, so it stays true after the
// first save. Before loading it is false.
bool tool_config_first_run_eligible() {
  return read_store<bool>(false, [](const ToolConfigStore& s) { return s.first_run_eligible; });
}

}  // namespace vellumark

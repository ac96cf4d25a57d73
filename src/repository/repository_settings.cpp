/*
 * Turns the repository settings into JSON text and back, and does the file's reads and writes. A
 * change runs as one read-modify-write: LockedRepositorySettings::lock, load, edit the struct,
 * then save through the same object, whose lock_ member spans the steps. load_repository_settings
 * is the lock-free way in for a caller that only looks. Errors from the parser, the lock and the
 * file writer arrive as strings and leave as settings_read or settings_write errors.
 */
#include "repository/repository_settings.h"

#include <algorithm>

#include "records/json_writer.h"
#include "records/record_reader.h"
#include "state_files/atomic_file.h"
#include "state_files/state_file_read.h"

namespace vellumark {
namespace {

// Built on the first call and shared afterwards. A new setting needs its key both here and in
// serialize_repository_settings, or its value is lost in a load followed by a save.
const records::RecordDecoder<RepositorySettings>& settings_decoder() {
  static const records::RecordDecoder<RepositorySettings> decoder{
      "RepositorySettings",
      {"version", "lastRepository", "recentPaths", "openPaths", "activeRepository"},
      [](records::RecordReader& reader) -> records::Decoded<RepositorySettings> {
        RepositorySettings settings;
        // A record without a version reads as 0, not as the struct's default of 2, so the two
        // cases stay distinguishable after parsing.
        settings.version =
            VM_TRY(reader.member_or("version", std::uint32_t{0}, records::decode_u32));
        settings.last_repository = VM_TRY(reader.optional_path("lastRepository"));
        settings.recent_paths = VM_TRY(
            reader.member_or("recentPaths", std::vector<std::string>{}, records::decode_path_list));
        settings.open_paths = VM_TRY(
            reader.member_or("openPaths", std::vector<std::string>{}, records::decode_path_list));
        settings.active_repository = VM_TRY(reader.optional_path("activeRepository"));
        return settings;
      }};
  return decoder;
}

}  // namespace

std::expected<RepositorySettings, std::string> parse_repository_settings(std::string_view text) {
  return records::read_record_from_text(text, settings_decoder());
}

std::expected<std::string, std::string> serialize_repository_settings(
    const RepositorySettings& settings) {
  records::JsonWriter writer(records::JsonWriter::Style::Pretty);
  writer.begin_object();
  writer.key("version");
  writer.u64(settings.version);
  writer.key("lastRepository");
  writer.optional_path(settings.last_repository);
  writer.key("recentPaths");
  writer.path_list(settings.recent_paths);
  writer.key("openPaths");
  writer.path_list(settings.open_paths);
  writer.key("activeRepository");
  writer.optional_path(settings.active_repository);
  writer.end_object();
  // The calls above are not checked one by one; finish hands back either the whole text or the
  // error.
  return std::move(writer).finish();
}

Result<RepositorySettings> load_repository_settings(const RepositorySettingsStore& store) {
  auto file = load_state_file<RepositorySettings>(store.settings_path, parse_repository_settings);
  if (!file) return std::unexpected(AppError::settings_read(file.error()));
  if (file->set_aside) record_set_aside(*file->set_aside);
  return file->value.value_or(RepositorySettings{});
}

// Replaces the whole content without loading it first. A change based on earlier content belongs
// in one lock, load and save sequence, as in remember_opened_repository.
Result<void> save_repository_settings(const RepositorySettingsStore& store,
                                      const RepositorySettings& settings) {
  LockedRepositorySettings file = VM_TRY(LockedRepositorySettings::lock(store));
  return file.save(settings);
}

Result<LockedRepositorySettings> LockedRepositorySettings::lock(
    const RepositorySettingsStore& store) {
  // A bare file name has no folder part and is refused before any lock is tried.
  if (!store.settings_path.has_parent_path()) {
    return std::unexpected(AppError::settings_write("missing parent directory"));
  }
  auto lock = StateFileLock::acquire(store.settings_path);
  if (!lock) return std::unexpected(AppError::settings_write(lock.error()));
  return LockedRepositorySettings(std::move(*lock));
}

Result<RepositorySettings> LockedRepositorySettings::load() const {
  auto file = load_locked_state_file<RepositorySettings>(lock_, parse_repository_settings);
  if (!file) return std::unexpected(AppError::settings_read(file.error()));
  if (file->set_aside) record_set_aside(*file->set_aside);
  // An empty value means there was nothing usable to read, which is no error: the caller gets
  // default settings.
  return file->value.value_or(RepositorySettings{});
}

Result<void> LockedRepositorySettings::save(const RepositorySettings& settings) const {
  // Serialized before the file is touched, so a path that cannot be written as JSON ends the save
  // with the old content in place.
  auto bytes = serialize_repository_settings(settings);
  if (!bytes) return std::unexpected(AppError::settings_write(bytes.error()));
  auto written = write_file_atomically(lock_, sibling_temp_path(lock_.file()), *bytes);
  if (!written) return std::unexpected(AppError::settings_write(written.error()));
  return {};
}

// Compares the text only: links are not resolved, and "." or ".." count as components. "/a/b/" is
// cut to "/a/b" and matches it, while "/" equals its own root path and is left whole.
bool same_path(std::string_view left, std::string_view right) {
  std::filesystem::path a(left);
  std::filesystem::path b(right);
  // A trailing separator adds an empty last component; it does not name another folder.
  if (!a.has_filename() && a.has_parent_path() && a != a.root_path()) a = a.parent_path();
  if (!b.has_filename() && b.has_parent_path() && b != b.root_path()) b = b.parent_path();
  return a == b;
}

void push_recent_path(std::vector<std::string>& recent, const std::string& path) {
  // Erasing before inserting keeps a known path from pushing another one out: a full list goes
  // from 12 to 11 and back to 12. A new path makes 13, and the resize drops the oldest, at the
  // end.
  std::erase_if(recent, [&](const std::string& entry) { return same_path(entry, path); });
  recent.insert(recent.begin(), path);
  if (recent.size() > kRecentRepositoryLimit) recent.resize(kRecentRepositoryLimit);
}

Result<RepositorySettings> remember_opened_repository(const RepositorySettingsStore& store,
                                                      const std::string& repository_path) {
  LockedRepositorySettings file = VM_TRY(LockedRepositorySettings::lock(store));
  RepositorySettings settings = VM_TRY(file.load());
  push_recent_path(settings.recent_paths, repository_path);
  settings.last_repository = repository_path;
  settings.active_repository = repository_path;
  // A repository that already has a tab keeps its position and its stored spelling; otherwise its
  // tab goes last.
  if (std::ranges::none_of(settings.open_paths, [&](const std::string& entry) {
        return same_path(entry, repository_path);
      })) {
    settings.open_paths.push_back(repository_path);
  }
  settings.version = 2;
  VM_TRY(file.save(settings));
  return settings;
}

}  // namespace vellumark

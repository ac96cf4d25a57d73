#include "repository/repository_settings.h"

#include <algorithm>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "errors/os_error.h"
#include "records/json_writer.h"
#include "records/record_reader.h"
#include "state_files/atomic_file.h"

namespace vellumark {
namespace {

const records::RecordDecoder<RepositorySettings>& settings_decoder() {
  static const records::RecordDecoder<RepositorySettings> decoder{
      "RepositorySettings",
      {"version", "lastRepository", "recentPaths", "openPaths", "activeRepository"},
      [](records::RecordReader& reader) -> records::Decoded<RepositorySettings> {
        RepositorySettings settings;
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

std::expected<std::string, std::string> read_whole(const std::filesystem::path& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (!stream) return std::unexpected(os_error_text(errno));
  std::string bytes;
  char buffer[8192];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, stream)) bytes.append(buffer, n);
  bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  if (failed) return std::unexpected(std::string("read error"));
  return bytes;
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
  return std::move(writer).finish();
}

Result<RepositorySettings> load_repository_settings(const RepositorySettingsStore& store) {
  std::error_code error;
  if (!std::filesystem::exists(store.settings_path, error)) return RepositorySettings{};
  auto bytes = read_whole(store.settings_path);
  if (!bytes) return std::unexpected(AppError::settings_read(bytes.error()));
  auto settings = parse_repository_settings(*bytes);
  if (settings) return *settings;
  auto aside = set_aside_corrupt_file(store.settings_path);
  record_app_diagnostic("repository_settings",
                        fmt::format("phase=corrupt reason={} moved={}", settings.error(),
                                    aside ? aside->string() : "no (" + aside.error() + ")"));
  if (!aside) return std::unexpected(AppError::settings_read(settings.error()));
  return RepositorySettings{};
}

Result<void> save_repository_settings(const RepositorySettingsStore& store,
                                      const RepositorySettings& settings) {
  if (!store.settings_path.has_parent_path()) {
    return std::unexpected(AppError::settings_write("missing parent directory"));
  }
  auto bytes = serialize_repository_settings(settings);
  if (!bytes) return std::unexpected(AppError::settings_write(bytes.error()));
  auto written =
      write_file_atomically(store.settings_path, sibling_temp_path(store.settings_path), *bytes);
  if (!written) return std::unexpected(AppError::settings_write(written.error()));
  return {};
}

bool same_path(std::string_view left, std::string_view right) {
  std::filesystem::path a(left);
  std::filesystem::path b(right);
  // A trailing separator adds an empty last component; it does not name another folder.
  if (!a.has_filename() && a.has_parent_path() && a != a.root_path()) a = a.parent_path();
  if (!b.has_filename() && b.has_parent_path() && b != b.root_path()) b = b.parent_path();
  return a == b;
}

void push_recent_path(std::vector<std::string>& recent, const std::string& path) {
  std::erase_if(recent, [&](const std::string& entry) { return same_path(entry, path); });
  recent.insert(recent.begin(), path);
  if (recent.size() > kRecentRepositoryLimit) recent.resize(kRecentRepositoryLimit);
}

Result<RepositorySettings> remember_opened_repository(const RepositorySettingsStore& store,
                                                      const std::string& repository_path) {
  RepositorySettings settings = VM_TRY(load_repository_settings(store));
  push_recent_path(settings.recent_paths, repository_path);
  settings.last_repository = repository_path;
  settings.active_repository = repository_path;
  if (std::ranges::none_of(settings.open_paths, [&](const std::string& entry) {
        return same_path(entry, repository_path);
      })) {
    settings.open_paths.push_back(repository_path);
  }
  settings.version = 2;
  VM_TRY(save_repository_settings(store, settings));
  return settings;
}

}  // namespace vellumark

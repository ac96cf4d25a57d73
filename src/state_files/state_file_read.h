#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "state_files/set_aside.h"
#include "state_files/state_file_lock.h"

namespace vellumark {

// The whole of a state file: none when there is none (its file information cannot be read);
// a failure when something is there that cannot be read, a folder in its place above all.
std::expected<std::optional<std::string>, std::string> read_state_file(
    const std::filesystem::path& file);

template <typename T>
struct LoadedStateFile {
  std::optional<T> value;  // none: no file, or the file was set aside
  std::optional<SetAsideNote> set_aside;
};

// With the file's lock held: the parsed file. One that cannot be read or parsed is set aside
// (and noted) and the caller goes on with its defaults; only a failure to set it aside is an
// error, naming the file and both reasons. `parse` takes the bytes and answers
// std::expected<T, std::string>.
template <typename T, typename Parse>
std::expected<LoadedStateFile<T>, std::string> load_locked_state_file(const StateFileLock& lock,
                                                                      Parse&& parse) {
  const std::filesystem::path& file = lock.file();
  LoadedStateFile<T> loaded;
  auto bytes = read_state_file(file);
  std::string reason;
  if (bytes && !*bytes) return loaded;
  if (bytes) {
    std::expected<T, std::string> parsed = parse(std::string_view(**bytes));
    if (parsed) {
      loaded.value = std::move(*parsed);
      return loaded;
    }
    reason = std::move(parsed.error());
  } else {
    reason = std::move(bytes.error());
  }
  auto aside = set_aside_corrupt_file(file);
  if (!aside) {
    return std::unexpected(
        state_file_error(file, reason + "; it could not be set aside: " + aside.error()));
  }
  loaded.set_aside = SetAsideNote{file, std::move(*aside), std::move(reason)};
  return loaded;
}

// For a reader that holds no lock: the parsed file, read without waiting for writers (each
// write replaces the file whole). Only a file that cannot be read or parsed is loaded again
// under its lock, to be set aside as above.
template <typename T, typename Parse>
std::expected<LoadedStateFile<T>, std::string> load_state_file(const std::filesystem::path& file,
                                                               Parse&& parse) {
  auto bytes = read_state_file(file);
  if (bytes) {
    LoadedStateFile<T> loaded;
    if (!*bytes) return loaded;
    std::expected<T, std::string> parsed = parse(std::string_view(**bytes));
    if (parsed) {
      loaded.value = std::move(*parsed);
      return loaded;
    }
  }
  auto lock = StateFileLock::acquire(file);
  if (!lock) return std::unexpected(lock.error());
  return load_locked_state_file<T>(*lock, parse);
}

}  // namespace vellumark

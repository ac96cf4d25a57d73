#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <utility>

namespace vellumark::platform {

// A new, empty folder only this user can enter (0700), made exclusively (never an existing
// one), under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp; its name begins with the prefix.
// A failure is the errno of mkdtemp.
std::expected<std::filesystem::path, int> make_private_folder(std::string_view prefix);

// A new file of that name in such a folder, readable only by this user (0600), holding the
// bytes; a failure is the errno of the open or the write.
std::expected<std::filesystem::path, int> write_private_file(const std::filesystem::path& folder,
                                                             std::string_view name,
                                                             std::string_view bytes);

// The folder and what it holds removed, errors ignored.
void remove_private_folder(const std::filesystem::path& folder);

// A private folder made for one task and removed with what it holds when it goes.
class ScopedPrivateFolder {
 public:
  // A failure is the errno of mkdtemp.
  static std::expected<ScopedPrivateFolder, int> make(std::string_view prefix);
  ScopedPrivateFolder(ScopedPrivateFolder&& other) noexcept;
  ScopedPrivateFolder(const ScopedPrivateFolder&) = delete;
  ScopedPrivateFolder& operator=(const ScopedPrivateFolder&) = delete;
  ScopedPrivateFolder& operator=(ScopedPrivateFolder&&) = delete;
  ~ScopedPrivateFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScopedPrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace vellumark::platform

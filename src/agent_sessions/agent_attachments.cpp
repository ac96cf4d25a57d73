/*
 * Stores clipboard images and attached files as new files of the private attachment folder, reads
 * stored images back and removes expired copies. A dropped file is resolved, checked and read into
 * memory, then handed to the image or the file saver by its extension. Both savers check their
 * input before they open and prune the folder, then build a name and create the file. One
 * AttachmentSite goes through each call, so pruning and naming work with the same clock reading.
 * Failures come back as message text.
 */
#include "agent_sessions/agent_attachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "agent_sessions/agent_attachment_names.h"
#include "agent_sessions/system_calls.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

// What the two kinds of stored attachment say when one of their steps fails.
struct StoredKind {
  // The timestamp text is a prefix for the reason given in timestamp(); create goes with the errno
  // of a failed open, save with that of a failed write.
  std::string_view timestamp;
  std::string_view create;
  std::string_view save;
};

constexpr StoredKind kImage{"Could not timestamp image attachment",
                            "Could not create image attachment", "Could not save image attachment"};
constexpr StoredKind kFile{"Could not timestamp file attachment",
                           "Could not create file attachment", "Could not save file attachment"};

std::unexpected<std::string> refused(std::string_view message) {
  return std::unexpected(std::string(message));
}

// Both ends count: 10,485,760 bytes pass, while 0 and 10,485,761 do not.
bool holds_attachment_size(std::uintmax_t size) {
  return size >= 1 && size <= kLargestAgentAttachment;
}

// The folder, checked and pruned: every save begins so.
std::expected<AgentAttachmentFolder, std::string> pruned_folder(const AttachmentSite& site) {
  auto folder = open_agent_attachment_folder(site);
  if (!folder) return std::unexpected(std::move(folder.error()));
  // A folder that cannot be listed fails the save, but a single file that cannot be removed does
  // not.
  if (auto pruned = prune_agent_attachments(*folder, site.now); !pruned) {
    return std::unexpected(std::move(pruned.error()));
  }
  return folder;
}

std::expected<std::int64_t, std::string> timestamp(const AttachmentSite& site,
                                                   const StoredKind& kind) {
  auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(site.now.time_since_epoch()).count();
  // A negative count would also put a second "-" into the stored name.
  if (nanoseconds < 0) {
    return std::unexpected(
        fmt::format("{}: the system clock is set before 1970-01-01", kind.timestamp));
  }
  return static_cast<std::int64_t>(nanoseconds);
}

// A new file of the folder, 0600, never one that exists nor a link; a failed write leaves the
// partial file for the next prune.
std::expected<std::string, std::string> store_new_file(const AgentAttachmentFolder& folder,
                                                       const std::string& name,
                                                       std::string_view bytes,
                                                       const StoredKind& kind) {
  // O_EXCL makes a name already taken, even by a link, an error instead of an overwrite. Opening
  // relative to the descriptor keeps the file in the folder that was checked, even if its path now
  // leads elsewhere; this relies on names without "/", which safe_attachment_name replaces by "_".
  platform::UniqueFd file(::openat(folder.fd.get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return failed(kind.create, errno);
  if (auto written = platform::write_descriptor(file.get(), bytes); !written) {
    return failed(kind.save, written.error());
  }
  // Built on folder.path because read_agent_clipboard_image_work later compares the parent of the
  // path it is given with that same value.
  return (folder.path / name).string();
}

// The whole of an open regular file of at most the attachment limit; one byte more is read so
// that a file grown past it shows.
std::expected<std::string, int> read_bounded(int fd) {
  return platform::read_descriptor(fd, kLargestAgentAttachment + 1);
}

}  // namespace

std::expected<std::string, std::string> save_agent_clipboard_image_work(
    const AttachmentSite& site, std::string_view bytes, std::string_view mime_type) {
  // Input is checked before pruned_folder, so a refused image neither creates the folder nor
  // removes anything from it.
  if (!holds_attachment_size(bytes.size())) {
    return refused("Clipboard image must be between 1 byte and 10 MB");
  }
  auto extension = image_extension_for_mime_type(mime_type);
  if (!extension) return refused("Unsupported clipboard image type");
  auto folder = pruned_folder(site);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto nanoseconds = timestamp(site, kImage);
  if (!nanoseconds) return std::unexpected(std::move(nanoseconds.error()));
  return store_new_file(*folder, stored_image_name(*nanoseconds, ::getpid(), *extension), bytes,
                        kImage);
}

std::expected<std::string, std::string> save_agent_file_attachment_work(const AttachmentSite& site,
                                                                        std::string_view file_name,
                                                                        std::string_view bytes) {
  if (!holds_attachment_size(bytes.size())) {
    return refused("Attached files must be between 1 byte and 10 MB");
  }
  if (!is_plain_file_name(file_name)) return refused("Attached file name is invalid");
  auto extension = file_name_extension(file_name);
  if (!extension || !is_attachable_extension(*extension)) {
    return refused("This file type cannot be attached");
  }
  auto folder = pruned_folder(site);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto nanoseconds = timestamp(site, kFile);
  if (!nanoseconds) return std::unexpected(std::move(nanoseconds.error()));
  return store_new_file(*folder, stored_file_name(*nanoseconds, ::getpid(), file_name), bytes,
                        kFile);
}

std::expected<std::vector<AgentAttachment>, std::string> save_agent_dropped_attachments_work(
    const AttachmentSite& site, const std::vector<std::string>& paths) {
  if (paths.empty() || paths.size() > kMostDroppedFiles) {
    return refused("Drop between 1 and 20 files at a time");
  }
  std::vector<AgentAttachment> stored;
  stored.reserve(paths.size());
  for (const std::string& path : paths) {
    auto attachment = save_dropped_file(site, path);
    // The first failure ends the whole call. Copies stored before it stay in the folder without
    // their paths being returned, until a prune finds them expired.
    if (!attachment) return std::unexpected(std::move(attachment.error()));
    stored.push_back(std::move(*attachment));
  }
  return stored;
}

std::expected<AgentAttachment, std::string> save_dropped_file(const AttachmentSite& site,
                                                              std::string_view path) {
  // canonical would resolve a relative path against the working directory of this process, which
  // says nothing about where the file was dropped from.
  if (!path.starts_with('/')) return refused("Dropped file path is invalid");
  std::error_code error;
  // Links are followed here, and all later steps use the target: a link "a.txt" to "b.png" is
  // attached as the image "b.png".
  std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return std::unexpected("Could not access dropped file: " + error.message());
  struct stat looked {};
  if (::lstat(resolved.c_str(), &looked) != 0)
    return failed("Could not inspect dropped file", errno);
  if (!S_ISREG(looked.st_mode)) return refused("Only regular files can be attached");
  // A first look at the size spares opening and reading a file that is too large; the bytes really
  // read are measured again below.
  if (!holds_attachment_size(static_cast<std::uintmax_t>(looked.st_size))) {
    return refused("Attached files must be between 1 byte and 10 MB");
  }
  std::string name = resolved.filename().string();
  // The name is returned in a record written as JSON, whose text must be UTF-8, while a POSIX file
  // name may hold other bytes.
  if (name.empty() || !text::is_valid_utf8(name)) return refused("Dropped file name is invalid");
  auto extension = file_name_extension(name);
  if (!extension || !is_attachable_extension(*extension)) {
    return refused("This file type cannot be attached");
  }
  // The MIME table compares exactly: without this, "PHOTO.PNG" would pass the check above and then
  // be stored as a plain file.
  std::string lower_extension = text::ascii_lowercase(*extension);

  // What is read must be the regular file looked at: a FIFO or a link put in its place since
  // neither blocks nor redirects the read.
  platform::UniqueFd file(::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return failed("Could not read dropped file", errno);
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) return failed("Could not read dropped file", errno);
  // Device and inode together identify a file, so another regular file put at the same path is
  // noticed too.
  if (!S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
      opened.st_ino != looked.st_ino) {
    return refused("Could not read dropped file: the file was replaced while it was read");
  }
  auto bytes = read_bounded(file.get());
  if (!bytes) return failed("Could not read dropped file", bytes.error());
  // The file may have grown or been emptied since lstat. One of 12 MiB comes back from
  // read_bounded as 10,485,761 bytes and is refused here instead of being stored cut short.
  if (!holds_attachment_size(bytes->size())) {
    return refused("Attached files must be between 1 byte and 10 MB");
  }

  // "photo.jpeg" becomes image/jpeg and is stored with the extension "jpg", while the record keeps
  // the original name. The bytes are moved into the record only after the save, which reads them
  // through a view.
  if (auto mime_type = image_mime_type_for_extension(lower_extension)) {
    auto stored = save_agent_clipboard_image_work(site, *bytes, *mime_type);
    if (!stored) return std::unexpected(std::move(stored.error()));
    return AgentAttachment{"image", std::move(name), std::move(*stored),
                           AttachmentBytes{std::move(*bytes)}, std::string(*mime_type)};
  }
  // The file saver also applies is_plain_file_name, so "a\b.txt", a valid POSIX name, is refused
  // here. An image of such a name is accepted, as its stored name takes nothing from the original.
  auto stored = save_agent_file_attachment_work(site, name, *bytes);
  if (!stored) return std::unexpected(std::move(stored.error()));
  return AgentAttachment{"file", std::move(name), std::move(*stored), std::nullopt, std::nullopt};
}

std::expected<ClipboardImage, std::string> read_agent_clipboard_image_work(
    const AttachmentSite& site, std::string_view path) {
  // Opened without pruning, so reading never removes an image, even an expired one; a missing
  // folder is created.
  auto folder = open_agent_attachment_folder(site);
  if (!folder) return std::unexpected(std::move(folder.error()));
  // Components compared as written: "<folder>/../x" has another parent and is refused. Images
  // older versions kept in the shared temporary folder are not read: anyone can plant that one.
  std::filesystem::path given(path);
  if (!given.has_parent_path() || given.parent_path() != folder->path) {
    return refused("Image attachment path is outside the private attachment directory");
  }
  std::string name = given.filename().string();
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the S_ISREG check then refuses;
  // O_NOFOLLOW reports a link as ELOOP.
  platform::UniqueFd file(
      ::openat(folder->fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    if (errno == ELOOP) return refused("Image attachment is not a private regular file");
    return failed("Could not inspect image attachment", errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return failed("Could not inspect image attachment", errno);
  // "<folder>/.." passes the parent check with ".." as its name, and is refused here as a
  // directory.
  if (!S_ISREG(status.st_mode)) return refused("Image attachment is not a private regular file");
  auto extension = file_name_extension(name);
  // Not lowered here, so "x.PNG" is refused; the image saver writes only the lower-case extensions
  // of the MIME table.
  auto mime_type = extension ? image_mime_type_for_extension(*extension) : std::nullopt;
  if (!mime_type) return refused("Unsupported image attachment type");
  auto bytes = read_bounded(file.get());
  if (!bytes) return failed("Could not read image attachment", bytes.error());
  if (!holds_attachment_size(bytes->size())) {
    return refused("Image attachment is missing or exceeds the 10 MB limit");
  }
  return ClipboardImage{std::string(path), AttachmentBytes{std::move(*bytes)},
                        std::string(*mime_type)};
}

std::expected<std::uint64_t, std::string> cleanup_agent_attachments_work(
    const AttachmentSite& site) {
  auto folder = open_agent_attachment_folder(site);
  if (!folder) return std::unexpected(std::move(folder.error()));
  // Gives 0 when nothing has expired. A file 86,399 whole seconds old stays, one of 86,400 goes.
  return prune_agent_attachments(*folder, site.now);
}

}  // namespace vellumark::agent_sessions

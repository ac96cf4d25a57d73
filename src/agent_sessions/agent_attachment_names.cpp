/*
 * Decides from text alone which names and types may be attached and builds the names of stored
 * copies; it touches no file and keeps no state. The image tables turn a MIME type into an
 * extension and back, two checks screen a file's name, and stored_file_name puts what
 * safe_attachment_name leaves of that name behind a time and pid prefix.
 */
#include "agent_sessions/agent_attachment_names.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "text/ascii_case.h"
#include "text/unicode_properties.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

constexpr std::size_t kSafeNameCharacters = 96;
constexpr std::size_t kLongestFileName = 255;

// Entries must be lower case: is_attachable_extension lowers its argument, not the table, so an
// entry "PNG" would match nothing.
constexpr std::array<std::string_view, 27> kAttachableExtensions = {
    "csv", "gif",  "go",  "html",   "java", "jpeg", "jpg", "json", "jsonl",
    "log", "md",   "ndf", "ndjson", "pdf",  "png",  "py",  "rs",   "sh",
    "sql", "toml", "ts",  "tsx",    "txt",  "webp", "xml", "yaml", "yml"};

}  // namespace

std::optional<std::string_view> image_extension_for_mime_type(std::string_view mime_type) {
  if (mime_type == "image/png") return "png";
  if (mime_type == "image/jpeg") return "jpg";
  if (mime_type == "image/gif") return "gif";
  if (mime_type == "image/webp") return "webp";
  return std::nullopt;
}

std::optional<std::string_view> image_mime_type_for_extension(std::string_view extension) {
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "gif") return "image/gif";
  if (extension == "webp") return "image/webp";
  return std::nullopt;
}

std::optional<std::string_view> file_name_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // "notes." gives an empty extension rather than none; is_attachable_extension then refuses it.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_attachable_extension(std::string_view extension) {
  std::string lower = text::ascii_lowercase(extension);
  return std::ranges::find(kAttachableExtensions, lower) != kAttachableExtensions.end();
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  bool drive_prefix = name.size() >= 2 && name[1] == ':' &&
                      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return !drive_prefix;
}

std::string safe_attachment_name(std::string_view name, std::size_t max_bytes) {
  std::string safe;
  std::size_t at = 0;
  for (std::size_t count = 0; count < kSafeNameCharacters && at < name.size(); ++count) {
    std::size_t start = at;
    char32_t c = 0;
    bool kept = text::next_character(name, at, c) &&
                (c == U'-' || c == U'.' || c == U'_' || text::is_unicode_alphanumeric(c));
    if (at == start) ++at;  // never stuck on a byte the decoder refused
    std::string_view piece = kept ? name.substr(start, at - start) : std::string_view("_");
    // Checked before appending so that no character is split: with one byte left, "é" (two bytes)
    // ends the name. The limit of 96 alone would not do, since 96 four-byte characters take 384
    // bytes.
    if (safe.size() + piece.size() > max_bytes) break;
    safe.append(piece);
  }
  return safe;
}

std::string stored_image_name(std::int64_t nanoseconds, std::int64_t pid,
                              std::string_view extension) {
  return fmt::format("agent-image-{}-{}.{}", nanoseconds, pid, extension);
}

std::string stored_file_name(std::int64_t nanoseconds, std::int64_t pid, std::string_view name) {
  std::string prefix = fmt::format("agent-file-{}-{}-", nanoseconds, pid);
  // A 19-digit time and a 5-digit pid make a prefix of 11 + 19 + 1 + 5 + 1 = 37 bytes and leave
  // 218 for the name. Even the longest 64-bit numbers stay far below 255, so the subtraction
  // cannot wrap.
  return prefix + safe_attachment_name(name, kLongestFileName - prefix.size());
}

}  // namespace vellumark::agent_sessions

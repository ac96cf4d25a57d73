#pragma once

// The names of attachments: which names and types may be attached, the MIME types of images,
// and the name a stored copy gets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::agent_sessions {

// The extension written for an image of this MIME type (compared exactly): "image/png" png,
// "image/jpeg" jpg, "image/gif" gif, "image/webp" webp; none for any other text.
std::optional<std::string_view> image_extension_for_mime_type(std::string_view mime_type);

// The MIME type of a stored image by its extension, compared exactly (png, jpg, jpeg, gif,
// webp); none for any other extension.
std::optional<std::string_view> image_mime_type_for_extension(std::string_view extension);

// What follows the last "." of a file name; none when there is no "." or the name begins with
// its only one (".env").
std::optional<std::string_view> file_name_extension(std::string_view name);

// True when the extension, ASCII lower-cased, is one of the text-like and image types that may
// be attached.
bool is_attachable_extension(std::string_view extension);

// True for a name that is one plain file name on every platform the interface runs on: not
// empty, not "." or "..", without "/" or "\", and without a drive prefix ("C:").
bool is_plain_file_name(std::string_view name);

// The attachment's name made safe for the stored copy: its first 96 characters, each letter,
// number, "-", "." and "_" kept and every other character replaced by "_"; then cut at a
// character so that it takes at most `max_bytes` bytes.
std::string safe_attachment_name(std::string_view name, std::size_t max_bytes);

// "agent-image-{nanoseconds}-{pid}.{extension}" and "agent-file-{nanoseconds}-{pid}-{safe
// name}"; the file form's safe name is cut so that the whole name fits a file name (255 bytes).
std::string stored_image_name(std::int64_t nanoseconds, std::int64_t pid,
                              std::string_view extension);
std::string stored_file_name(std::int64_t nanoseconds, std::int64_t pid, std::string_view name);

}  // namespace vellumark::agent_sessions

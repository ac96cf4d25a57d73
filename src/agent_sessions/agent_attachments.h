#pragma once

// Attachments of agent turns: pasted images and files stored as new private files of the
// attachment folder, dropped files copied there, stored images read back from there only.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "agent_sessions/agent_attachment_folder.h"
#include "agent_sessions/agent_attachment_records.h"

namespace vellumark::agent_sessions {

inline constexpr std::size_t kMostDroppedFiles = 20;

// Stores image bytes of one of the four MIME types; gives the stored file's full path. Old
// attachments are pruned first.
std::expected<std::string, std::string> save_agent_clipboard_image_work(const AttachmentSite& site,
                                                                        std::string_view bytes,
                                                                        std::string_view mime_type);

// Stores the bytes of a file with a plain name of an attachable type; gives the full path.
std::expected<std::string, std::string> save_agent_file_attachment_work(const AttachmentSite& site,
                                                                        std::string_view file_name,
                                                                        std::string_view bytes);

// Stores 1 to 20 dropped files in their order; the first failure ends the command.
std::expected<std::vector<AgentAttachment>, std::string> save_agent_dropped_attachments_work(
    const AttachmentSite& site, const std::vector<std::string>& paths);

// One dropped file, given by its absolute path, stored as an image or a file attachment.
std::expected<AgentAttachment, std::string> save_dropped_file(const AttachmentSite& site,
                                                              std::string_view path);

// A stored image read back; only a file directly in the attachment folder is read.
std::expected<ClipboardImage, std::string> read_agent_clipboard_image_work(
    const AttachmentSite& site, std::string_view path);

// Prunes the folder (made when missing); gives how many files were removed.
std::expected<std::uint64_t, std::string> cleanup_agent_attachments_work(
    const AttachmentSite& site);

}  // namespace vellumark::agent_sessions

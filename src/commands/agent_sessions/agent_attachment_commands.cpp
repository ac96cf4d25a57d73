/*
 * Connects the attachment commands of the interface to the functions that do the work. Each
 * handler that touches stored attachments asks for the current attachment site at the time of the
 * call and passes it on with the request's arguments. Results and error texts go back unchanged.
 * The command for an empty origin folder works from the application's data folder instead, so it
 * needs a running application.
 */
#include "commands/agent_sessions/agent_attachment_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "agent_sessions/agent_attachments.h"
#include "agent_sessions/empty_agent_origin.h"

namespace vellumark {
namespace {

using agent_sessions::AgentAttachment;
using agent_sessions::ClipboardImage;
using agent_sessions::current_attachment_site;

std::expected<std::string, std::string> save_agent_clipboard_image(
    const CommandContext&, const contract::SaveAgentClipboardImageArguments& args) {
  // The image arrives as raw bytes, so here the MIME type is passed along with them, unlike for a
  // named file.
  return agent_sessions::save_agent_clipboard_image_work(current_attachment_site(), args.bytes,
                                                         args.mime_type);
}

// The MIME type the interface sends plays no part: the name's extension decides.
std::expected<std::string, std::string> save_agent_file_attachment(
    const CommandContext&, const contract::SaveAgentFileAttachmentArguments& args) {
  return agent_sessions::save_agent_file_attachment_work(current_attachment_site(), args.file_name,
                                                         args.bytes);
}

std::expected<std::vector<AgentAttachment>, std::string> save_agent_dropped_attachments(
    const CommandContext&, const contract::SaveAgentDroppedAttachmentsArguments& args) {
  // The arguments hold paths rather than contents, and one call covers the whole drop: either a
  // list of attachments comes back or a single error for all of them.
  return agent_sessions::save_agent_dropped_attachments_work(current_attachment_site(), args.paths);
}

std::expected<ClipboardImage, std::string> read_agent_clipboard_image(
    const CommandContext&, const contract::ReadAgentClipboardImageArguments& args) {
  return agent_sessions::read_agent_clipboard_image_work(current_attachment_site(), args.path);
}

// The backend never reads the system clipboard: pasted images reach it as bytes through
// save_agent_clipboard_image.
std::optional<ClipboardImage> attach_agent_clipboard_image(
    const CommandContext&, const contract::AttachAgentClipboardImageArguments&) {
  // An empty optional is a normal answer here, not an error, so a caller sees that there is no
  // image to attach.
  return std::nullopt;
}

std::expected<std::uint64_t, std::string> cleanup_agent_clipboard_images(
    const CommandContext&, const contract::CleanupAgentClipboardImagesArguments&) {
  // The number on success is handed through as the work function reports it. The request's own
  // arguments play no part.
  return agent_sessions::cleanup_agent_attachments_work(current_attachment_site());
}

std::expected<std::string, std::string> prepare_empty_agent_origin(
    const CommandContext& context, const contract::PrepareEmptyAgentOriginArguments&) {
  // The context's application pointer can be null, and the data folder is read through it, so this
  // check has to come first.
  if (!context.app) return std::unexpected(std::string("the application is not running"));
  return agent_sessions::prepare_empty_agent_origin_work(context.app->app_data_dir());
}

}  // namespace

std::vector<CommandHandler> agent_attachment_commands() {
  return {command(save_agent_clipboard_image),     command(save_agent_file_attachment),
          command(save_agent_dropped_attachments), command(read_agent_clipboard_image),
          command(attach_agent_clipboard_image),   command(cleanup_agent_clipboard_images),
          command(prepare_empty_agent_origin)};
}

}  // namespace vellumark

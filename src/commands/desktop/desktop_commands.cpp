/*
 * Connects the interface's desktop commands to the functions that open addresses, files and
 * applications or report facts about the platform. The wrappers hold no state: they pass on the
 * shell's `context.app` where the work needs it, together with single fields of the decoded
 * arguments. The address commands fail with a plain string, while the file commands return a
 * `Result`, whose error reaches the page with its failure kind as well.
 */
#include "commands/desktop/desktop_commands.h"

#include <optional>
#include <string>

#include "desktop/desktop_opening.h"
#include "desktop/desktop_records.h"
#include "desktop/ide_applications.h"
#include "desktop/platform_facts.h"
#include "desktop/terminal_shells.h"
#include "desktop/web_address_opening.h"

namespace vellumark {
namespace {

std::expected<void, std::string> open_external_url(const CommandContext& context,
                                                   const contract::OpenExternalUrlArguments& args) {
  // The qualification is needed: inside this unnamed namespace the bare name finds the wrapper
  // itself, which hides the function of the same name in `vellumark`. The other wrappers that
  // share a name with their work do the same.
  return vellumark::open_external_url(context.app, args.url);
}

std::expected<void, std::string> open_hosting_url(const CommandContext& context,
                                                  const contract::OpenHostingUrlArguments& args) {
  return vellumark::open_hosting_url(context.app, args.url);
}

std::expected<void, std::string> open_support_url(const CommandContext& context,
                                                  const contract::OpenSupportUrlArguments& args) {
  return vellumark::open_support_url(context.app, args.url);
}

Result<void> open_local_file(const CommandContext& context,
                             const contract::OpenLocalFileArguments& args) {
  return vellumark::open_local_file(context.app, args.path);
}

Result<void> reveal_local_file(const CommandContext& context,
                               const contract::RevealLocalFileArguments& args) {
  return vellumark::reveal_local_file(context.app, args.path);
}

Result<void> reveal_worktree_file(const CommandContext& context,
                                  const contract::RevealWorktreeFileArguments& args) {
  return vellumark::reveal_worktree_file(context.app, args.path, args.file_path);
}

// The two listings keep their work functions' default folders, which the interface never sends.
std::vector<IdeApplication> list_installed_ide_applications(
    const CommandContext&, const contract::ListInstalledIdeApplicationsArguments& args) {
  return vellumark::list_installed_ide_applications(args.configured_path);
}

// The arguments are unused but still name the contract, from which `command()` takes the command's
// name and its argument check.
TerminalShellList list_installed_terminal_shells(
    const CommandContext&, const contract::ListInstalledTerminalShellsArguments&) {
  return vellumark::list_installed_terminal_shells();
}

Result<void> open_worktree_file(const CommandContext& context,
                                const contract::OpenWorktreeFileArguments& args) {
  // No qualification is needed here, as the work function has a different name from the wrapper.
  return open_worktree_file_in_ide(context.app, args.path, args.file_path, args.line_number,
                                   args.ide_path);
}

}  // namespace

std::vector<CommandHandler> desktop_commands() {
  using namespace contract;
  // The entries with angle brackets state their argument struct; the others have it deduced from a
  // parameter or a field pointer. A bare name such as `open_external_url` finds both the wrapper
  // and its work here, and `command()` picks the one taking a `CommandContext` and an argument
  // struct. For `open_repository_in_ide` the order of the field pointers is the order of the
  // call's arguments: `path`, then `ide_path`.
  return {command<RuntimePlatformArguments>(runtime_platform),
          command<SystemUses24HourTimeArguments>(system_uses_24_hour_time),
          command<SystemShortDateOrderArguments>(system_short_date_order),
          command<ConfigureWebInspectorArguments>(configure_web_inspector),
          command<ExportRenderedMarkdownPdfArguments>(export_rendered_markdown_pdf),
          command(open_external_url),
          command(open_hosting_url),
          command(open_support_url),
          command(open_local_file),
          command(reveal_local_file),
          command(reveal_worktree_file),
          command(list_installed_ide_applications),
          command(list_installed_terminal_shells),
          command(open_repository_in_ide, &OpenRepositoryInIdeArguments::path,
                  &OpenRepositoryInIdeArguments::ide_path),
          command(open_worktree_file)};
}

}  // namespace vellumark

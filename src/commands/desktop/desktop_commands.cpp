#include "commands/desktop/desktop_commands.h"

#include <optional>
#include <string>

#include "commands/desktop/desktop_opening.h"
#include "commands/desktop/external_url.h"
#include "commands/desktop/ide_applications.h"
#include "commands/desktop/terminal_shells.h"
#include "errors/try.h"

namespace vellumark {

constexpr auto record_description(records::Tag<TerminalShell>) {
  return records::describe<TerminalShell>("TerminalShell",
                                          records::field("name", &TerminalShell::name),
                                          records::field("path", &TerminalShell::path));
}

constexpr auto record_description(records::Tag<TerminalShellList>) {
  return records::describe<TerminalShellList>(
      "TerminalShellList", records::field("shells", &TerminalShellList::shells),
      records::field("defaultShell", &TerminalShellList::defaultShell));
}

constexpr auto record_description(records::Tag<IdeApplication>) {
  return records::describe<IdeApplication>(
      "IdeApplication", records::field("name", &IdeApplication::name),
      records::field("path", &IdeApplication::path),
      records::omitted_when_absent("aliases", &IdeApplication::aliases));
}

namespace {

// The platform this build is made for; it never changes while the program runs.
struct RuntimePlatform {
  std::string os = "linux";
  std::string arch = "x86_64";
};

constexpr auto record_description(records::Tag<RuntimePlatform>) {
  return records::describe<RuntimePlatform>("RuntimePlatform",
                                            records::field("os", &RuntimePlatform::os),
                                            records::field("arch", &RuntimePlatform::arch));
}

// The maker's support page, the one address open_support_url accepts.
constexpr std::string_view kSupportUrl = "https://vellumark.app/support";

RuntimePlatform runtime_platform(const CommandContext&, const contract::RuntimePlatformArguments&) {
  return {};
}

// The desktop's clock and date conventions are left to the page's own locale.
std::optional<bool> system_uses_24_hour_time(const CommandContext&,
                                             const contract::SystemUses24HourTimeArguments&) {
  return std::nullopt;
}

std::optional<std::string> system_short_date_order(const CommandContext&,
                                                   const contract::SystemShortDateOrderArguments&) {
  return std::nullopt;
}

std::expected<void, std::string> configure_web_inspector(
    const CommandContext&, const contract::ConfigureWebInspectorArguments&) {
  return std::unexpected("Web Inspector is currently available on macOS only");
}

std::expected<void, std::string> export_rendered_markdown_pdf(
    const CommandContext&, const contract::ExportRenderedMarkdownPdfArguments&) {
  return std::unexpected("Direct PDF export is currently supported on macOS only");
}

std::expected<void, std::string> open_url(const CommandContext& context, std::string_view url,
                                          std::string_view failure) {
  if (auto opened = context.app->open_with_default_app(url); !opened) {
    return std::unexpected(std::string(failure) + opened.error());
  }
  return {};
}

std::expected<void, std::string> open_external_url(const CommandContext& context,
                                                   const contract::OpenExternalUrlArguments& args) {
  auto url = parse_external_url(args.url);
  if (!url) return std::unexpected("unsupported external URL");
  return open_url(context, url->text, "could not open external URL: ");
}

std::expected<void, std::string> open_hosting_url(const CommandContext& context,
                                                  const contract::OpenHostingUrlArguments& args) {
  auto url = parse_external_url(args.url);
  if (!url || !is_hosting_url(*url)) return std::unexpected("unsupported hosting provider URL");
  return open_url(context, url->text, "could not open hosting provider URL: ");
}

std::expected<void, std::string> open_support_url(const CommandContext& context,
                                                  const contract::OpenSupportUrlArguments& args) {
  if (args.url != kSupportUrl) return std::unexpected("unsupported support URL");
  return open_url(context, args.url, "could not open support URL: ");
}

Result<void> open_local_file(const CommandContext& context,
                             const contract::OpenLocalFileArguments& args) {
  auto path = VM_TRY(resolve_local_file_path(args.path));
  return open_with_default_program(context.app, path);
}

Result<void> reveal_local_file(const CommandContext& context,
                               const contract::RevealLocalFileArguments& args) {
  auto path = VM_TRY(resolve_local_file_path(args.path));
  return reveal_in_file_manager(context.app, path);
}

Result<void> reveal_worktree_file(const CommandContext& context,
                                  const contract::RevealWorktreeFileArguments& args) {
  return vellumark::reveal_worktree_file(context.app, args.path, args.file_path);
}

std::vector<IdeApplication> list_installed_ide_applications(
    const CommandContext&, const contract::ListInstalledIdeApplicationsArguments& args) {
  return vellumark::list_installed_ide_applications(args.configured_path);
}

TerminalShellList list_installed_terminal_shells(
    const CommandContext&, const contract::ListInstalledTerminalShellsArguments&) {
  return vellumark::list_installed_terminal_shells();
}

Result<void> open_repository_in_ide(const CommandContext&,
                                    const contract::OpenRepositoryInIdeArguments& args) {
  return vellumark::open_repository_in_ide(args.path, args.ide_path);
}

Result<void> open_worktree_file(const CommandContext& context,
                                const contract::OpenWorktreeFileArguments& args) {
  return open_worktree_file_in_ide(context.app, args.path, args.file_path, args.line_number,
                                   args.ide_path);
}

}  // namespace

std::vector<CommandHandler> desktop_commands() {
  return {command(runtime_platform),
          command(system_uses_24_hour_time),
          command(system_short_date_order),
          command(configure_web_inspector),
          command(export_rendered_markdown_pdf),
          command(open_external_url),
          command(open_hosting_url),
          command(open_support_url),
          command(open_local_file),
          command(reveal_local_file),
          command(reveal_worktree_file),
          command(list_installed_ide_applications),
          command(list_installed_terminal_shells),
          command(open_repository_in_ide),
          command(open_worktree_file)};
}

}  // namespace vellumark

/*
 * Gives the Linux build's fixed answers: nullopt where the page's locale decides, an unexpected
 * message where a feature is macOS only; nothing queries the system or keeps state.
 */
#include "desktop/platform_facts.h"

namespace vellumark {

RuntimePlatform runtime_platform() { return {}; }

std::optional<bool> system_uses_24_hour_time() { return std::nullopt; }

std::optional<std::string> system_short_date_order() { return std::nullopt; }

std::expected<void, std::string> configure_web_inspector() {
  return std::unexpected("Web Inspector is currently available on macOS only");
}

std::expected<void, std::string> export_rendered_markdown_pdf() {
  return std::unexpected("Direct PDF export is currently supported on macOS only");
}

}  // namespace vellumark

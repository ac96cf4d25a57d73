#pragma once

#include <expected>
#include <optional>
#include <string>

namespace vellumark {

// The platform this build is made for; it never changes while the program runs.
struct RuntimePlatform {
  std::string os = "linux";
  std::string arch = "x86_64";
};

RuntimePlatform runtime_platform();

// The desktop's clock and date conventions are left to the page's own locale: none here.
std::optional<bool> system_uses_24_hour_time();
std::optional<std::string> system_short_date_order();

// What only the macOS build offers, refused with the reason.
std::expected<void, std::string> configure_web_inspector();
std::expected<void, std::string> export_rendered_markdown_pdf();

}  // namespace vellumark

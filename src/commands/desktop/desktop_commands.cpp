#include "commands/desktop/desktop_commands.h"

#include <cctype>
#include <string>

namespace vellumark {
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

RuntimePlatform runtime_platform(const CommandContext&, const contract::RuntimePlatformArguments&) {
  return {};
}

constexpr std::size_t kLongestExternalUrl = 4096;

// Only a web address of at most 4,096 bytes leaves the application for the browser.
bool opens_in_browser(std::string_view url) {
  if (url.empty() || url.size() > kLongestExternalUrl) return false;
  std::string lower(url.substr(0, 8));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest;
  if (lower.starts_with("https://")) {
    rest = url.substr(8);
  } else if (lower.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty()) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::expected<void, std::string> open_external_url(const CommandContext& context,
                                                   const contract::OpenExternalUrlArguments& args) {
  if (!opens_in_browser(args.url)) return std::unexpected("unsupported external URL");
  if (auto opened = context.app->open_with_default_app(args.url); !opened) {
    return std::unexpected("could not open external URL: " + opened.error());
  }
  return {};
}

}  // namespace

std::vector<CommandHandler> desktop_commands() {
  return {command(runtime_platform), command(open_external_url)};
}

}  // namespace vellumark

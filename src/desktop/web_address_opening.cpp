/*
 * Checks an address by one of three rules and hands it to the desktop's default program. Each
 * entry point refuses with its own message before anything is opened, and they share one helper
 * for the opening itself. No state is kept.
 */
#include "desktop/web_address_opening.h"

#include "desktop/external_url.h"

namespace vellumark {
namespace {

// The maker's support page, the one address open_support_url accepts.
constexpr std::string_view kSupportUrl = "https://vellumark.app/support";

// Puts the caller's prefix before the platform's error, so the message tells which kind of address
// failed.
std::expected<void, std::string> open_in_browser(const platform::AppHandle& app,
                                                 std::string_view url, std::string_view failure) {
  if (auto opened = app->open_with_default_app(url); !opened) {
    return std::unexpected(std::string(failure) + opened.error());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> open_external_url(const platform::AppHandle& app,
                                                   std::string_view text) {
  auto url = parse_external_url(text);
  if (!url) return std::unexpected("unsupported external URL");
  // The parsed form is opened, not the text as it was sent.
  return open_in_browser(app, url->text, "could not open external URL: ");
}

std::expected<void, std::string> open_hosting_url(const platform::AppHandle& app,
                                                  std::string_view text) {
  auto url = parse_external_url(text);
  // The parse is tested first, since the hosting check dereferences its result.
  if (!url || !is_hosting_url(*url)) return std::unexpected("unsupported hosting provider URL");
  return open_in_browser(app, url->text, "could not open hosting provider URL: ");
}

std::expected<void, std::string> open_support_url(const platform::AppHandle& app,
                                                  std::string_view text) {
  // An exact match: even a trailing slash is refused.
  if (text != kSupportUrl) return std::unexpected("unsupported support URL");
  return open_in_browser(app, text, "could not open support URL: ");
}

}  // namespace vellumark

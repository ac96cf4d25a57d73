#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/window_shell.h"

namespace vellumark {

// Opens a web address in the desktop's browser once it passes its check: any external
// address, a hosting provider's own, or the maker's support page alone.
std::expected<void, std::string> open_external_url(const platform::AppHandle& app,
                                                   std::string_view text);
std::expected<void, std::string> open_hosting_url(const platform::AppHandle& app,
                                                  std::string_view text);
std::expected<void, std::string> open_support_url(const platform::AppHandle& app,
                                                  std::string_view text);

}  // namespace vellumark

#pragma once

#include <string_view>

namespace vellumark::hosting {

// The hosting service a result comes from; only GitHub is served.
enum class HostingProviderKind { github };

constexpr std::string_view hosting_provider_kind_name(HostingProviderKind) { return "github"; }

}  // namespace vellumark::hosting

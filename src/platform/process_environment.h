#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::platform {

// The value of a variable of this process's own environment.
std::optional<std::string> process_environment_value(std::string_view name);

}  // namespace vellumark::platform

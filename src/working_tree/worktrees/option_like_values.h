#pragma once

// Texts from the interface that would reach git as an option.

#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// Refused, naming the value, when it begins with "-": checked before any git runs.
Result<void> refuse_option_like(std::string_view label, std::string_view value);

}  // namespace vellumark

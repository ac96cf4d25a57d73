#pragma once

// How an action on working-tree files refuses: a git failure whose text the user reads as it
// stands.

#include <string>
#include <utility>

#include "errors/app_error.h"

namespace vellumark::working_tree_actions {

inline AppError refused(std::string text) { return AppError::refused(std::move(text)); }

}  // namespace vellumark::working_tree_actions

#pragma once

#include <string_view>

#include "hosting/gh_runners.h"
#include "records/argument_types.h"

namespace vellumark::hosting {

// The form's input, checked before anything is sent: the branches, that they differ, the
// title, the description, in this order; the first failure is the message.
GhResult<void> check_pull_request_creation_input(const contract::PullRequestCreationInput& input);

// The title with leading and trailing Unicode white space removed, as it is posted.
std::string_view trimmed_pull_request_title(std::string_view title);

}  // namespace vellumark::hosting

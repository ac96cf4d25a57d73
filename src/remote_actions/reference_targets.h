#pragma once

// The commits every branch and remote-tracking branch name, as "for-each-ref refs/heads
// refs/remotes" lists them, read through libgit2 when it may answer exactly as git does.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// By full reference name; a symbolic reference is listed with the commit it resolves to.
using ReferenceTargets = std::map<std::string, std::string, std::less<>>;

// Reads "{full name}\t{object id}" lines.
ReferenceTargets parse_reference_targets(std::string_view output);

Result<ReferenceTargets> read_reference_targets(const std::filesystem::path& repository);

}  // namespace vellumark

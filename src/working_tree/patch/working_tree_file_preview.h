#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history/inspection/patch_records.h"

namespace vellumark {

// A file with nothing to show on the asked side, as its whole text in unchanged lines. The
// file is found inside the working tree without following any link: a path through a linked
// folder is outside it, and a link itself shows its target as git stores it.
Result<FilePatchResult> build_working_tree_file_preview(const std::filesystem::path& root,
                                                        const std::string& file_path,
                                                        std::uint64_t generation);

}  // namespace vellumark

#pragma once

// "git mergetool": the merge tool of git's configuration on one conflicted file.

#include <filesystem>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// Without asking first ("--no-prompt"); the path as a literal pathspec after "--". Git's copies
// of the file's versions go to the temporary folder instead of the working tree, and none of
// them, nor a backup of the file, is kept afterwards.
GitArguments mergetool_arguments(const std::string& path);

// The keys by which git chooses the tool: "merge.tool", "merge.guitool" and
// "mergetool.guiDefault", each set one as a "key\nvalue" record ended by NUL; git's exit 1 when
// none is set.
GitRun merge_tool_keys_run(const std::filesystem::path& repository);
// Whether those records name the tool git starts, so that it need not guess one (and ask
// whether to start its guess). `display`: a graphical display is at hand, which makes
// "mergetool.guiDefault" "auto" choose the graphical tool.
bool names_merge_tool(std::string_view records, bool display);

}  // namespace vellumark

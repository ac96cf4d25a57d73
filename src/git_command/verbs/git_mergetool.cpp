/*
 * Builds the "mergetool" command and finds out whether the configuration names a tool for it. The
 * output of `merge_tool_keys_run` is what `names_merge_tool` reads.
 */
#include "git_command/verbs/git_mergetool.h"

#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_pathspecs.h"
#include "text/ascii_case.h"

namespace vellumark {

GitArguments mergetool_arguments(const std::string& path) {
  // "-c" is an option of git itself, so these settings must stand before the verb; they hold for
  // this one command.
  GitArguments arguments = {"-c", "mergetool.writeToTemp=true",
                            "-c", "mergetool.keepBackup=false",
                            "-c", "mergetool.keepTemporaries=false"};
  arguments.insert(arguments.end(), {"mergetool", "--no-prompt", "--", literal_pathspec(path)});
  return arguments;
}

GitRun merge_tool_keys_run(const std::filesystem::path& repository) {
  return repository_run(repository, "config",
                        {"-z", "--get-regexp", "^(merge\\.(gui)?tool|mergetool\\.guidefault)$"});
}

bool names_merge_tool(std::string_view records, bool display) {
  std::string tool;
  std::string gui_tool;
  std::string gui_default;
  // The last value of a key wins, as git reads it.
  for (const ConfigEntry& entry : parse_config_list(records)) {
    if (entry.key == "merge.tool") tool = entry.value;
    if (entry.key == "merge.guitool") gui_tool = entry.value;
    if (entry.key == "mergetool.guidefault") gui_default = text::ascii_lowercase(entry.value);
  }
  // A GUI tool alone counts only when the GUI default is on: with "auto" the answer follows
  // `display`, and with no value it is false.
  const bool gui = gui_default == "true" || gui_default == "yes" || gui_default == "on" ||
                   gui_default == "1" || (gui_default == "auto" && display);
  return !tool.empty() || (gui && !gui_tool.empty());
}

}  // namespace vellumark

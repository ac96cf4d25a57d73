#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::claude {

// How long each run of Claude Code behind the model list may take before its tree is ended;
// tests shorten them.
struct ClaudeModelQueryLimits {
  std::chrono::milliseconds version_run{10'000};
  std::chrono::milliseconds help_run{10'000};
};

// The model names to offer for Claude sessions: those of Claude Code's newest cached model
// catalog that suit the installed version, else the names its --help quotes for "--model".
// Never fails: whatever cannot be run or read leads to the next source or to an empty list.
std::vector<std::string> query_claude_models_work(std::string_view executable_path,
                                                  const ClaudeModelQueryLimits& limits = {});

// "cache/model-catalog" in CLAUDE_CONFIG_DIR, else in ".claude" of the home folder; none when
// neither is set.
std::optional<std::filesystem::path> claude_model_catalog_folder();

// The models of the catalog file with the greatest "fetchedAt" among the folder's ".json" files
// of surface "cc" whose list is not empty; none when no file qualifies or the folder cannot be
// listed.
std::optional<std::vector<std::string>> newest_catalog_models(const std::filesystem::path& folder,
                                                              std::string_view installed_version);

// The model names quoted in the help text's block about "--model", in the order first found.
std::vector<std::string> help_text_model_names(std::string_view help_text);

// The quoted model names of one text: 'claude-…' names of lower-case letters, digits and "-",
// and all-lower-case words such as 'sonnet'.
std::vector<std::string> quoted_model_names(std::string_view text);

}  // namespace vellumark::claude

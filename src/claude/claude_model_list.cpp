/*
 * Finds the model names to offer from two sources tried in turn. The installed version is asked
 * for first, because the cached catalogs are read against it; the newest catalog file with a
 * usable list then settles the answer. When the version, the folder or the files yield nothing,
 * the names quoted in the help text are used. Each step reports failure as an empty result, so
 * control falls through to the next source.
 */
#include "claude/claude_model_list.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "agent_sessions/claude_model_catalog.h"
#include "agent_sessions/session_file_reads.h"
#include "claude/claude_stream_json.h"
#include "platform/child_run.h"
#include "platform/process_environment.h"
#include "text/text_lines.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/executable_lookup.h"
#include "tool_compatibility/probe_runs.h"

namespace vellumark::claude {

namespace {

namespace fs = std::filesystem;

// Help texts and version lines are short; more than this is not Claude Code talking.
constexpr std::size_t kLargestRunOutput = std::size_t{1024} * 1024;
constexpr std::chrono::milliseconds kProbeRunTick{20};

// A run of the executable with one argument that ended on its own; none when it could not be
// started or outlived its limit (its tree is ended then).
std::optional<platform::ChildRunResult> run_once(const std::string& executable,
                                                 const char* argument,
                                                 std::chrono::milliseconds limit) {
  platform::ChildCommand command = probe_command(executable);
  command.arg(argument);
  platform::ChildRunOptions options = probe_run_options(limit, kProbeRunTick);
  options.output_limit = kLargestRunOutput;
  auto ran = platform::run_child(command, options);
  // Exited says only that the process ended by itself, not that it succeeded. The callers judge
  // the status: the version run demands success, while the help text is used whatever the exit
  // code.
  if (!ran || ran->ending != platform::ChildEnding::Exited) return std::nullopt;
  return std::move(*ran);
}

// The installed version text ("2.1.14"), or none when --version did not succeed.
std::optional<std::string> installed_version(const std::string& executable,
                                             std::chrono::milliseconds limit) {
  auto ran = run_once(executable, "--version", limit);
  if (!ran || !ran->status.success()) return std::nullopt;
  std::string out = text::to_utf8_lossy(ran->stdout_bytes);
  std::vector<std::string_view> words = split_at_unicode_space(out);
  // Only the first word counts, so "2.1.14 (Claude Code)" gives "2.1.14". A successful run that
  // printed nothing gives an empty string and not none, so the catalog is still tried.
  return words.empty() ? std::string() : std::string(words.front());
}

std::optional<std::string> environment_folder(const char* name) {
  // An empty value would name the folder we happen to run in.
  auto value = platform::process_environment_value(name);
  if (value && !value->empty()) return value;
  return std::nullopt;
}

// The file's "fetchedAt" when it is a catalog of Claude Code's own surface.
std::optional<std::uint64_t> catalog_fetched_at(const nlohmann::json& document) {
  const nlohmann::json* catalog = json_member(document, "catalog");
  if (catalog == nullptr || !catalog->is_object()) return std::nullopt;
  const nlohmann::json* surface = json_member(*catalog, "surface");
  // A surface that is not a string also compares unequal, so it needs no type check of its own.
  if (surface == nullptr || *surface != "cc") return std::nullopt;
  const nlohmann::json* fetched = json_member(document, "fetchedAt");
  // Non-negative integers are parsed as unsigned; a negative one or a fraction is not.
  if (fetched == nullptr || !fetched->is_number_unsigned()) return std::nullopt;
  return fetched->get<std::uint64_t>();
}

bool is_model_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// With the prefix, digits and hyphens are allowed: 'claude-opus-4' passes, 'claude-opus-4.1' fails
// on the dot. Without it only letters a to z are, so 'sonnet' passes while 'Sonnet' and 'opus-4'
// do not.
bool is_model_name(std::string_view quoted) {
  if (quoted.empty()) return false;
  if (quoted.starts_with("claude-")) return std::ranges::all_of(quoted, is_model_character);
  return std::ranges::all_of(quoted, [](char c) { return c >= 'a' && c <= 'z'; });
}

// The word must be the option itself or the option with "=" and a value, so a line that only
// mentions "--fallback-model" or "--models" does not match.
bool names_model_option(std::string_view line) {
  return std::ranges::any_of(split_at_unicode_space(line), [](std::string_view word) {
    return word == "--model" || word.starts_with("--model=");
  });
}

}  // namespace

std::optional<fs::path> claude_model_catalog_folder() {
  std::optional<fs::path> configuration;
  // This folder takes the place of ".claude" itself, so nothing is put between: "/srv/c" leads to
  // "/srv/c/cache/model-catalog".
  if (auto named = environment_folder("CLAUDE_CONFIG_DIR")) {
    configuration = fs::path(*named);
  } else if (auto home = environment_folder("HOME")) {
    configuration = fs::path(*home) / ".claude";
  }
  if (!configuration) return std::nullopt;
  return *configuration / "cache" / "model-catalog";
}

std::optional<std::vector<std::string>> newest_catalog_models(const fs::path& folder,
                                                              std::string_view installed_version) {
  std::error_code failure;
  fs::directory_iterator entries(folder, failure);
  if (failure) return std::nullopt;
  // In name order, so that of two files fetched at the same time the same one always wins.
  std::vector<fs::path> files;
  // The error code form keeps a failing step from throwing. A listing that breaks off midway ends
  // the loop, and the files found so far are still used.
  for (auto entry = fs::begin(entries); !failure && entry != fs::end(entries);
       entry.increment(failure)) {
    if (entry->path().extension() == ".json") files.push_back(entry->path());
  }
  std::ranges::sort(files);
  std::optional<std::uint64_t> newest;
  std::optional<std::vector<std::string>> models;
  for (const fs::path& file : files) {
    std::optional<std::string> text = agent_sessions::read_session_file_bytes(file);
    if (!text) continue;
    // With exceptions off, malformed JSON comes back as a discarded value and only this file is
    // passed over.
    nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
    if (document.is_discarded()) continue;
    std::optional<std::uint64_t> fetched = catalog_fetched_at(document);
    // Strictly newer is required: if a.json and b.json both say 100, a.json is read first and
    // stays.
    if (!fetched || (newest && *fetched <= *newest)) continue;
    std::vector<std::string> listed =
        agent_sessions::read_claude_model_catalog(*text, installed_version);
    // The newest time moves only after a list proved usable. A file of time 200 with an empty list
    // therefore does not hide one of time 100 that has models.
    if (listed.empty()) continue;
    newest = fetched;
    models = std::move(listed);
  }
  return models;
}

// Pairs apostrophes from left to right and steps back after a miss. In "don't use 'opus'" the
// first pair encloses "t use ", which is no model name; the search resumes just after the first
// apostrophe, and the next pair gives "opus". After a hit it resumes behind the closing
// apostrophe. A name seen before is not added again.
std::vector<std::string> quoted_model_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = text.find('\'', at);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('\'', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view quoted = text.substr(open + 1, close - open - 1);
    if (!is_model_name(quoted)) {
      // The closing apostrophe may open the next quoted text.
      at = open + 1;
      continue;
    }
    if (std::ranges::find(names, quoted) == names.end()) names.emplace_back(quoted);
    at = close + 1;
  }
  return names;
}

std::vector<std::string> help_text_model_names(std::string_view help_text) {
  std::vector<std::string_view> lines = text::text_lines(help_text, true);
  auto option = std::ranges::find_if(lines, names_model_option);
  if (option == lines.end()) return {};
  // The block is collected from the option's own line onward, so names quoted earlier in the help
  // text are not picked up. The lines are views into the help text, which must outlive them.
  std::span<const std::string_view> from_option(option, lines.end());
  std::string joined;
  for (const std::string& line : agent_sessions::collect_model_option_help_lines(from_option)) {
    // The space keeps the last word of one line apart from the first of the next.
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  return quoted_model_names(joined);
}

std::vector<std::string> query_claude_models_work(std::string_view executable_path,
                                                  const ClaudeModelQueryLimits& limits) {
  std::optional<std::string> executable = resolve_tool_executable(executable_path, "claude");
  if (!executable) return {};
  // Without a version the catalog is skipped altogether, as its models are chosen to suit one.
  if (auto version = installed_version(*executable, limits.version_run)) {
    if (auto folder = claude_model_catalog_folder()) {
      if (auto models = newest_catalog_models(*folder, *version)) return std::move(*models);
    }
  }
  auto help = run_once(*executable, "--help", limits.help_run);
  if (!help) return {};
  std::string text = text::to_utf8_lossy(help->stdout_bytes);
  // Standard error is searched as well. The line break keeps its first line from being joined to
  // the last line of standard output.
  if (!help->stderr_bytes.empty()) {
    text += '\n';
    text += text::to_utf8_lossy(help->stderr_bytes);
  }
  return help_text_model_names(text);
}

}  // namespace vellumark::claude

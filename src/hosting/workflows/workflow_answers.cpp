/*
 * Turns text that gh printed into values, a yes or no, or a fixed message, and runs no command
 * itself. The functions keep no state and don't call each other; text from outside is checked for
 * UTF-8, size or shape before it is used.
 */
#include "hosting/workflows/workflow_answers.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/json_nesting.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::hosting {

GhResult<std::string> read_workflow_definition(std::string_view output) {
  constexpr std::size_t kLongestDefinition = 1'048'576;
  if (!text::is_valid_utf8(output)) {
    return std::unexpected(std::string("GitHub workflow definition was not valid UTF-8."));
  }
  // The limit is inclusive and is tested first, so an oversized text is refused without being
  // trimmed. Trimming only serves the blank test: the text returned keeps its outer whitespace.
  if (output.size() > kLongestDefinition || trim_unicode_space(output).empty()) {
    return std::unexpected(std::string("GitHub workflow definition was empty or too large."));
  }
  return std::string(output);
}

bool has_http_status(std::string_view output, std::string_view code) {
  if (output.empty() || !text::is_valid_utf8(output)) return false;
  // Without a newline `find` gives npos, and `substr` then takes the whole output as the line.
  std::string_view line = output.substr(0, output.find('\n'));
  if (line.size() < output.size() && line.ends_with('\r')) line.remove_suffix(1);
  auto words = split_at_unicode_space(line);
  // The code is compared as a whole word: "HTTP/2.0 201 Created" matches "201" but not "20".
  return words.size() >= 2 && words[0].size() >= 5 && words[0].starts_with("HTTP/") &&
         words[1] == code;
}

std::string reworded_rerun_failure(std::string failure) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRewording = {{
      {"could not cancel the run",
       "GitHub could not rerun this run. It may be active or ineligible for rerun."},
      {"rejected this run",
       "GitHub rejected this rerun. Check the run's age and rerun limit on GitHub."},
      {"could not find this workflow or branch",
       "GitHub could not find this run. Check repository access and whether the run still "
       "exists."},
  }};
  // The phrases are searched for anywhere in the text and the first match in table order wins, so
  // they must stay in step with the wording of the failures passed in.
  for (const auto& [phrase, message] : kRewording) {
    if (failure.find(phrase) != std::string::npos) return std::string(message);
  }
  return failure;
}

DispatchAnswer read_dispatch_answer(std::string_view output, std::string_view run_url_prefix) {
  auto ascii_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  };
  // `all_of` is true for an empty range, so empty and blank output both give the default answer:
  // no address, but familiar.
  if (std::ranges::all_of(output, ascii_space)) return {};
  auto answer = text::parse_outside_json<Json>(output);
  if (answer.is_object()) {
    auto url = answer.find("html_url");
    // An address outside the prefix is dropped and makes the answer unfamiliar.
    if (url != answer.end() && url->is_string() &&
        url->get_ref<const std::string&>().starts_with(run_url_prefix)) {
      return {url->get<std::string>(), true};
    }
  }
  return {std::nullopt, false};
}

}  // namespace vellumark::hosting

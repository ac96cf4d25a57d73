/*
 * Runs gh for three kinds of request and gives back either its answer or a message for the user.
 * Each runner sends the output to a BoundedOutput on its own stack, waits in run_gh_child and then
 * tests the outcome step by step: not run, timed out, failed, too large. The order of these tests
 * differs between the runners and decides which message is told when several apply. The two JSON
 * runners parse the answer only after all of them.
 */
#include "hosting/gh_runners.h"

#include <vector>

#include <fmt/ranges.h>

#include "hosting/gh_child.h"
#include "hosting/gh_failure_messages.h"
#include "hosting/gh_json_fields.h"
#include "text/json_nesting.h"

namespace vellumark::hosting {
namespace {

using platform::ChildEnding;

// One JSON document and nothing else; invalid UTF-8 in a text fails it.
GhResult<Json> parse_answer(const std::string& bytes) {
  Json document = text::parse_outside_json<Json>(bytes);
  if (document.is_discarded()) {
    return std::unexpected(std::string("GitHub CLI returned an unexpected JSON response."));
  }
  return document;
}

// The "message" texts of a GraphQL "errors" list, joined by one blank.
std::string graphql_error_text(const Json& errors) {
  // Items without a text message add nothing, so the result can be the bare prefix.
  return "GraphQL: " + fmt::format("{}", fmt::join(read_json_message_field(errors), " "));
}

}  // namespace

GhResult<std::string> run_gh_command(const std::string& gh, std::span<const std::string> arguments,
                                     std::optional<std::string_view> input, GhRequestKind kind) {
  BoundedOutput out(kGhStdoutLimit);
  GhChildRun run{.arguments = {arguments.begin(), arguments.end()},
                 .input = input,
                 .stdout_sink = &out.sink(),
                 .stderr_piped = true,
                 .stderr_limit = kGhStderrLimit,
                 .deadline = kGhCommandDeadline};
  auto finished = run_gh_child(gh, run);
  if (!finished) return std::unexpected(gh_run_error_message(finished.error()));
  // The deadline ends the local gh only; a request it had already sent may still take effect,
  // hence the separate text for MayHaveActed.
  if (finished->ending == ChildEnding::TimedOut) {
    return std::unexpected(std::string(
        kind == GhRequestKind::MayHaveActed
            ? "GitHub workflow request timed out. Check Actions before retrying; the action may "
              "have been accepted."
            : "GitHub workflow definition request timed out."));
  }
  // Tested before the status, so an over-long answer is an error even if gh succeeded, and a cut
  // failure text is not classified.
  if (out.over_limit() || finished->stderr_truncated) {
    return std::unexpected(std::string(kGhOutputOverLimit));
  }
  if (finished->status.success()) return std::move(out.bytes());
  return std::unexpected(classify_gh_workflow_failure(finished->stderr_bytes));
}

GhResult<Json> run_gh_api_get(const std::string& gh, std::string_view path) {
  BoundedOutput out(kGhStdoutLimit);
  GhChildRun run{.arguments = {"api", std::string(path)},
                 .input = std::nullopt,
                 .stdout_sink = &out.sink(),
                 .stderr_piped = false,
                 .stderr_limit = 0,
                 .deadline = kGhApiGetDeadline};
  auto finished = run_gh_child(gh, run);
  if (!finished) return std::unexpected(gh_run_error_message(finished.error()));
  if (finished->ending == ChildEnding::TimedOut) {
    return std::unexpected(std::string("GitHub repository request timed out."));
  }
  // Standard error went to the null device, so there is no text to classify and one message covers
  // the causes.
  if (!finished->status.success()) {
    return std::unexpected(std::string(
        "GitHub could not return this repository data. Check gh sign-in, repository access, "
        "network, or rate limits."));
  }
  // Only a successful run gets here; a failed one with too much output is told as a failure.
  if (out.over_limit()) return std::unexpected(std::string(kGhOutputOverLimit));
  return parse_answer(out.bytes());
}

GhResult<Json> run_gh_graphql_query(const std::string& gh, std::string_view query,
                                    GhDuration deadline) {
  BoundedOutput out(kGhStdoutLimit);
  GhChildRun run{.arguments = {"api", "graphql", "-f", "query=" + std::string(query)},
                 .input = std::nullopt,
                 .stdout_sink = &out.sink(),
                 .stderr_piped = true,
                 .stderr_limit = kGhStderrLimit,
                 .deadline = deadline};
  auto finished = run_gh_child(gh, run);
  if (!finished) return std::unexpected(gh_run_error_message(finished.error()));
  // Standard error over its limit is told before the time-out, as the readers are collected
  // before the pending message is given.
  if (finished->stderr_truncated) return std::unexpected(std::string(kGhOutputOverLimit));
  if (finished->ending == ChildEnding::TimedOut) {
    return std::unexpected(std::string("GitHub pull request request timed out."));
  }
  if (!finished->status.success()) {
    return std::unexpected(classify_gh_failure(finished->stderr_bytes));
  }
  if (out.over_limit()) return std::unexpected(std::string(kGhOutputOverLimit));
  auto document = parse_answer(out.bytes());
  if (!document) return document;
  if (document->is_object()) {
    auto errors = document->find("errors");
    // A GraphQL answer can carry errors beside its data; one entry fails the whole query, while an
    // empty list passes.
    if (errors != document->end() && errors->is_array() && !errors->empty()) {
      // "API rate limit exceeded" in the list gives the rate-limit message; a text with no known
      // cause ends at the graphql group through its prefix.
      return std::unexpected(classify_gh_failure(graphql_error_text(*errors)));
    }
  }
  return document;
}

}  // namespace vellumark::hosting

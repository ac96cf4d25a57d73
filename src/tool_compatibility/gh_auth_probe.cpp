/*
 * Asks the GitHub CLI whether its account for kGithubHost is signed in and turns the answer into a
 * capability status with a sentence for the user. probe_gh_auth runs the command and sorts out the
 * runs that failed; the output of a successful run goes to read_status_report, which checks the
 * JSON step by step and hands an account in an error state to failed_state. Plain text is returned
 * when the run could not be completed or timed out, a verdict otherwise.
 */
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "platform/child_run.h"
#include "text/json_nesting.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/compatibility_probes.h"
#include "tool_compatibility/probe_runs.h"

namespace vellumark {
namespace {

using Json = nlohmann::json;

GhProbeVerdict verdict(CapabilitySupport status, std::string sentence) {
  return {status, std::move(sentence)};
}

GhProbeVerdict unsupported(std::string sentence) {
  return verdict(CapabilitySupport::unsupported, std::move(sentence));
}

bool contains_any(std::string_view text, std::span<const std::string_view> needles) {
  return std::ranges::any_of(needles, [&](std::string_view needle) {
    return text.find(needle) != std::string_view::npos;
  });
}

// The needles are ASCII, so ASCII case folding finds them.
std::string lowered(std::string_view bytes) {
  // Tool output may hold any bytes, so it is made valid UTF-8 before it is searched.
  std::string text = text::to_utf8_lossy(bytes);
  std::ranges::transform(text, text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// Picks the sentence for an account that gh knows but could not confirm. The status is unverified
// in each case, since neither a lost network nor a rejected token shows that gh lacks the feature;
// only the advice differs. A missing or non-text error leaves the string empty, which matches no
// needle and gives the general sentence.
GhProbeVerdict failed_state(const Json& entry) {
  std::string error;
  if (auto member = entry.find("error"); member != entry.end() && member->is_string()) {
    error = lowered(member->get<std::string>());
  }
  constexpr std::array<std::string_view, 5> kUnreachable{
      "no such host", "dial tcp", "error connecting", "connection refused", "could not resolve"};
  constexpr std::array<std::string_view, 3> kRejected{"bad credentials", "http 401",
                                                      "token is invalid"};
  // Network trouble is tested first, so an error that names both causes gives the network advice.
  // "Dial TCP: no such host" is lowered and matches here.
  if (contains_any(error, kUnreachable)) {
    return verdict(CapabilitySupport::unverified,
                   fmt::format("GitHub CLI found the account but cannot reach {}. Check network "
                               "access.",
                               kGithubApiHost));
  }
  if (contains_any(error, kRejected)) {
    return verdict(CapabilitySupport::unverified,
                   fmt::format("GitHub rejected the active account. Sign in again with `gh auth "
                               "login -h {}`.",
                               kGithubHost));
  }
  return verdict(CapabilitySupport::unverified,
                 "GitHub CLI found the account but could not verify it. Check network access or "
                 "sign-in in GitHub CLI.");
}

// Each check makes the next access valid, so their order matters. Output of the wrong shape is
// unsupported, while a missing account or a failed sign-in is unverified.
GhProbeVerdict read_status_report(std::string_view output) {
  Json report = text::parse_outside_json<Json>(text::to_utf8_lossy(output));
  if (report.is_discarded()) {
    return unsupported("The GitHub CLI returned invalid JSON for authentication status.");
  }
  auto hosts = report.is_object() ? report.find("hosts") : report.end();
  if (!report.is_object() || hosts == report.end() || !hosts->is_object()) {
    return unsupported("The GitHub CLI response did not contain the required hosts object.");
  }
  // No entry and an empty list both mean that no account is set up. Catching the empty list here
  // also makes front() below valid.
  auto accounts = hosts->find(std::string(kGithubHost));
  if (accounts == hosts->end() || (accounts->is_array() && accounts->empty())) {
    return verdict(CapabilitySupport::unverified,
                   fmt::format("No {} account is configured in GitHub CLI. If using gh for "
                               "GitHub integration, sign in with `gh auth login`.",
                               kGithubHost));
  }
  if (!accounts->is_array()) {
    return unsupported(fmt::format("The GitHub CLI hosts.{} field was not an array.", kGithubHost));
  }
  // Only the first entry is read; the command asks with --active for the active account.
  const Json& entry = accounts->front();
  if (!entry.is_object()) return unsupported("The GitHub CLI account entry was not an object.");
  // The pointer leads into the parsed report and is valid while that lives. A member of another
  // type counts as absent.
  auto text_member = [&](const char* key) -> const Json* {
    auto member = entry.find(key);
    return member != entry.end() && member->is_string() ? &*member : nullptr;
  };
  const Json* host = text_member("host");
  if (host == nullptr) return unsupported("The GitHub CLI account entry had no host.");
  const Json* state = text_member("state");
  if (state == nullptr) return unsupported("The GitHub CLI account entry had no state.");
  auto active = entry.find("active");
  if (active == entry.end() || !active->is_boolean()) {
    return unsupported("The GitHub CLI account entry had no active flag.");
  }
  const Json* login = text_member("login");
  if (login == nullptr) return unsupported("The GitHub CLI account entry had no login.");
  std::string login_text = login->get<std::string>();
  // The answer must be about the host that was asked for, be active and name a login; a login of
  // only white space counts as none.
  if (host->get<std::string>() != kGithubHost || !active->get<bool>() ||
      trim_unicode_space(login_text).empty()) {
    return unsupported(
        fmt::format("The GitHub CLI did not return an active {} account.", kGithubHost));
  }
  std::string state_text = state->get<std::string>();
  if (state_text == "success") {
    return verdict(CapabilitySupport::supported,
                   fmt::format("Authenticated to {} as {}. No token was read or stored.",
                               kGithubHost, login_text));
  }
  if (state_text == "error" || state_text == "timeout") return failed_state(entry);
  return unsupported("The GitHub CLI returned an unknown authentication state.");
}

}  // namespace

GhProbeOutcome probe_gh_auth(const std::string& executable) {
  platform::ChildCommand command = probe_command(executable);
  for (const char* argument : {"auth", "status", "--active", "--hostname"}) command.arg(argument);
  command.arg(std::string(kGithubHost)).arg("--json").arg("hosts");
  platform::ChildRunOptions options =
      probe_run_options(probe_limits().gh, std::chrono::milliseconds(25));
  auto run = platform::run_child(command, options);
  if (!run) {
    switch (run.error().stage) {
      case platform::ChildRunError::Stage::Start:
        return std::string("Could not start the GitHub CLI authentication check.");
      case platform::ChildRunError::Stage::Wait:
        return std::string("Could not wait for the GitHub CLI authentication check.");
      default:
        return std::string("Could not read GitHub CLI authentication status.");
    }
  }
  // Tested before the exit status, which says nothing about sign-in when the time limit ended the
  // run.
  if (run->ending == platform::ChildEnding::TimedOut) {
    return std::string("The GitHub CLI authentication check timed out.");
  }
  if (!run->status.success()) {
    constexpr std::array<std::string_view, 5> kRefusedOption{"unknown flag", "unknown shorthand",
                                                             "unknown command", "unknown option",
                                                             "unrecognized option"};
    // A gh that does not know an option says so on stderr: "unknown flag: --json" gives
    // unsupported. Other failures leave the question open and give unverified.
    if (contains_any(lowered(run->stderr_bytes), kRefusedOption)) {
      return unsupported(
          "The installed GitHub CLI does not support the authentication check command.");
    }
    return verdict(CapabilitySupport::unverified,
                   "The GitHub CLI could not verify authentication. Check network access and "
                   "sign-in with `gh auth status`.");
  }
  return read_status_report(run->stdout_bytes);
}

}  // namespace vellumark

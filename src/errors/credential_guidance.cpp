#include "errors/credential_guidance.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "errors/app_error.h"
#include "text/unicode_space.h"
#include "text/url_redaction.h"

namespace vellumark {
namespace {

constexpr std::array<std::string_view, 4> kCredentialPhrases = {
    "could not read username", "authentication failed", "terminal prompts disabled", "credential"};

// The phrases are ASCII, and no non-ASCII character lower-cases into one of their letters,
// so ASCII lower-casing decides exactly as full Unicode lower-casing would.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return lower;
}

std::string remote_url_in(std::string_view text) {
  std::size_t start = text.find("https://");
  if (start == std::string_view::npos) return "the HTTPS remote";
  std::size_t end = start;
  while (end < text.size() && text[end] != '\'' && text[end] != '"' &&
         leading_unicode_space(text.substr(end)) == 0) {
    ++end;
  }
  return std::string(text.substr(start, end - start));
}

}  // namespace

std::string add_https_credential_guidance(std::string text) {
  text = text::redact_url_credentials(text);
  std::string lower = ascii_lower(text);
  if (lower.find("https://") == std::string::npos) return text;
  bool credential_failure =
      std::any_of(kCredentialPhrases.begin(), kCredentialPhrases.end(),
                  [&](std::string_view p) { return lower.find(p) != std::string::npos; });
  if (!credential_failure) return text;
  if (text.find("HTTPS credential check:") != std::string::npos) return text;

  std::string url = remote_url_in(text);
  text += "\n\nHTTPS credential check: `";
  text += url;
  text +=
      "` needs a credential that Git can retrieve without a prompt. Vellumark supports HTTPS "
      "remotes but does not store their credentials; Git's credential helper (such as macOS "
      "Keychain or Git Credential Manager) supplies them.\n\nTo sign in again or refresh the "
      "saved credential, run this in a system terminal:\ngit ls-remote ";
  text += url;
  text +=
      "\n\nWhen that succeeds, retry the operation in Vellumark. You can also change this remote "
      "to SSH if that is your preferred Git setup.";
  return text;
}

}  // namespace vellumark

namespace vellumark {

std::string app_error_to_ui_message(const AppError& error) {
  // The interface tells a cancelled run by its first words, so that text goes without the
  // kind's prefix (the operation log keeps the full display text).
  if (error.kind() == AppErrorKind::GitFailed &&
      error.payload().starts_with(kGitOperationCancelled)) {
    return add_https_credential_guidance(error.payload());
  }
  return add_https_credential_guidance(format_app_error(error));
}

}  // namespace vellumark

#include <gtest/gtest.h>

#include "errors/app_error.h"
#include "errors/credential_guidance.h"

namespace vellumark {
namespace {

std::string paragraph(const std::string& url) {
  return "\n\nHTTPS credential check: `" + url +
         "` needs a credential that Git can retrieve without a prompt. Vellumark supports HTTPS "
         "remotes but does not store their credentials; Git's credential helper (such as macOS "
         "Keychain or Git Credential Manager) supplies them.\n\nTo sign in again or refresh the "
         "saved credential, run this in a system terminal:\ngit ls-remote " +
         url +
         "\n\nWhen that succeeds, retry the operation in Vellumark. You can also change this "
         "remote to SSH if that is your preferred Git setup.";
}

TEST(CredentialGuidance, AppendsTheParagraphOnlyToHttpsCredentialFailures) {
  struct Case {
    const char* title;
    std::string text;
    std::string expected;
  };
  const std::string username =
      "Git failed: fatal: could not read Username for 'https://github.com': terminal prompts "
      "disabled";
  const std::string auth =
      "Git failed: remote: Invalid username or password.\nfatal: Authentication failed for "
      "'https://github.com/acme/widgets.git/'";
  const std::string resolve =
      "Git failed: fatal: unable to access 'https://github.com/acme/w.git/': Could not resolve "
      "host: github.com";
  const std::string ssh = "Git failed: git@github.com: Permission denied (publickey). credential";
  const std::string upper = "Git failed: HTTPS://GITHUB.COM/acme/w.git: Credential missing";
  const std::string tail = "Git failed: credential rejected for https://example.com/r.git";
  const Case cases[] = {
      {"url cut at the single quote", username, username + paragraph("https://github.com")},
      {"trailing slash kept", auth, auth + paragraph("https://github.com/acme/widgets.git/")},
      {"no credential phrase", resolve, resolve},
      {"credential without https", ssh, ssh},
      {"scheme only in upper case", upper, upper + paragraph("the HTTPS remote")},
      {"url runs to the end", tail, tail + paragraph("https://example.com/r.git")},
      {"already guided", username + paragraph("https://github.com"),
       username + paragraph("https://github.com")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(add_https_credential_guidance(c.text), c.expected) << c.title;
  }
}

TEST(CredentialGuidance, TheUrlEndsAtUnicodeWhiteSpace) {
  std::string text = "authentication failed for https://host/repo\xE2\x80\x83next";  // U+2003
  EXPECT_EQ(add_https_credential_guidance(text), text + paragraph("https://host/repo"));
}

TEST(CredentialGuidance, NeverRepeatsATokenFromTheUrl) {
  std::string text =
      "Git failed: fatal: Authentication failed for 'https://alice:ghp_secret@github.com/a/b.git'";
  std::string guided = add_https_credential_guidance(text);
  EXPECT_EQ(guided.find("ghp_secret"), std::string::npos);
  EXPECT_NE(guided.find("git ls-remote https://***@github.com/a/b.git"), std::string::npos);
}

}  // namespace
}  // namespace vellumark

namespace vellumark {
namespace {

// The interface recognises a cancelled run by its first words; every other git failure keeps
// its kind's prefix.
TEST(UiMessage, ACancelledRunBeginsWithTheCancellation) {
  EXPECT_EQ(app_error_to_ui_message(AppError::git_failed("Git operation cancelled.\nCloning")),
            "Git operation cancelled.\nCloning");
  EXPECT_EQ(app_error_to_ui_message(AppError::git_failed("fatal: Git operation cancelled.")),
            "Git failed: fatal: Git operation cancelled.");
  EXPECT_EQ(app_error_to_ui_message(AppError::git_unavailable("Git operation cancelled.")),
            format_app_error(AppError::git_unavailable("Git operation cancelled.")));
}

}  // namespace
}  // namespace vellumark

/*
 * Pairs JSON keys with member pointers for three setup records, as constexpr descriptions. The
 * overload is chosen by the type inside records::Tag, so no object of the record is needed to get
 * its description. A member added to one of these structs stays out of the description until it
 * gets a field here.
 */
#pragma once

// The JSON forms of the setup records, described once for the writer and the interface's types.

#include "git_command/ssh/github_ssh_check.h"
#include "onboarding/onboarding_state.h"
#include "records/record_fields.h"

namespace vellumark {

constexpr auto record_description(records::Tag<OnboardingState>) {
  using S = OnboardingState;
  // Keys are plain strings, independent of the member names: renaming a member leaves the JSON as
  // it was, while editing a key changes what readers of the JSON must look for.
  return records::describe<S>(
      "OnboardingState", records::field("firstRunEligible", &S::first_run_eligible),
      records::field("gitPath", &S::git_path), records::field("ghPath", &S::gh_path),
      records::field("sshConfigPresent", &S::ssh_config_present),
      records::field("systemSshConfigured", &S::system_ssh_configured),
      records::field("githubSshKey", &S::github_ssh_key),
      records::field("githubSshKeyIsAppOwned", &S::github_ssh_key_is_app_owned),
      records::field("githubPublicKey", &S::github_public_key),
      records::field("githubAppOwnedSshKeyPath", &S::github_app_owned_ssh_key_path));
}

constexpr auto record_description(records::Tag<SshIdentity>) {
  return records::describe<SshIdentity>("SshIdentity",
                                        records::field("publicKey", &SshIdentity::public_key),
                                        records::field("path", &SshIdentity::path));
}

constexpr auto record_description(records::Tag<SshCheckResult>) {
  using R = SshCheckResult;
  return records::describe<R>("SshCheckResult", records::field("authenticated", &R::authenticated),
                              records::field("message", &R::message),
                              records::field("systemIdentity", &R::system_identity));
}

}  // namespace vellumark

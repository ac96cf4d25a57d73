#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// The GitHub host the application's key is for, and the access check's address on it.
inline constexpr std::string_view kGithubSshHost = "github.com";
inline constexpr std::string_view kGithubCheckAddress = "git@github.com:github/gitignore.git";

// The destination host of an OpenSSH-style argument list, as git passes it: the first
// argument that is not an option (or an option's value), after its last "@", in lower case.
std::optional<std::string> ssh_target_host(std::span<const std::string> arguments);

// The kinds of SSH program whose arguments differ from OpenSSH's.
enum class SshVariant { Ssh, Plink, Putty, TortoisePlink, Simple };

// The variant name: an explicit one (not "auto") in lower case, else one detected from the
// command or program text; "ssh" when nothing else fits.
std::string ssh_variant_name(const std::optional<std::string>& variant_text,
                             std::string_view command_or_program);
// Any name but the four others behaves as OpenSSH.
SshVariant ssh_variant_from_name(std::string_view name);

// git's OpenSSH arguments for the variant, with the options that keep an automatic run from
// prompting put in front; a message when the variant cannot take them.
std::expected<std::vector<std::string>, std::string> translate_ssh_arguments(
    SshVariant variant, std::span<const std::string> arguments, bool automatic);

// The fixed command for the application's key: no user configuration, only that key, no
// prompt; then git's arguments.
std::vector<std::string> app_key_ssh_arguments(std::string_view key_path,
                                               std::span<const std::string> arguments);

}  // namespace vellumark

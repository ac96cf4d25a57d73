#include "git_command/ssh/formats/ssh_arguments.h"

#include <array>

#include "text/utf8.h"

namespace vellumark {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool option_with_value(std::string_view argument) {
  constexpr std::array<std::string_view, 7> kOptions = {"-o", "-p", "-l", "-i", "-F", "-J", "-S"};
  for (std::string_view option : kOptions) {
    if (argument == option) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> ssh_target_host(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (!text::is_valid_utf8(argument)) return std::nullopt;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (option_with_value(argument)) {
      ++i;
      continue;
    }
    if (argument.starts_with('-')) continue;
    std::size_t at = argument.rfind('@');
    return ascii_lower(at == std::string::npos ? argument : argument.substr(at + 1));
  }
  return std::nullopt;
}

std::string ssh_variant_name(const std::optional<std::string>& variant_text,
                             std::string_view command_or_program) {
  if (variant_text) {
    std::string name = ascii_lower(*variant_text);
    if (name != "auto") return name;
  }
  std::string detected = ascii_lower(command_or_program);
  if (detected.contains("tortoiseplink")) return "tortoiseplink";
  if (detected.contains("plink")) return "plink";
  if (detected.contains("putty")) return "putty";
  return "ssh";
}

SshVariant ssh_variant_from_name(std::string_view name) {
  if (name == "plink") return SshVariant::Plink;
  if (name == "putty") return SshVariant::Putty;
  if (name == "tortoiseplink") return SshVariant::TortoisePlink;
  if (name == "simple") return SshVariant::Simple;
  return SshVariant::Ssh;
}

std::expected<std::vector<std::string>, std::string> translate_ssh_arguments(
    SshVariant variant, std::span<const std::string> arguments, bool automatic) {
  std::vector<std::string> translated;
  if (variant == SshVariant::Ssh) {
    translated.assign(arguments.begin(), arguments.end());
  } else {
    if (variant == SshVariant::TortoisePlink) translated.emplace_back("-batch");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      if (argument == "-o") {
        if (i + 1 == arguments.size()) return std::unexpected("Missing SSH option");
        if (!text::to_utf8_lossy(arguments[i + 1]).starts_with("SendEnv=")) {
          return std::unexpected("The existing SSH variant does not support this option");
        }
        ++i;
      } else if (argument == "-p") {
        if (variant == SshVariant::Simple) {
          return std::unexpected("The existing SSH variant does not support a port");
        }
        translated.emplace_back("-P");
      } else {
        translated.push_back(argument);
      }
    }
  }
  if (!automatic) return translated;
  std::vector<std::string> quiet;
  switch (variant) {
    case SshVariant::Ssh:
      quiet = {"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes"};
      break;
    case SshVariant::Plink:
    case SshVariant::TortoisePlink:
      quiet = {"-batch"};
      break;
    case SshVariant::Putty:
    case SshVariant::Simple:
      return std::unexpected(
          "Automatic Git cannot safely disable prompts for this SSH variant. Fetch manually or "
          "configure an OpenSSH-compatible ssh.variant.");
  }
  quiet.insert(quiet.end(), translated.begin(), translated.end());
  return quiet;
}

std::vector<std::string> app_key_ssh_arguments(std::string_view key_path,
                                               std::span<const std::string> arguments) {
  std::vector<std::string> command = {
      "-F", "none",          "-o", "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=yes",
      "-o", "BatchMode=yes", "-i", std::string(key_path)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace vellumark

/*
 * Finds out which signature programs the system and global configuration name and pins them on
 * git's command line. signature_program_pins reads the two scopes, and signature_program_pins_from
 * starts from the fallbacks and lays first the system, then the global values over them, so a
 * global value wins. The slots of the value array match kPrograms by index.
 */
#include "git_command/verbs/git_signature_programs.h"

#include <array>
#include <utility>

#include "git_command/verbs/git_output_records.h"

namespace vellumark {
namespace {

struct SignatureProgram {
  std::string_view key;
  std::string_view fallback;
};
// gpg.openpgp.program is another name of gpg.program; both are pinned to one value.
constexpr std::array<SignatureProgram, 3> kPrograms = {{
    {"gpg.program", "gpg"},
    {"gpg.ssh.program", "ssh-keygen"},
    {"gpg.x509.program", "gpgsm"},
}};

// Must match each key of kPrograms and the gpg.openpgp.program alias; a key missing here would
// stay at its fallback whatever the user set.
constexpr std::string_view kProgramKeys =
    "^gpg\\.((openpgp\\.)?program|ssh\\.program|x509\\.program)$";

// The key of a "--get-regexp -z" record with gpg.openpgp.program read as gpg.program.
std::string_view canonical_key(std::string_view key) {
  return key == "gpg.openpgp.program" ? std::string_view("gpg.program") : key;
}

// A record is the key, a newline and the value, cut at the first newline. A key without a newline
// has no value and is passed over, and an empty value leaves the slot as it was. Later records
// replace earlier ones, so of gpg.program and gpg.openpgp.program in one scope the one printed
// last fills slot 0.
void apply(std::string_view output, std::array<std::string, kPrograms.size()>& values) {
  for (std::string_view record : nul_records(output)) {
    std::size_t newline = record.find('\n');
    if (newline == std::string_view::npos) continue;
    std::string_view key = canonical_key(record.substr(0, newline));
    std::string_view value = record.substr(newline + 1);
    for (std::size_t i = 0; i < kPrograms.size(); ++i) {
      if (kPrograms[i].key == key && !value.empty()) values[i] = std::string(value);
    }
  }
}

Result<std::string> scope_output(const std::filesystem::path& repository, std::string scope) {
  GitOutput output = VM_TRY(run_git(repository_run(
      repository, {"config", std::move(scope), "-z", "--get-regexp", std::string(kProgramKeys)})));
  // No such key, or no such file: nothing set at that scope.
  if (!output.succeeded()) return std::string();
  return std::move(output.stdout_bytes);
}

}  // namespace

GitArguments signature_program_pins_from(std::string_view system_output,
                                         std::string_view global_output) {
  std::array<std::string, kPrograms.size()> values;
  for (std::size_t i = 0; i < kPrograms.size(); ++i) values[i] = kPrograms[i].fallback;
  apply(system_output, values);
  apply(global_output, values);
  GitArguments pins;
  for (std::size_t i = 0; i < kPrograms.size(); ++i) {
    pins.emplace_back("-c");
    pins.push_back(std::string(kPrograms[i].key) + "=" + values[i]);
  }
  pins.emplace_back("-c");
  // Slot 0 holds gpg.program, so that entry has to stay first in kPrograms.
  pins.push_back("gpg.openpgp.program=" + values[0]);
  return pins;
}

Result<GitArguments> signature_program_pins(const std::filesystem::path& repository) {
  std::string system = VM_TRY(scope_output(repository, "--system"));
  std::string global = VM_TRY(scope_output(repository, "--global"));
  return signature_program_pins_from(system, global);
}

}  // namespace vellumark

/*
 * Has a shell open the stream as standard input and then replace itself with git.
 */
#include "support/fast_import.h"

namespace vellumark::testing {

ProgramResult fast_import(const std::filesystem::path& repository,
                          const std::filesystem::path& stream, ProgramOptions options) {
  options.environment["GLIBC_TUNABLES"] = kKeptHeapTunables;
  // The "sh" fills $0, so the repository is $1 and the stream $2.
  return run_program({"/bin/sh", "-c", "exec /usr/bin/git -C \"$1\" fast-import --quiet < \"$2\"",
                      "sh", repository.string(), stream.string()},
                     options);
}

}  // namespace vellumark::testing

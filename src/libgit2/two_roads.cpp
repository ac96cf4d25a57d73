/*
 * Turns the outcome of one library try into a line of text and passes it to the diagnostics log.
 */
#include "libgit2/two_roads.h"

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"

namespace vellumark::libgit2 {

void write_read_record(const ReadRecord& record, std::string_view served_fields,
                       std::int64_t elapsed_ms, const AppError* refusal) {
  // Fields and trailer bring their own leading space: " n=3" at 12 ms gives "backend=libgit2 n=3
  // elapsed_ms=12".
  std::string detail =
      fmt::format("backend={}{} elapsed_ms={}{}", refusal ? "cli_fallback" : record.served,
                  refusal ? record.fields : served_fields, elapsed_ms, record.trailer);
  if (refusal && record.names_reason) detail += fmt::format(" reason={}", refusal->payload());
  record_app_diagnostic(record.kind, detail);
}

}  // namespace vellumark::libgit2

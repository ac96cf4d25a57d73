#pragma once

// The reads that have two roads: try libgit2, write one diagnostics record naming the road that
// answered, and after a refusal drop its reason and read through git.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "errors/app_error.h"

namespace vellumark::libgit2 {

// The record one library try writes under `kind`:
// "backend=" + (`served` or "cli_fallback") + `fields` + " elapsed_ms=" + ms + `trailer`,
// and " reason=" + the refusal's text after a fall-back where `names_reason` is set.
struct ReadRecord {
  std::string_view kind;
  std::string_view fields = {};
  std::string_view trailer = {};
  std::string_view served = "libgit2";
  bool names_reason = false;
};

// Writes the record of one try: `refusal` is null when the library answered, and
// `served_fields` then stands in place of the record's fields.
void write_read_record(const ReadRecord& record, std::string_view served_fields,
                       std::int64_t elapsed_ms, const AppError* refusal);

// Runs the library road once, times it in whole milliseconds and writes its record; the outcome
// is handed back untouched, refusal included. `served_fields(answer)` gives the fields of a
// served record where they depend on the answer.
template <typename Library, typename ServedFields>
auto try_library_road(const ReadRecord& record, Library&& library, ServedFields&& served_fields)
    -> decltype(library()) {
  auto started = std::chrono::steady_clock::now();
  auto outcome = library();
  std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
  if (outcome)
    write_read_record(record, served_fields(*outcome), elapsed, nullptr);
  else
    write_read_record(record, record.fields, elapsed, &outcome.error());
  return outcome;
}

template <typename Library>
auto try_library_road(const ReadRecord& record, Library&& library) -> decltype(library()) {
  return try_library_road(record, std::forward<Library>(library),
                          [&record](const auto&) { return std::string(record.fields); });
}

// The library's answer when it was allowed and gave one; git's otherwise. `library` is a whole
// try, record included.
template <typename Library, typename Git>
auto library_or_git(bool library_allowed, Library&& library, Git&& git) -> decltype(git()) {
  if (library_allowed) {
    auto answer = library();
    if (answer) return answer;
  }
  return git();
}

// The usual read of two roads: a recorded library try when allowed, git after a refusal.
template <typename Library, typename Git>
auto read_two_roads(bool library_allowed, const ReadRecord& record, Library&& library, Git&& git)
    -> decltype(git()) {
  return library_or_git(
      library_allowed, [&] { return try_library_road(record, library); }, std::forward<Git>(git));
}

}  // namespace vellumark::libgit2

// Reads arbitrary bytes as unified diff text ("git diff" / "git show" patches): the line
// records must give the text back, and the removed-line runs the blame asks for stay ordered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "history/inspection/blame_lines.h"
#include "history/inspection/diff_parser.h"
#include "history/inspection/patch_diff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  std::vector<PatchLine> lines = parse_diff_lines(text);

  std::string again;
  for (const PatchLine& line : lines) {
    again += line.content;
    again += line_ending_bytes(line.line_ending);
    if (line.kind == PatchLineKind::Hunk) (void)parse_hunk_header(line.content);
    if (line.kind == PatchLineKind::Addition) fuzz::check(!line.old_line);
    if (line.kind == PatchLineKind::Deletion) fuzz::check(!line.new_line);
    if (line.kind == PatchLineKind::Metadata || line.kind == PatchLineKind::Hunk)
      fuzz::check(!line.old_line && !line.new_line);
  }
  fuzz::check(again == text);

  auto runs = removed_line_runs(lines);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    fuzz::check(runs[i].first >= 1 && runs[i].first <= runs[i].second);
    if (i > 0) fuzz::check(runs[i - 1].second + 1 < runs[i].first);
  }
  (void)detect_binary_patch(text);
  return 0;
}

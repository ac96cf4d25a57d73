/*
 * Finds a hunk by its position in two forms of a diff: parsed lines for the fingerprint, raw bytes
 * for the patch that is cut out. Both count hunks from 0 and refuse a position past the last one.
 */
#include "working_tree/patch/hunk_patch.h"

namespace vellumark {

std::uint32_t fnv1a_32(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char byte : bytes) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and change
    // the upper bits of the hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  return hash;
}

std::string base36_text(std::uint32_t value) {
  constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string reversed;
  do {
    // Digits come out lowest first: 71 gives 'z' (35), then '1', and the reversal returns "1z".
    reversed.push_back(kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  return {reversed.rbegin(), reversed.rend()};
}

Result<std::string> hunk_fingerprint(const std::vector<PatchLine>& lines, std::size_t position) {
  std::size_t seen = 0;
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != PatchLineKind::Hunk) continue;
    if (seen++ == position) {
      header = i;
      break;
    }
  }
  if (header == lines.size())
    return std::unexpected(AppError::refused("selected hunk is no longer available"));
  std::string text = lines[header].content + "\n";
  for (std::size_t i = header + 1; i < lines.size() && lines[i].kind != PatchLineKind::Hunk; ++i) {
    if (i > header + 1) text += '\n';
    text += patch_line_kind_name(lines[i].kind);
    text += '\0';
    text += lines[i].content;
    text += '\0';
    text += line_ending_name(lines[i].line_ending);
  }
  return base36_text(fnv1a_32(text));
}

std::vector<std::size_t> find_hunk_starts(std::string_view diff) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  while (at < diff.size()) {
    std::size_t end = diff.find('\n', at);
    std::size_t next = end == std::string_view::npos ? diff.size() : end + 1;
    std::string_view line = diff.substr(at, next - at);
    // Body lines start with a space, '+', '-' or a backslash, so file text that begins with "@@ "
    // is not taken for a header.
    if (line.size() > 2 && line.starts_with("@@ ")) starts.push_back(at);
    at = next;
  }
  return starts;
}

Result<std::string> extract_single_hunk_patch(std::string_view diff, std::size_t position) {
  std::vector<std::size_t> starts = find_hunk_starts(diff);
  if (starts.empty())
    return std::unexpected(AppError::refused("selected file has no textual hunks"));
  if (position >= starts.size())
    return std::unexpected(AppError::refused("selected hunk no longer exists"));
  // With starts 120, 300 and 450 in a diff of 600 bytes, position 1 takes bytes 0 to 119 and 300
  // to 449; position 2 runs to the end.
  std::size_t end = position + 1 < starts.size() ? starts[position + 1] : diff.size();
  std::string patch(diff.substr(0, starts.front()));
  patch += diff.substr(starts[position], end - starts[position]);
  return patch;
}

}  // namespace vellumark

#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "history/inspection/diff_parser.h"
#include "records/json_writer.h"

namespace vellumark {

// The white-space mode of a file patch, in the order of its argument enum's variants.
enum class PatchWhitespace { Show, IgnoreChanges, IgnoreAll };

// Who last changed one line of a file.
struct BlameLine {
  std::uint64_t line = 0;
  std::uint64_t original_line = 0;
  std::string commit;
  std::string author_name;
  std::int64_t authored_at = 0;
  std::string subject;
  bool operator==(const BlameLine&) const = default;
};

// The patch of one file between two commits.
struct FilePatch {
  std::string commit;
  std::optional<std::string> parent;
  std::string path;
  std::optional<std::string> old_path;
  bool binary = false;
  bool truncated = false;
  std::uint64_t byte_count = 0;
  std::vector<PatchLine> lines;
  std::vector<BlameLine> line_blame;
  std::optional<std::string> old_content;
  std::optional<std::string> new_content;
  bool content_truncated = false;
};

struct FilePatchResult {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  FilePatch patch;
};

struct LineBlameResult {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  std::string revision;
  std::string path;
  std::vector<BlameLine> lines;
};

// Written in place inside another record (the working-tree and stash patches reuse them).
void write_patch_line(records::JsonWriter& writer, const PatchLine& line);
void write_blame_line(records::JsonWriter& writer, const BlameLine& line);
void write_file_patch(records::JsonWriter& writer, const FilePatch& patch);

std::expected<std::string, std::string> encode_file_patch_result(const FilePatchResult& result);
std::expected<std::string, std::string> encode_line_blame_result(const LineBlameResult& result);

}  // namespace vellumark

/*
 * Holds the data of a file patch and of a line blame answer, and maps the records to named fields
 * for the records library. The patch queries fill a FilePatch and wrap it in a FilePatchResult,
 * while BlameLine serves both inside a patch and in LineBlameResult. The description functions are
 * overloads told apart by the Tag of their type, so a new record or enum needs an overload of its
 * own. Fields are given as member pointers, so a renamed member fails to compile here, but a
 * changed text name does not.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "history/inspection/diff_parser.h"
#include "records/record_fields.h"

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
  // Empty for a root commit. In a compare it holds the other commit of the pair, which need not be
  // a parent of this one.
  std::optional<std::string> parent;
  std::string path;
  std::optional<std::string> old_path;
  bool binary = false;
  bool truncated = false;
  std::uint64_t byte_count = 0;
  std::vector<PatchLine> lines;
  // The blame lines already known: the working tree's removed lines. A commit's patch sends
  // none; the interface asks for the blame of the rows it shows.
  std::vector<BlameLine> line_blame;
  // Both contents stay empty when the patch is returned before they are read, so an empty value
  // alone does not show that the file is absent on that side.
  std::optional<std::string> old_content;
  std::optional<std::string> new_content;
  // One flag covers both contents, so it does not tell which of them was cut.
  bool content_truncated = false;
};

struct FilePatchResult {
  std::uint32_t contract_version = 1;
  // Copied from the request unchanged, so a caller can match an answer to the request it made.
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

constexpr auto enum_description(records::Tag<PatchLineKind>) {
  using enum PatchLineKind;
  // The enumerators are listed by hand: one added to the enum is not described until it is added
  // here too.
  return records::describe_enum("PatchLineKind", patch_line_kind_name, Metadata, Hunk, Context,
                                Addition, Deletion, NoNewline);
}
constexpr auto enum_description(records::Tag<LineEnding>) {
  using enum LineEnding;
  return records::describe_enum("LineEnding", line_ending_name, Lf, CrLf, None);
}

constexpr auto record_description(records::Tag<PatchLine>) {
  using L = PatchLine;
  // The first argument of each field is its outside name in camel case, the second the member it
  // is read from, as with oldLine and old_line.
  return records::describe<L>(
      "PatchLine", records::field("kind", &L::kind), records::field("content", &L::content),
      records::field("oldLine", &L::old_line), records::field("newLine", &L::new_line),
      records::field("lineEnding", &L::line_ending));
}

constexpr auto record_description(records::Tag<BlameLine>) {
  using L = BlameLine;
  return records::describe<L>(
      "BlameLine", records::field("line", &L::line),
      records::field("originalLine", &L::original_line), records::field("commit", &L::commit),
      records::field("authorName", &L::author_name), records::field("authoredAt", &L::authored_at),
      records::field("subject", &L::subject));
}

constexpr auto record_description(records::Tag<FilePatch>) {
  using P = FilePatch;
  return records::describe<P>(
      "FilePatch", records::field("commit", &P::commit), records::field("parent", &P::parent),
      records::field("path", &P::path), records::field("oldPath", &P::old_path),
      records::field("binary", &P::binary), records::field("truncated", &P::truncated),
      records::field("byteCount", &P::byte_count), records::field("lines", &P::lines),
      records::field("lineBlame", &P::line_blame), records::field("oldContent", &P::old_content),
      records::field("newContent", &P::new_content),
      records::field("contentTruncated", &P::content_truncated));
}

constexpr auto record_description(records::Tag<FilePatchResult>) {
  using R = FilePatchResult;
  return records::describe<R>(
      "FilePatchResult", records::field("contractVersion", &R::contract_version),
      records::field("generation", &R::generation), records::field("patch", &R::patch));
}

constexpr auto record_description(records::Tag<LineBlameResult>) {
  using R = LineBlameResult;
  return records::describe<R>(
      "LineBlameResult", records::field("contractVersion", &R::contract_version),
      records::field("generation", &R::generation), records::field("revision", &R::revision),
      records::field("path", &R::path), records::field("lines", &R::lines));
}

inline std::expected<std::string, std::string> encode_file_patch_result(
    const FilePatchResult& result) {
  return records::encode(result);
}

}  // namespace vellumark

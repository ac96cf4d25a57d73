/*
 * Decides how a conflicted file can be resolved and computes the resulting bytes, working only on
 * the values passed in. One function turns facts into a status, with a reason where the file can't
 * be handled inline. Another cuts a marker region out of the text and puts the chosen section in
 * its place. The last handles a conflict with a single surviving side and returns what to do with
 * the file, leaving the act itself to the caller.
 */
#include "working_tree/conflict/resolution/conflict_resolution_steps.h"

#include <vector>

namespace vellumark {
namespace {

using contract::ConflictResolutionChoice;

constexpr std::string_view kManual =
    "This conflict has no text markers for the inline resolver. Choose, remove, or edit the path "
    "outside the inline conflict view, then stage it.";

// The offset where each line starts, and the text's end after them.
std::vector<std::size_t> line_starts(std::string_view text) {
  // "a\nb" gives 0, 2, 3 and "a\n" gives 0, 2; empty text gives just 0.
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  while (at < text.size()) {
    starts.push_back(at);
    std::size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  // This closing entry lets the offset after line n be read as starts[n] even when n is the last
  // line.
  starts.push_back(text.size());
  return starts;
}

}  // namespace

std::string_view conflict_resolution_status_text(ConflictResolutionStatus status) {
  switch (status) {
    case ConflictResolutionStatus::Inline:
      return "inline";
    case ConflictResolutionStatus::ChooseCurrentOrRemove:
      return "chooseCurrentOrRemove";
    case ConflictResolutionStatus::ChooseIncomingOrRemove:
      return "chooseIncomingOrRemove";
    case ConflictResolutionStatus::ReadyToStage:
      return "readyToStage";
    case ConflictResolutionStatus::Manual:
      return "manual";
    case ConflictResolutionStatus::External:
      return "external";
  }
  return "manual";
}

// The order of the tests matters: submodule and binary win over everything, so a binary file with
// two regions is still External, and regions win over which stages exist.
ConflictDecision decide_conflict_resolution(const ConflictFacts& facts) {
  using enum ConflictResolutionStatus;
  if (facts.submodule) {
    return {External, "Submodule conflicts must be resolved with Git or an external merge tool."};
  }
  if (facts.binary) {
    return {External,
            "Binary conflicts must be resolved with an external merge tool or by choosing one "
            "side with Git."};
  }
  if (facts.regions > 0) return {Inline, std::nullopt};
  bool any = facts.base || facts.current || facts.incoming;
  if (!facts.file_exists)
    return any ? ConflictDecision{ReadyToStage, std::nullopt}
               : ConflictDecision{Manual, std::string(kManual)};
  // Both sides exist but no region is left in the file, so the remaining text counts as the
  // resolution.
  if (facts.current && facts.incoming) return {ReadyToStage, std::nullopt};
  if (facts.current) return {ChooseCurrentOrRemove, std::nullopt};
  if (facts.incoming) return {ChooseIncomingOrRemove, std::nullopt};
  // Only the base stage is left, so neither side has content to choose.
  if (facts.base) return {ReadyToStage, std::nullopt};
  return {Manual, std::string(kManual)};
}

Result<std::string> resolve_conflict_region(std::string_view text, std::size_t index,
                                            ConflictResolutionChoice choice,
                                            const std::optional<std::string>& custom,
                                            std::size_t marker_size) {
  // The text is parsed anew, so the index counts regions as they stand in this text; resolving one
  // shifts the later ones down.
  std::vector<ConflictRegion> regions = parse_conflict_markers(text, {}, marker_size);
  if (index >= regions.size()) {
    return std::unexpected(AppError::refused("selected conflict no longer exists"));
  }
  const ConflictRegion& region = regions[index];
  std::string replacement;
  switch (choice) {
    case ConflictResolutionChoice::Current:
      replacement = region.current;
      break;
    case ConflictResolutionChoice::Incoming:
      replacement = region.incoming;
      break;
    case ConflictResolutionChoice::Custom:
      // Absent custom text acts as empty text and removes the region.
      replacement = custom.value_or("");
      break;
  }
  std::vector<std::size_t> starts = line_starts(text);
  std::size_t region_start = starts[region.start_line - 1];
  std::size_t after_end = starts[region.end_line];
  bool end_is_last = after_end == text.size();
  std::string result(text.substr(0, region_start));
  result += replacement;
  // Without a terminator the next line would be joined to the replacement. An empty replacement
  // gets none, so removing a region leaves no blank line.
  if (!replacement.empty() && !replacement.ends_with('\n') && !end_is_last) {
    std::string_view end_marker =
        text.substr(starts[region.end_line - 1], after_end - starts[region.end_line - 1]);
    result += end_marker.ends_with("\r\n") ? "\r\n" : "\n";
  }
  result += text.substr(after_end);
  return result;
}

Result<OneSidedOutcome> resolve_one_sided_conflict(ConflictResolutionChoice choice,
                                                   const std::optional<std::string>& current,
                                                   const std::optional<std::string>& incoming) {
  // Both present or both absent is a successful NotOneSided, not an error, so the caller can tell
  // it from a refused choice.
  if (current.has_value() == incoming.has_value()) return OneSidedOutcome(NotOneSided{});
  if (!current) {
    switch (choice) {
      case ConflictResolutionChoice::Current:
        // The current side is the one that deleted the file, so choosing it means removal.
        return OneSidedOutcome(RemoveFile{});
      case ConflictResolutionChoice::Incoming:
        return OneSidedOutcome(WriteContent{*incoming});
      case ConflictResolutionChoice::Custom:
        break;
    }
    return std::unexpected(
        AppError::refused("this modify/delete conflict must keep the incoming file or remove it"));
  }
  // The mirror case: only the current side survives, so Incoming stands for the deletion and
  // Custom is refused.
  switch (choice) {
    case ConflictResolutionChoice::Current:
      return OneSidedOutcome(WriteContent{*current});
    case ConflictResolutionChoice::Incoming:
      return OneSidedOutcome(RemoveFile{});
    case ConflictResolutionChoice::Custom:
      break;
  }
  return std::unexpected(
      AppError::refused("this delete/modify conflict must keep the existing file or remove it"));
}

}  // namespace vellumark

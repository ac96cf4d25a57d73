/*
 * Keeps an undo and a redo list per repository, with a running total of the bytes they hold. An
 * entry enters through record, leaves with take while its step runs, and returns through put_back,
 * which picks the list from the outcome. Lists and total change together under one lock, and both
 * ways in end by trimming to the cap. Callers of take, put_back and the counts must pass the
 * normalized key, since record files entries under it.
 */
#include "history_actions/undo_journal.h"

#include <fmt/format.h>

#include "history_actions/repository_key.h"

namespace vellumark {
namespace {

std::size_t entry_bytes(const AppActionEntry& entry) {
  // The redo step holds the same contents as the undo step.
  return entry.label.size() + entry.undo_label.size() + entry.redo_label.size() +
         step_bytes(entry.undo_step);
}

// The snapshots are left out and the message stands in for both steps, so running one is refused
// with the reason. A limit of 67108864 bytes reads as 64 MiB.
AppActionEntry too_large_to_keep(const AppActionEntry& entry, std::size_t largest) {
  std::string message =
      fmt::format("Cannot undo {}: it changed more than {} MiB of files, too much to keep.",
                  entry.label, largest / (std::size_t{1024} * 1024));
  return AppActionEntry{entry.label, message, message, IrreversibleStep{message},
                        IrreversibleStep{message}};
}

}  // namespace

UndoJournal::UndoJournal(std::size_t byte_cap, std::size_t largest_entry)
    : byte_cap_(byte_cap), largest_entry_(largest_entry) {}

UndoJournal& UndoJournal::process() {
  static UndoJournal journal;
  return journal;
}

void UndoJournal::record(const std::filesystem::path& repository, AppActionEntry entry) {
  std::lock_guard guard(lock_);
  Lists& lists = lists_[normalize_repository_key(repository)];
  std::size_t bytes = entry_bytes(entry);
  if (bytes > largest_entry_) {
    entry = too_large_to_keep(entry, largest_entry_);
    // Counted again, since the replacement holds texts alone; the old figure would charge the
    // total for snapshots that are gone.
    bytes = entry_bytes(entry);
  }
  for (const HeldEntry& dropped : lists.redo) bytes_ -= dropped.bytes;
  lists.redo.clear();
  lists.undo.push_back(HeldEntry{std::move(entry), bytes, next_sequence_++});
  bytes_ += bytes;
  enforce_cap();
}

std::optional<HeldEntry> UndoJournal::take(const std::string& key, UndoDirection direction) {
  std::lock_guard guard(lock_);
  Lists& lists = lists_[key];
  std::vector<HeldEntry>& list = direction == UndoDirection::Undo ? lists.undo : lists.redo;
  if (list.empty()) return std::nullopt;
  HeldEntry held = std::move(list.back());
  list.pop_back();
  bytes_ -= held.bytes;
  return held;
}

void UndoJournal::put_back(const std::string& key, UndoDirection direction, HeldEntry entry,
                           bool succeeded) {
  std::lock_guard guard(lock_);
  Lists& lists = lists_[key];
  // A successful undo gives true != true, which is false and means the redo list; a failed undo
  // gives true and goes back to undo; a successful redo gives false != true and lands on undo.
  bool to_undo = (direction == UndoDirection::Undo) != succeeded;
  bytes_ += entry.bytes;
  (to_undo ? lists.undo : lists.redo).push_back(std::move(entry));
  enforce_cap();
}

void UndoJournal::enforce_cap() {
  while (bytes_ > byte_cap_) {
    // The oldest undoable entry of any repository goes first; redo entries only once no undo
    // entry is left, the one furthest from being redone first.
    std::vector<HeldEntry>* oldest = nullptr;
    for (auto& [key, lists] : lists_) {
      if (!lists.undo.empty() &&
          (!oldest || lists.undo.front().sequence < oldest->front().sequence)) {
        oldest = &lists.undo;
      }
    }
    if (!oldest) {
      for (auto& [key, lists] : lists_) {
        if (!lists.redo.empty()) oldest = &lists.redo;
      }
    }
    if (!oldest) return;
    bytes_ -= oldest->front().bytes;
    oldest->erase(oldest->begin());
  }
}

std::size_t UndoJournal::undo_count(const std::string& key) {
  std::lock_guard guard(lock_);
  // Uses find because operator[] would add empty lists for a repository that was merely asked
  // about.
  auto found = lists_.find(key);
  return found == lists_.end() ? 0 : found->second.undo.size();
}

std::size_t UndoJournal::redo_count(const std::string& key) {
  std::lock_guard guard(lock_);
  auto found = lists_.find(key);
  return found == lists_.end() ? 0 : found->second.redo.size();
}

std::size_t UndoJournal::held_bytes() {
  std::lock_guard guard(lock_);
  return bytes_;
}

}  // namespace vellumark

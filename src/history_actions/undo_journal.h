#pragma once

// The undo journal: per repository, for as long as the process runs, the application's own
// actions that can be undone and redone. One lock guards it, held only while entries are
// appended or moved, never while git runs.
//
// It is bounded: past kJournalByteCap bytes of held snapshots the oldest entries go (undoable
// ones first, across all repositories), and an entry larger than kLargestJournalEntry is kept as
// one that cannot be undone and says why, so a huge staging never holds the process's memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "history_actions/undo_steps.h"

namespace vellumark {

inline constexpr std::size_t kJournalByteCap = std::size_t{256} * 1024 * 1024;
inline constexpr std::size_t kLargestJournalEntry = std::size_t{64} * 1024 * 1024;

enum class UndoDirection { Undo, Redo };

// An entry as the journal holds it.
struct HeldEntry {
  AppActionEntry entry;
  std::size_t bytes = 0;
  std::uint64_t sequence = 0;  // when it was recorded: the oldest goes first
};

class UndoJournal {
 public:
  explicit UndoJournal(std::size_t byte_cap = kJournalByteCap,
                       std::size_t largest_entry = kLargestJournalEntry);

  // The journal every command shares.
  static UndoJournal& process();

  // Appends the entry to the repository's undo list and empties its redo list.
  void record(const std::filesystem::path& repository, AppActionEntry entry);

  // Takes the newest entry of the direction's list out (none when the list is empty); it is in
  // neither list until it is put back.
  std::optional<HeldEntry> take(const std::string& key, UndoDirection direction);
  // Puts a taken entry back: on the other list after its step succeeded, on top of the list it
  // came from after it failed.
  void put_back(const std::string& key, UndoDirection direction, HeldEntry entry, bool succeeded);

  std::size_t undo_count(const std::string& key);
  std::size_t redo_count(const std::string& key);
  std::size_t held_bytes();

 private:
  struct Lists {
    std::vector<HeldEntry> undo;
    std::vector<HeldEntry> redo;
  };

  // With lock_ held: drops the oldest entries until the journal fits its cap.
  void enforce_cap();

  std::size_t byte_cap_;
  std::size_t largest_entry_;
  std::mutex lock_;
  std::map<std::string, Lists, std::less<>> lists_;
  std::size_t bytes_ = 0;
  std::uint64_t next_sequence_ = 0;
};

}  // namespace vellumark

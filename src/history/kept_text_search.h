#pragma once

// A text search of a whole walk from the commits' texts kept in the cache folder
// (search_text_store.h): the texts kept are compared where they are read, and only the commits
// none is kept for yet are read from git, their texts kept for the next search. The answer is
// the one a read of every record gives.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history/commit_search.h"
#include "history/history_commit.h"

namespace vellumark {

// The ids of the roots' walk whose text holds the prepared (text mode) search, in walk order;
// nothing where no texts are kept for the repository or its ids are not SHA-1 ids, and the
// caller reads every record.
std::optional<Result<std::vector<std::string>>> search_kept_texts(
    const std::filesystem::path& repository, std::span<const HistoryRoot> roots,
    const PreparedCommitSearch& search, bool include_body);

}  // namespace vellumark

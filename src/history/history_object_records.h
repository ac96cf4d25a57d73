#pragma once

// History records read from the commit objects themselves ("git cat-file --batch"), for reads
// of many commits by id: git prints an object several times faster than it formats a log
// record. A commit whose record only git can be trusted to print (see commit_object_fields.h)
// is read through git log; the answer is the same either way.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "history/history_record_read.h"
#include "history/listed_ids.h"

namespace vellumark {

// Each record of the commits with these ids (each listed once) handed to `visit` in this order,
// built one at a time as git prints the objects; an error from `visit` ends the read.
Result<void> visit_history_records_from_objects(
    const std::filesystem::path& repository, const ListedIds& ids,
    const CommitDecorations& decorations,
    const std::function<Result<void>(HistoryCommit&& record)>& visit);

// The records of the commits with these ids, in this order, each once.
Result<std::vector<HistoryCommit>> read_history_records_from_objects(
    const std::filesystem::path& repository, const ListedIds& ids,
    const CommitDecorations& decorations);

}  // namespace vellumark

#pragma once

// The JSON forms of the reference listing's records.

#include <expected>
#include <string>

#include "records/json_writer.h"
#include "reference_filter/reference_filter.h"
#include "references/reference_entry.h"
#include "references/reference_listing.h"

namespace vellumark {

void write_reference_entry(records::JsonWriter& writer, const ReferenceEntry& entry);
// The "location" key is left out when the term has none.
void write_reference_filter_term(records::JsonWriter& writer, const ReferenceFilterTerm& term);
void write_reference_filter_diagnostic(records::JsonWriter& writer,
                                       const ReferenceFilterDiagnostic& diagnostic);
void write_reference_query_result(records::JsonWriter& writer, const ReferenceQueryResult& result);

std::expected<std::string, std::string> reference_query_result_to_json(
    const ReferenceQueryResult& result);

}  // namespace vellumark

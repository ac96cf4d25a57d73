#pragma once

#include <cstdint>

#include "records/json_writer.h"

namespace vellumark::records {

// Opens a result record with the members every versioned result starts with; the caller
// writes the rest and closes the object.
void begin_versioned_result(JsonWriter& writer, std::uint64_t contract_version,
                            std::uint64_t generation);

}  // namespace vellumark::records

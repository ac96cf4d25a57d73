/*
 * Opens a JSON object and writes contractVersion, then generation, as unsigned numbers, leaving
 * the object open for further members.
 */
#include "records/versioned_result.h"

namespace vellumark::records {

void begin_versioned_result(JsonWriter& writer, std::uint64_t contract_version,
                            std::uint64_t generation) {
  writer.begin_object();
  writer.key("contractVersion");
  writer.u64(contract_version);
  writer.key("generation");
  writer.u64(generation);
}

}  // namespace vellumark::records

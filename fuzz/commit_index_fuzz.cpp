// Reads arbitrary bytes as a commit index file, as they stand and with their closing checksum
// made right (so that what the checksum would stop still meets every other check), then walks
// an index read: it must write back to the same bytes and walk each commit once.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "history/commit_index/commit_index.h"

namespace {

using namespace vellumark;

void read_and_walk(const std::string& bytes) {
  std::istringstream in(bytes);
  std::optional<CommitIndex> index = CommitIndex::read(in);
  if (!index) return;
  fuzz::check(index->serialize() == bytes);
  for (std::uint32_t commit = 0; commit < index->size(); ++commit) {
    fuzz::check(index->find(index->id(commit)) == commit);
    for (std::uint32_t parent : index->parents(commit)) fuzz::check(parent < index->size());
  }
  std::vector<std::uint32_t> heads = index->heads();
  std::vector<bool> seen(index->size(), false);
  index->walk_date_order(heads, [&](std::uint32_t commit) {
    fuzz::check(commit < index->size() && !seen[commit]);
    seen[commit] = true;
    return true;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = sodium_init() >= 0;
  fuzz::check(ready);
  std::string bytes(fuzz::input_text(data, size));
  read_and_walk(bytes);
  constexpr std::size_t kChecksum = 32;
  if (bytes.size() < kChecksum) return 0;
  crypto_generichash(reinterpret_cast<unsigned char*>(bytes.data() + bytes.size() - kChecksum),
                     kChecksum, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size() - kChecksum, nullptr, 0);
  read_and_walk(bytes);
  return 0;
}

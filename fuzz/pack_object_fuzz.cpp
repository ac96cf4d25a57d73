// Reads arbitrary bytes as a pack (after an eight-byte big-endian offset) and inflates the
// commit stored whole at that offset, as the reader of a whole history does, then at the
// first object's place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "history/commit_index/packed_object_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view bytes = fuzz::input_text(data, size);
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < 8 && i < bytes.size(); ++i)
    offset = (offset << 8) | static_cast<unsigned char>(bytes[i]);
  bytes.remove_prefix(std::min<std::size_t>(8, bytes.size()));
  const std::filesystem::path pack = fuzz::scratch_folder() / "objects.pack";
  fuzz::write_file(pack, bytes);
  std::optional<PackedObjectReader> reader = PackedObjectReader::open(pack);
  if (!reader) return 0;
  std::string object;
  for (std::uint64_t at : {offset, std::uint64_t{12}, offset + 1}) {
    if (!reader->read_commit(at, object)) continue;
    // A commit read whole is no larger than the stated size allows, which is bounded.
    fuzz::check(object.size() <= (std::uint64_t{64} << 20));
  }
  return 0;
}

// Reads arbitrary bytes as a pack's index and the pack beside it (a four-byte length, that
// many bytes of the ".idx", then the ".pack"), as the reader of a whole history finds the
// commits the packs hold whole, then reads each commit found from the pack.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "history/commit_index/packed_commits.h"
#include "history/commit_index/packed_object_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  namespace fs = std::filesystem;
  static const bool small_windows = [] {
    // Windows of a page and stretches of a few objects, so that small packs cross them.
    set_pack_scan_sizes(1, 3);
    return true;
  }();
  (void)small_windows;
  const auto [index, pack] = fuzz::split_input(fuzz::input_text(data, size));
  const fs::path objects = fuzz::scratch_folder() / "objects";
  fuzz::write_file(objects / "pack" / "pack-fuzz.idx", index);
  fuzz::write_file(objects / "pack" / "pack-fuzz.pack", pack);
  PackedCommits found = packed_commits(objects);
  fuzz::check(found.ids.size() == found.offsets.size() && found.ids.size() == found.pack_of.size());
  fuzz::check(found.packs.size() <= 1);
  std::string object;
  for (std::size_t i = 0; i < found.ids.size(); ++i) {
    fuzz::check(found.pack_of[i] == 0 && found.offsets[i] >= 12 &&
                found.offsets[i] + 20 < pack.size() + 1);
    std::optional<PackedObjectReader> reader = PackedObjectReader::open(found.packs[0]);
    if (reader) (void)reader->read_commit(found.offsets[i], object);
  }
  return 0;
}

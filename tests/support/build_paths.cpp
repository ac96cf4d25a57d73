/*
 * Returns the three folders that macros fix when this source is compiled.
 */
#include "support/build_paths.h"

namespace vellumark::testing {

std::filesystem::path source_folder() { return VELLUMARK_SOURCE_DIR; }
std::filesystem::path build_folder() { return VELLUMARK_BINARY_DIR; }
std::filesystem::path ui_dist_folder() { return VELLUMARK_UI_DIST; }

}  // namespace vellumark::testing

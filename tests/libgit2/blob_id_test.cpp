/*
 * Compares the blob id check with the hash libgit2 computes for the same bytes, from empty content
 * to a megabyte, and with one fixed id from git.
 */
#include "libgit2/blob_id.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libgit2/handles.h"

namespace vellumark {
namespace {

TEST(BlobIds, AgreeWithLibgit2sHashAndRefuseOtherIds) {
  libgit2::ensure_initialized();
  // The explicit length 11 keeps the bytes after the embedded nul, where a plain literal would end
  // at "nul".
  const std::vector<std::string> contents = {"", "a\n", std::string("nul\0inside\n", 11),
                                             std::string(1 << 20, 'x') + "\n"};
  for (const std::string& bytes : contents) {
    git_oid id;
    ASSERT_EQ(git_odb_hash(&id, bytes.data(), bytes.size(), GIT_OBJECT_BLOB), 0);
    EXPECT_TRUE(libgit2::bytes_have_blob_id(bytes, id)) << bytes.size() << " bytes";
    EXPECT_FALSE(libgit2::bytes_have_blob_id(bytes + "\n", id)) << bytes.size() << " bytes";
  }
  // git's own id of "a\n" (git hash-object), not just libgit2's.
  git_oid known;
  ASSERT_EQ(git_oid_fromstr(&known, "78981922613b2afb6025042ff6bd878ac1994e85"), 0);
  EXPECT_TRUE(libgit2::bytes_have_blob_id("a\n", known));
}

}  // namespace
}  // namespace vellumark

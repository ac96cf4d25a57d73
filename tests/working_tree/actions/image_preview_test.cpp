/*
 * Checks how a worktree file is read for an image preview: the type comes from the file name, the
 * bytes come back as they are, and a size cap applies. Paths that lead out of the worktree,
 * missing files, folders and names that are not images get their own refusals. Where several
 * refusals could apply, the tests also fix which one wins.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "working_tree/actions/image_preview.h"
#include "working_tree_actions_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

class ImagePreviewRead : public testing::WorkingTreeActionsTest {
 protected:
  // Returns the whole result and not its outcome text, so tests can look at the type and the
  // bytes.
  Result<ImagePreview> preview(const std::string& file) {
    return read_worktree_image_preview(repo().string(), file);
  }
};

TEST_F(ImagePreviewRead, TypesComeFromTheNameAlone) {
  struct Row {
    const char* name;
    const char* type;  // none: not an image
  };
  // The ending is compared without regard to case, and it must follow a name: ".png" and "png" do
  // not count. A stray byte after the ending spoils the match, and "dir.png/file" fails because
  // the last path part decides.
  for (const Row& row : std::vector<Row>{{"PHOTO.JPG", "image/jpeg"},
                                         {"a.jpeg", "image/jpeg"},
                                         {"icon.svg", "image/svg+xml"},
                                         {"x.Png", "image/png"},
                                         {"d/x.gif", "image/gif"},
                                         {"x.webp", "image/webp"},
                                         {"x.avif", "image/avif"},
                                         {"x.apng", "image/apng"},
                                         {".png", nullptr},
                                         {"image.bmp", nullptr},
                                         {"png", nullptr},
                                         {"x.png\xff", nullptr},
                                         {"dir.png/file", nullptr}}) {
    auto type = image_mime_type(row.name);
    // Both sides turn a missing type into "none", so a null pointer is never made into a string.
    EXPECT_EQ(type ? std::string(*type) : "none", row.type ? row.type : "none") << row.name;
  }
}

TEST_F(ImagePreviewRead, BytesAreReturnedUnchangedUpToTheCap) {
  // Script inside an SVG is not filtered out: the reader hands back the file byte for byte, and
  // whoever shows it must allow for that.
  write("icon.svg", "<svg><script>alert(1)</script></svg>");
  auto svg = preview("icon.svg");
  ASSERT_TRUE(svg) << svg.error().text();
  EXPECT_EQ(svg->mime_type, "image/svg+xml");
  EXPECT_EQ(std::string(svg->bytes.begin(), svg->bytes.end()),
            "<svg><script>alert(1)</script></svg>");
  // An empty file is a valid preview with no bytes, not an error.
  write("empty.png", "");
  ASSERT_TRUE(preview("empty.png"));
  EXPECT_TRUE(preview("empty.png")->bytes.empty());

  write("exact.png", "");
  // Growing an empty file sets the exact size without writing content. The cap itself still
  // passes, and one byte more is refused.
  fs::resize_file(repo() / "exact.png", kMostImagePreviewBytes);
  auto exact = preview("exact.png");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->bytes.size(), kMostImagePreviewBytes);
  write("over.png", "");
  fs::resize_file(repo() / "over.png", kMostImagePreviewBytes + 1);
  EXPECT_EQ(outcome(preview("over.png")), "Git failed: selected image is too large to preview");
  write("over.bin", "");
  // Too large and also not an image: the answer names the type, so the type check comes before the
  // size check.
  fs::resize_file(repo() / "over.bin", kMostImagePreviewBytes + 1);
  EXPECT_EQ(outcome(preview("over.bin")),
            "Git failed: selected working-tree file is not a supported image");
  // A link counts by what it names.
  fs::create_symlink("icon.svg", repo() / "link.txt");
  // The link's own name ends in .txt, so the type must come from icon.svg behind it.
  EXPECT_EQ(preview("link.txt")->mime_type, "image/svg+xml");
}

TEST_F(ImagePreviewRead, OnlyFilesInsideTheWorktreeAreRead) {
  testing::TempDir outside;
  testing::write_file(outside / "secret.png", "secret");
  fs::create_directory_symlink(outside.path(), repo() / "out");
  fs::create_directory(repo() / "folder.png");
  // The place is judged before existence: no a.png was created, yet "./a.png" is called outside
  // and not missing. The empty path gets the same answer.
  for (const char* path : {"out/secret.png", "../secret.png", "/etc/hostname", "./a.png", ""}) {
    EXPECT_EQ(outcome(preview(path)),
              "Git failed: selected file path is outside the repository worktree")
        << path;
  }
  EXPECT_EQ(outcome(preview("missing.png")),
            "Git failed: this file no longer exists in the current checkout: missing.png");
  // The name passes as an image, so this refusal comes from looking at what the path really is.
  EXPECT_EQ(outcome(preview("folder.png")),
            "Git failed: the current checkout path is not a file: folder.png");
  EXPECT_EQ(outcome(preview("a.txt")),
            "Git failed: selected working-tree file is not a supported image");
}

}  // namespace
}  // namespace vellumark

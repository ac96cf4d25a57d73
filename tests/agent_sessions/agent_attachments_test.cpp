/*
 * Exercises storing, reading back and clearing out agent attachments in a real temporary
 * directory, and also the making of the empty agent origin folder. The fixture builds a site from
 * a cache path and a fixed clock, passes it to the calls, and works out the expected stored path
 * from the same clock and the process id. Failures are compared as exact message texts, so
 * rewording a message breaks these tests. File ages are set explicitly, never waited for.
 */
#include "agent_sessions/agent_attachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "agent_sessions/agent_attachment_names.h"
#include "agent_sessions/empty_agent_origin.h"
#include "support/temp_dir.h"

namespace vellumark::agent_sessions {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// 2023-11-14 22:13:20.123456789 UTC: files the test writes now lie in this clock's future, so
// only the ages the test sets itself decide a prune.
constexpr std::int64_t kNowSeconds = 1'700'000'000;
// About 1.7e18, which fits the signed 64-bit limit of about 9.2e18. The fraction matters twice:
// stored names carry all of its digits, while a prune has to ignore it.
constexpr std::int64_t kNowNanoseconds = kNowSeconds * 1'000'000'000 + 123'456'789;

// The cast drops whatever is finer than the clock's own tick. The names expected below carry all
// nine fractional digits, so they match only where that tick is one nanosecond.
std::chrono::system_clock::time_point at_nanoseconds(std::int64_t nanoseconds) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(nanoseconds)));
}

// The permission and special bits of the path itself, since lstat does not follow a link. If lstat
// fails, the failure is recorded and the zeroed status gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets both the access and the modification time to a whole second. AT_SYMLINK_NOFOLLOW dates a
// link rather than its target, which the prune test relies on. A failed ASSERT leaves only this
// helper; the calling test goes on.
void set_modified_seconds(const fs::path& path, std::int64_t seconds) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Supplies the cache layout, the fixed clock and the names expected from them. It does not create
// the cache folders, so a test that plants a file in folder() has to make the folder first, while
// the functions under test make it themselves.
class AgentAttachments : public ::testing::Test {
 protected:
  fs::path cache_dir() const { return temp_.path() / "cache" / "com.vellumark.desktop"; }
  fs::path folder() const { return cache_dir() / "agent-attachments"; }
  // Time stands still between calls, so a second save that leads to the same name meets the first
  // file. Tests that save in a loop remove the stored file or the whole folder in between.
  AttachmentSite site() const { return {cache_dir(), at_nanoseconds(kNowNanoseconds)}; }
  std::string pid() const { return std::to_string(::getpid()); }
  // For "png" the name is agent-image-1700000000123456789-, then the process id, then .png.
  fs::path stored_image(std::string_view extension) const {
    return folder() / fmt::format("agent-image-{}-{}.{}", kNowNanoseconds, pid(), extension);
  }
  // The name passed in is the cleaned one and already includes its ending, so none is added here.
  fs::path stored_file(std::string_view safe_name) const {
    return folder() / fmt::format("agent-file-{}-{}-{}", kNowNanoseconds, pid(), safe_name);
  }
  // A file of the test's own outside the attachment folder.
  fs::path outside(const std::string& name, const std::string& bytes) const {
    // An existing folder is no error here, so one test can call this several times.
    fs::create_directories(temp_.path() / "drops");
    fs::path path = temp_.path() / "drops" / name;
    write_file(path, bytes);
    return path;
  }

  // Each test gets a new fixture object and with it a directory of its own, so nothing stored by
  // one test can meet the names of another.
  testing::TempDir temp_;
};

// Neither the attachment folder nor its parents exist yet, so the save has to create them. The
// modes leave the file and the folder to their owner alone.
TEST_F(AgentAttachments, AnImageIsStoredAsANewPrivateFileNamedByTimeProcessAndType) {
  auto stored = save_agent_clipboard_image_work(site(), "\x89PNG", "image/png");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, stored_image("png").string());
  EXPECT_EQ(read_file(*stored), "\x89PNG");
  EXPECT_EQ(mode_of(*stored), 0600u);
  EXPECT_EQ(mode_of(folder()), 0700u);
}

// The limit is 10 * 1024 * 1024 = 10,485,760 bytes, inclusive: that size is stored and one byte
// more is refused. The type is matched as a whole and in exact case, so "image/PNG" and
// "image/jpg" both fail.
TEST_F(AgentAttachments, AnImageHoldsOneByteTo10MiBAndOneOfFourExactTypes) {
  const std::string largest(10UL * 1024 * 1024, 'x');
  struct Case {
    std::string bytes;
    std::string mime_type;
    std::string expected;  // the stored extension, or the message
  };
  const std::vector<Case> cases = {
      {"a", "image/jpeg", "jpg"},
      {"a", "image/gif", "gif"},
      {"a", "image/webp", "webp"},
      {largest, "image/png", "png"},
      {largest + "x", "image/png", "Clipboard image must be between 1 byte and 10 MB"},
      {"", "image/png", "Clipboard image must be between 1 byte and 10 MB"},
      {"a", "image/PNG", "Unsupported clipboard image type"},
      {"a", "image/jpg", "Unsupported clipboard image type"},
      {"a", "", "Unsupported clipboard image type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime_type + " " + std::to_string(c.bytes.size()));
    // Each case starts without the folder, so no result depends on what an earlier case stored.
    fs::remove_all(folder());
    auto stored = save_agent_clipboard_image_work(site(), c.bytes, c.mime_type);
    // The longest extension, "webp", has 4 characters and every message is far longer, so the
    // length tells which of the two is expected.
    if (c.expected.size() <= 4) {
      ASSERT_TRUE(stored) << stored.error();
      EXPECT_EQ(*stored, stored_image(c.expected).string());
      EXPECT_EQ(fs::file_size(*stored), c.bytes.size());
    } else {
      EXPECT_EQ(stored, std::unexpected(c.expected));
    }
  }
}

// The fixed clock and process id make the next name predictable, so the test can occupy it
// beforehand. The save then fails; it neither replaces the file nor tries another name.
TEST_F(AgentAttachments, AnExistingFileOfTheSameNameIsNeverOverwritten) {
  fs::create_directories(folder());
  // This file is dated now, later than the fixed clock, so the prune that runs before the save
  // leaves it in place.
  write_file(stored_image("png"), "kept");
  EXPECT_EQ(save_agent_clipboard_image_work(site(), "new", "image/png"),
            std::unexpected(std::string("Could not create image attachment: File exists")));
  EXPECT_EQ(read_file(stored_image("png")), "kept");
}

// One second before the epoch is a negative time, which gives no name. Image and file saves report
// it with the same reason but name their own kind of attachment.
TEST_F(AgentAttachments, AClockBefore1970CannotNameAnAttachment) {
  AttachmentSite early{cache_dir(), at_nanoseconds(-1'000'000'000)};
  EXPECT_EQ(
      save_agent_clipboard_image_work(early, "a", "image/png"),
      std::unexpected(std::string(
          "Could not timestamp image attachment: the system clock is set before 1970-01-01")));
  EXPECT_EQ(save_agent_file_attachment_work(early, "a.txt", "a"),
            std::unexpected(std::string(
                "Could not timestamp file attachment: the system clock is set before 1970-01-01")));
}

TEST_F(AgentAttachments, WithoutACacheFolderNothingIsStored) {
  // The site can be built without a cache directory; the lack is reported by the call that needs
  // one.
  AttachmentSite nowhere{std::nullopt, at_nanoseconds(kNowNanoseconds)};
  const std::string message = "Could not locate the private application cache directory";
  EXPECT_EQ(save_agent_clipboard_image_work(nowhere, "a", "image/png"), std::unexpected(message));
  EXPECT_EQ(cleanup_agent_attachments_work(nowhere), std::unexpected(message));
}

// Only a real directory will do. A link to a directory is refused although it would resolve,
// because following it would put attachments wherever the link leads; the check after the loop
// shows that the link's target received nothing.
TEST_F(AgentAttachments, ALinkOrAFileInThePlaceOfTheFolderIsRefusedByEveryUse) {
  fs::create_directories(temp_.path() / "elsewhere");
  fs::create_directories(cache_dir());
  const std::string message = "Agent attachment location is not a private directory";
  for (bool as_link : {true, false}) {
    SCOPED_TRACE(as_link ? "link" : "file");
    // Clears what the previous round planted. For a link, remove_all deletes the link and leaves
    // its target alone.
    fs::remove_all(folder());
    if (as_link) {
      fs::create_directory_symlink(temp_.path() / "elsewhere", folder());
    } else {
      write_file(folder(), "");
    }
    EXPECT_EQ(save_agent_clipboard_image_work(site(), "a", "image/png"), std::unexpected(message));
    EXPECT_EQ(save_agent_file_attachment_work(site(), "a.txt", "a"), std::unexpected(message));
    EXPECT_EQ(save_dropped_file(site(), outside("a.txt", "a").string()), std::unexpected(message));
    // No such image exists, yet the answer is about the folder, so the folder is checked before
    // the file is inspected.
    EXPECT_EQ(read_agent_clipboard_image_work(site(), (folder() / "a.png").string()),
              std::unexpected(message));
    EXPECT_EQ(cleanup_agent_attachments_work(site()), std::unexpected(message));
    // The arguments are checked first.
    EXPECT_EQ(save_agent_clipboard_image_work(site(), "", "image/png"),
              std::unexpected(std::string("Clipboard image must be between 1 byte and 10 MB")));
  }
  EXPECT_TRUE(fs::is_empty(temp_.path() / "elsewhere"));
}

TEST_F(AgentAttachments, AFolderOthersCouldEnterIsNarrowedToThisUser) {
  fs::create_directories(folder());
  // The mode given at creation passes through the umask, so chmod is needed to be sure of 0777.
  ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
  // An existing folder that is too open is narrowed rather than refused, and a clean-up is enough
  // to do it; no save is needed.
  ASSERT_TRUE(cleanup_agent_attachments_work(site()));
  EXPECT_EQ(mode_of(folder()), 0700u);
}

// In "my report (final).pdf" the spaces and brackets each become one underscore, so the space and
// the opening bracket leave two in a row. Letters outside ASCII stay, as "résumé.md" shows. A
// separator makes a name invalid even when its ending is attachable: "a/b.md" fails for its name,
// not its type.
TEST_F(AgentAttachments, AFileKeepsItsNameSafeAndItsCaseAndOnlyAttachableTypesPass) {
  struct Case {
    std::string name;
    std::string expected;  // the stored file's safe name, or the message
  };
  const std::string invalid = "Attached file name is invalid";
  const std::string type = "This file type cannot be attached";
  const std::vector<Case> cases = {
      {"notes.TXT", "notes.TXT"},
      {"REPORT.PDF", "REPORT.PDF"},
      {"my report (final).pdf", "my_report__final_.pdf"},
      {"résumé.md", "résumé.md"},
      {"", invalid},
      {".", invalid},
      {"..", invalid},
      {"a/b.txt", invalid},
      {"a/b.md", invalid},
      {"a\\b.txt", invalid},
      {"b.txt\\", invalid},
      {"C:", invalid},
      {"C:x.txt", invalid},
      {"archive.tar.gz", type},
      {".env", type},
      {"Makefile", type},
      {"trailing.", type},
      {"script.js", type},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stored = save_agent_file_attachment_work(site(), c.name, "a");
    // These two texts are the only failures in the table; any other expected value is a stored
    // name.
    if (c.expected == invalid || c.expected == type) {
      EXPECT_EQ(stored, std::unexpected(c.expected));
    } else {
      ASSERT_TRUE(stored) << stored.error();
      EXPECT_EQ(*stored, stored_file(c.expected).string());
      EXPECT_EQ(read_file(*stored), "a");
      fs::remove(*stored);
    }
  }
}

// The same single byte is stored under every ending, so content is not checked against the type:
// "a" passes as a pdf and as a png. Image endings are accepted by this file call as well.
TEST_F(AgentAttachments, EveryOneOfTheTwentySevenTypesMayBeAttached) {
  for (std::string_view extension :
       {"csv", "gif",  "go",  "html",   "java", "jpeg", "jpg", "json", "jsonl",
        "log", "md",   "ndf", "ndjson", "pdf",  "png",  "py",  "rs",   "sh",
        "sql", "toml", "ts",  "tsx",    "txt",  "webp", "xml", "yaml", "yml"}) {
    std::string name = fmt::format("a.{}", extension);
    auto stored = save_agent_file_attachment_work(site(), name, "a");
    ASSERT_TRUE(stored) << name << ": " << stored.error();
    // Keeps the shared folder empty for the next ending.
    fs::remove(*stored);
  }
}

// Tries both ends of the range: 0 and 10,485,761 bytes fail, 10,485,760 pass. The last save can
// use the name a.txt again under the fixed clock because the refused ones left no file behind.
TEST_F(AgentAttachments, AFileHoldsOneByteTo10MiB) {
  const std::string message = "Attached files must be between 1 byte and 10 MB";
  EXPECT_EQ(save_agent_file_attachment_work(site(), "a.txt", ""), std::unexpected(message));
  EXPECT_EQ(
      save_agent_file_attachment_work(site(), "a.txt", std::string(10UL * 1024 * 1024 + 1, 'a')),
      std::unexpected(message));
  EXPECT_TRUE(
      save_agent_file_attachment_work(site(), "a.txt", std::string(10UL * 1024 * 1024, 'a')));
}

// The type is judged on the whole name, before the cut. Two hundred letters and ".txt" are
// accepted, yet the stored part is 96 letters with no ending left.
TEST_F(AgentAttachments, ALongNameIsCutToItsFirst96CharactersAndToAFileName) {
  std::string long_name = std::string(200, 'n') + ".txt";
  auto stored = save_agent_file_attachment_work(site(), long_name, "a");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, stored_file(std::string(96, 'n')).string());

  // 96 characters of three bytes each would not fit a file name; the stored name is cut
  // further, at a character.
  std::string wide;
  // Each character takes three bytes in UTF-8, so the first 96 take 288. The prefix, the time and
  // the process id use up part of the 255 bytes as well.
  for (int i = 0; i < 100; ++i) wide += "日";
  stored = save_agent_file_attachment_work(site(), wide + ".md", "a");
  ASSERT_TRUE(stored) << stored.error();
  std::string stored_name = fs::path(*stored).filename().string();
  EXPECT_LE(stored_name.size(), 255u);
  // A cut inside a character would leave one or two stray bytes at the end, and this check would
  // fail.
  EXPECT_TRUE(stored_name.ends_with("日")) << stored_name;
}

// Age is counted in whole seconds, and 86,400 is the first age that is removed. The file "old" is
// exactly that old and goes, "young" is one second short and stays, and "future" lies 60 seconds
// ahead and stays. The folder and the link are more than eleven days old and stay because of what
// they are.
TEST_F(AgentAttachments, APruneRemovesFilesADayOldAndLeavesFoldersLinksAndTheFuture) {
  fs::create_directories(folder() / "sub");
  const fs::path young = folder() / "young.png";
  const fs::path old = folder() / "old.txt";
  const fs::path future = folder() / "future.png";
  const fs::path link = folder() / "link";
  write_file(young, "a");
  write_file(old, "a");
  write_file(future, "a");
  // The prune deletes this link's target, so the link is left dangling and still has to be listed
  // afterwards.
  fs::create_symlink(old, link);
  set_modified_seconds(young, kNowSeconds - 86'399);
  set_modified_seconds(old, kNowSeconds - 86'400);
  set_modified_seconds(future, kNowSeconds + 60);
  set_modified_seconds(folder() / "sub", kNowSeconds - 999'999);
  set_modified_seconds(link, kNowSeconds - 999'999);
  // The clock's own fraction of a second is ignored: 86,399.123 seconds is not a day.
  EXPECT_EQ(cleanup_agent_attachments_work(site()), 1u);
  EXPECT_EQ(testing::names_in(folder()),
            (std::set<std::string>{"future.png", "link", "sub", "young.png"}));

  // Every save prunes first.
  set_modified_seconds(young, kNowSeconds - 86'400);
  ASSERT_TRUE(save_agent_file_attachment_work(site(), "a.txt", "a"));
  EXPECT_FALSE(fs::exists(young));
}

// A missing folder counts as nothing to remove, not as a failure. Its parents are missing too and
// are created with it.
TEST_F(AgentAttachments, TheCleanUpMakesTheFolderWhenItIsMissing) {
  EXPECT_EQ(cleanup_agent_attachments_work(site()), 0u);
  EXPECT_TRUE(fs::is_directory(folder()));
}

TEST_F(AgentAttachments, AStoredImageReadsBackWithThePathAsGiven) {
  auto stored = save_agent_clipboard_image_work(site(), "GIF89a", "image/gif");
  ASSERT_TRUE(stored) << stored.error();
  auto image = read_agent_clipboard_image_work(site(), *stored);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->path, *stored);
  EXPECT_EQ(image->bytes.bytes, "GIF89a");
  EXPECT_EQ(image->mimeType, "image/gif");

  // A doubled separator is the same folder.
  std::string doubled = (folder().parent_path() / "agent-attachments/").string() + "/" +
                        fs::path(*stored).filename().string();
  image = read_agent_clipboard_image_work(site(), doubled);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->path, doubled);
}

// The place is judged from the path's text first: "sub.png/x.png" names nothing on disk, yet the
// answer is that it lies outside. A path through ".." is refused even when it leads back into the
// folder. The kind of file comes before the ending: the bare ".." has no image ending but is
// reported as not being a regular file.
TEST_F(AgentAttachments, OnlyAPrivateRegularImageDirectlyInTheFolderIsRead) {
  // A directory with an image ending has to fail for its kind, since its name alone would pass.
  fs::create_directories(folder() / "sub.png");
  write_file(folder() / "empty.png", "");
  write_file(folder() / "renamed.PNG", "a");
  write_file(folder() / "plain.txt", "a");
  write_file(folder() / "big.webp", std::string(10UL * 1024 * 1024 + 1, 'a'));
  fs::path secret = outside("secret.png", "secret");
  fs::create_symlink(secret, folder() / "link.png");
  // A plain open of a fifo waits for a writer, so reading without checking the kind first would
  // hang the test here.
  ASSERT_EQ(::mkfifo((folder() / "fifo.png").c_str(), 0600), 0);
  // The older versions' folder, made for the test when it is missing and removed after.
  const fs::path legacy = fs::temp_directory_path() / "vellumark-agent-images";
  // False when the folder already exists. Then nothing is planted in it and it is not deleted
  // afterwards, so a folder that belongs to the machine stays untouched. The case below holds
  // either way, because the path is refused for its place.
  bool made_legacy = fs::create_directory(legacy);
  if (made_legacy) write_file(legacy / "x.png", "a");

  const std::string outside_message =
      "Image attachment path is outside the private attachment directory";
  const std::string not_private = "Image attachment is not a private regular file";
  struct Case {
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {(folder() / ".." / "agent-attachments" / "x.png").string(), outside_message},
      {(folder() / ".." / "x.png").string(), outside_message},
      {"../x.png", outside_message},
      {"x.png", outside_message},
      {"", outside_message},
      {secret.string(), outside_message},
      {(folder() / "sub.png" / "x.png").string(), outside_message},
      // Older versions kept images in the shared temporary folder, which anyone can plant.
      {(legacy / "x.png").string(), outside_message},
      {(folder() / "link.png").string(), not_private},
      {(folder() / "sub.png").string(), not_private},
      {(folder() / "fifo.png").string(), not_private},
      {(folder() / "..").string(), not_private},
      {(folder() / "missing.png").string(),
       "Could not inspect image attachment: No such file or directory"},
      {(folder() / "renamed.PNG").string(), "Unsupported image attachment type"},
      {(folder() / "plain.txt").string(), "Unsupported image attachment type"},
      {(folder() / "empty.png").string(), "Image attachment is missing or exceeds the 10 MB limit"},
      {(folder() / "big.webp").string(), "Image attachment is missing or exceeds the 10 MB limit"},
  };
  // A failed EXPECT lets the loop go on; an ASSERT would return before the clean-up that follows.
  for (const Case& c : cases) {
    EXPECT_EQ(read_agent_clipboard_image_work(site(), c.path), std::unexpected(c.message))
        << c.path;
  }
  if (made_legacy) fs::remove_all(legacy);
}

// None of the 21 paths exists, yet the answer is about their number, not about access. The
// attachment folder is not created either, so the count is checked before the disk is touched.
TEST_F(AgentAttachments, DroppedFilesAreCountedBeforeAnyIsLookedAt) {
  const std::string message = "Drop between 1 and 20 files at a time";
  EXPECT_EQ(save_agent_dropped_attachments_work(site(), {}), std::unexpected(message));
  std::vector<std::string> many(21, "/missing/file.txt");
  EXPECT_EQ(save_agent_dropped_attachments_work(site(), many), std::unexpected(message));
  EXPECT_FALSE(fs::exists(folder()));
}

// A dropped image may have an ending in capitals and is stored under the usual one for its type:
// "photo.WEBP" becomes .webp and "shot.JPEG" becomes .jpg. The name that is returned keeps the
// original spelling. Reading back is stricter and refuses "renamed.PNG", which the lower-case
// stored endings avoid.
TEST_F(AgentAttachments, ADroppedImageComesBackWithItsBytesAndAFileWithoutThem) {
  fs::path photo = outside("photo.WEBP", "RIFF");
  fs::path jpeg = outside("shot.JPEG", "\xff\xd8");
  fs::path notes = outside("notes.md", "# notes");
  auto stored =
      save_agent_dropped_attachments_work(site(), {photo.string(), jpeg.string(), notes.string()});
  ASSERT_TRUE(stored) << stored.error();
  // An ASSERT, because the indexing below needs all three entries.
  ASSERT_EQ(stored->size(), 3u);
  const AgentAttachment& image = (*stored)[0];
  EXPECT_EQ(image.kind, "image");
  EXPECT_EQ(image.name, "photo.WEBP");
  EXPECT_EQ(image.path, stored_image("webp").string());
  EXPECT_EQ(image.bytes, AttachmentBytes{"RIFF"});
  EXPECT_EQ(image.mimeType, "image/webp");
  EXPECT_EQ(read_file(image.path), "RIFF");
  EXPECT_EQ((*stored)[1].mimeType, "image/jpeg");
  EXPECT_TRUE((*stored)[1].path.ends_with(".jpg")) << (*stored)[1].path;
  const AgentAttachment& file = (*stored)[2];
  EXPECT_EQ(file.kind, "file");
  EXPECT_EQ(file.name, "notes.md");
  EXPECT_EQ(file.path, stored_file("notes.md").string());
  // For a file both values are absent, not empty; its content is reached through the path.
  EXPECT_EQ(file.bytes, std::nullopt);
  EXPECT_EQ(file.mimeType, std::nullopt);
  EXPECT_EQ(read_file(file.path), "# notes");
}

// The link is followed before the name and type are taken. By its own name, link.png would be an
// image, but it comes back as the file target.txt.
TEST_F(AgentAttachments, ADroppedLinkIsStoredUnderTheNameOfTheFileItLeadsTo) {
  fs::path target = outside("target.txt", "a");
  fs::path link = temp_.path() / "drops" / "link.png";
  fs::create_symlink(target, link);
  auto stored = save_dropped_file(site(), link.string());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->kind, "file");
  EXPECT_EQ(stored->name, "target.txt");
}

// A path that is not absolute is refused in the same words as an empty one. The fifo is called
// pipe.txt, an attachable ending, so it is refused for its kind alone.
TEST_F(AgentAttachments, ADroppedPathMustBeAnAbsolutePathOfARegularFileOfAnAttachableType) {
  fs::path fifo = temp_.path() / "drops" / "pipe.txt";
  // This first call also creates the drops folder, which mkfifo needs.
  outside("empty.txt", "");
  outside("archive.zip", "a");
  outside(".env", "a");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const fs::path drops = temp_.path() / "drops";
  const std::vector<Case> cases = {
      {"notes.txt", "Dropped file path is invalid"},
      {"./notes.txt", "Dropped file path is invalid"},
      {"", "Dropped file path is invalid"},
      {(drops / "missing.txt").string(),
       "Could not access dropped file: No such file or directory"},
      {drops.string(), "Only regular files can be attached"},
      {fifo.string(), "Only regular files can be attached"},
      {(drops / "empty.txt").string(), "Attached files must be between 1 byte and 10 MB"},
      {(drops / "archive.zip").string(), "This file type cannot be attached"},
      {(drops / ".env").string(), "This file type cannot be attached"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(save_dropped_file(site(), c.path), std::unexpected(c.message)) << c.path;
  }
}

// The paths are taken in order: a.txt is stored, the empty b.txt fails, and the third is never
// reached. If all were checked up front, the missing file could not go unnoticed. Nothing is
// rolled back, so a.txt stays in the folder although the caller receives only the error.
TEST_F(AgentAttachments, TheFirstFailedDropEndsTheCommandAndKeepsWhatWasStored) {
  fs::path first = outside("a.txt", "a");
  fs::path empty = outside("b.txt", "");
  std::string never_looked_at = (temp_.path() / "drops" / "missing.txt").string();
  EXPECT_EQ(save_agent_dropped_attachments_work(site(),
                                                {first.string(), empty.string(), never_looked_at}),
            std::unexpected(std::string("Attached files must be between 1 byte and 10 MB")));
  EXPECT_EQ(testing::names_in(folder()),
            (std::set<std::string>{fmt::format("agent-file-{}-{}-a.txt", kNowNanoseconds, pid())}));
}

// An existing folder is accepted as it is and not emptied, so the file left inside survives the
// second call. The missing parents are created by the first.
TEST(EmptyAgentOrigin, IsMadeOnceAndGivenBackTheSameEachTime) {
  testing::TempDir temp;
  fs::path data = temp.path() / "data" / "com.vellumark.desktop";
  auto first = prepare_empty_agent_origin_work(data);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (data / "empty-agent-origin").string());
  EXPECT_TRUE(fs::is_directory(*first));
  write_file(data / "empty-agent-origin" / "left.txt", "a");
  EXPECT_EQ(prepare_empty_agent_origin_work(data), first);
  EXPECT_TRUE(fs::exists(data / "empty-agent-origin" / "left.txt"));
}

// A plain file in the folder's place is an error, reported without the leading words that
// attachment messages carry. A failure passed in instead of a data folder comes back unchanged.
TEST(EmptyAgentOrigin, FailsWithTheSystemsOwnText) {
  testing::TempDir temp;
  write_file(temp.path() / "empty-agent-origin", "");
  EXPECT_EQ(prepare_empty_agent_origin_work(temp.path()),
            std::unexpected(std::string("File exists")));
  EXPECT_EQ(prepare_empty_agent_origin_work(std::unexpected(std::string("no data folder"))),
            std::unexpected(std::string("no data folder")));
}

}  // namespace
}  // namespace vellumark::agent_sessions

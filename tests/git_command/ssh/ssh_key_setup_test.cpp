#include <sys/stat.h>

#include <gtest/gtest.h>

#include "git_command/ssh/app_ssh_key.h"
#include "git_command/ssh/key_file_reads.h"
#include "git_command/ssh/ssh_folders.h"
#include "git_command/ssh/ssh_key_validation.h"
#include "ssh_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::ScopedEnvironment;
using testing::TempDir;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(SshKeyValidation, WhatASelectedKeyMustBe) {
  TempDir folder;
  auto plain = testing::make_ssh_key(folder / "plain");
  auto lone = testing::make_ssh_key(folder / "lone");
  std::string lone_public = testing::public_key_of(lone);
  fs::remove(folder / "lone.pub");
  auto mismatched = testing::make_ssh_key(folder / "mismatched");
  testing::make_ssh_key(folder / "other");
  fs::copy_file(folder / "other.pub", folder / "mismatched.pub",
                fs::copy_options::overwrite_existing);
  auto encrypted = testing::make_ssh_key(folder / "encrypted", "ed25519", "secret words");
  auto encrypted_lone = testing::make_ssh_key(folder / "encrypted-lone", "ed25519", "secret");
  fs::remove(folder / "encrypted-lone.pub");
  auto pkcs1 = testing::make_ssh_key(folder / "pkcs1", "rsa", "secret words", true);
  auto open_mode = testing::make_ssh_key(folder / "open-mode");
  ::chmod(open_mode.c_str(), 0644);
  fs::copy_file(folder / "plain.pub", folder / "public-under-another-name");
  testing::write_file(folder / "not-utf8", "\xff\xfe-----BEGIN OPENSSH PRIVATE KEY-----");

  using Answer = std::expected<std::string, std::string>;
  const std::string full_path = "Choose an existing private key using its full path";
  struct Case {
    std::string title;
    fs::path path;
    Answer answer;
  };
  const Case cases[] = {
      {"a .pub file", folder / "plain.pub", std::unexpected(full_path)},
      {"a relative path", "plain", std::unexpected(full_path)},
      {"a missing file", folder / "missing", std::unexpected(full_path)},
      {"a folder", folder.path(), std::unexpected(full_path)},
      {"a public key under another name", folder / "public-under-another-name",
       std::unexpected("Select a private key, not its .pub file")},
      {"not UTF-8", folder / "not-utf8",
       std::unexpected("The selected file is not an OpenSSH private key")},
      {"a plain key", plain, testing::public_key_of(plain)},
      {"a plain key without .pub", lone, lone_public},
      {"a mismatched .pub", mismatched,
       std::unexpected(
           "The .pub file beside the selected private key belongs to a different key.")},
      {"an encrypted OpenSSH key with .pub", encrypted, testing::public_key_of(encrypted)},
      {"an encrypted OpenSSH key without .pub", encrypted_lone,
       std::unexpected(
           "Keep the matching .pub file beside your passphrase-protected private key.")},
      {"an encrypted PKCS #1 key", pkcs1,
       std::unexpected("Could not derive a public key from this private key. For a "
                       "passphrase-protected key, use OpenSSH private key format and unlock it "
                       "in your SSH agent.")},
      {"a key others may read", open_mode, std::unexpected(std::string(kPrivateKeyModeTooOpen))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validate_ssh_private_key_file(c.path), c.answer) << c.title;
  }
}

TEST(SshKeyFiles, PublicKeyFilesAreBounded) {
  TempDir folder;
  std::string key = "ssh-ed25519 " + std::string(40, 'A') + " comment\n";
  testing::write_file(folder / "exact.pub", key + std::string(16'384 - key.size(), ' '));
  testing::write_file(folder / "over.pub", key + std::string(16'385 - key.size(), ' '));
  EXPECT_EQ(read_ssh_public_key_file(folder / "exact.pub"), "ssh-ed25519 " + std::string(40, 'A'));
  EXPECT_EQ(read_ssh_public_key_file(folder / "over.pub"), std::nullopt);
  ASSERT_EQ(::mkfifo((folder / "fifo.pub").c_str(), 0600), 0);
  EXPECT_EQ(read_ssh_public_key_file(folder / "fifo.pub"), std::nullopt) << "never blocks";
  EXPECT_EQ(read_ssh_public_key(folder / "exact"), "ssh-ed25519 " + std::string(40, 'A'));
}

class AppSshKey : public ::testing::Test {
 protected:
  AppSshKey()
      : home_("HOME", home_folder_.path().string()),
        path_("PATH", (bin_ / "").string() + ":" +
                          platform::process_environment_value("PATH").value_or("/usr/bin")) {}
  fs::path ssh_folder() const { return home_folder_ / ".ssh"; }
  fs::path key_folder() const { return ssh_folder() / "vellumark"; }
  fs::path key() const { return key_folder() / "github_ed25519"; }
  // An ssh-keygen that records its arguments and then runs the real one.
  void record_keygen() {
    testing::write_script(bin_ / "ssh-keygen",
                          "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                              quoted(bin_ / "keygen-argv") + "\nexec /usr/bin/ssh-keygen \"$@\"\n");
  }
  std::string already_exists() const {
    return "A Vellumark key already exists at " + key().string() +
           ". Select that private key instead; setup will not overwrite it.";
  }

  TempDir home_folder_;
  TempDir bin_;
  ScopedEnvironment home_, path_;
};

TEST_F(AppSshKey, CreationMakesAPrivateKeyOnlyTheUserCanRead) {
  record_keygen();
  auto created = create_app_ssh_key(key_folder());
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(*created, key());
  EXPECT_EQ(ssh_directory_path(), ssh_folder());
  EXPECT_EQ(testing::split_nul(testing::read_file(bin_ / "keygen-argv")),
            (std::vector<std::string>{"-q", "-t", "ed25519", "-N", "", "-C", "Vellumark GitHub",
                                      "-f", key().string()}));
  EXPECT_EQ(mode_of(ssh_folder()), 0700u);
  EXPECT_EQ(mode_of(key_folder()), 0700u);
  EXPECT_EQ(mode_of(key()), 0600u);
  EXPECT_NE(testing::read_file(fs::path(key().native() + ".pub")).find("Vellumark GitHub"),
            std::string::npos);
  std::string private_bytes = testing::read_file(key());

  auto again = create_app_ssh_key(key_folder());
  EXPECT_EQ(again, std::unexpected(already_exists()));
  EXPECT_EQ(testing::read_file(key()), private_bytes) << "never written over";
}

TEST_F(AppSshKey, AnythingAtTheKeyPathIsAnExistingKey) {
  record_keygen();
  const std::vector<std::function<void()>> occupants = {
      [&] { fs::create_directories(key()); },
      [&] { fs::create_symlink(home_folder_ / "nowhere", key()); },
      [&] { testing::write_file(fs::path(key().native() + ".pub"), "ssh-ed25519 AAAA\n"); },
  };
  for (const auto& occupy : occupants) {
    fs::remove_all(ssh_folder());
    fs::create_directories(key_folder());
    occupy();
    std::set<std::string> before = testing::names_in(key_folder());
    EXPECT_EQ(create_app_ssh_key(key_folder()), std::unexpected(already_exists()));
    EXPECT_EQ(testing::names_in(key_folder()), before);
  }
  EXPECT_FALSE(fs::exists(bin_ / "keygen-argv")) << "ssh-keygen never ran";
}

TEST_F(AppSshKey, ALinkedFolderIsRefusedBeforeAnyProgramRuns) {
  record_keygen();
  fs::create_directories(ssh_folder());
  TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), key_folder());
  EXPECT_EQ(create_app_ssh_key(key_folder()),
            std::unexpected("The Vellumark SSH folder must be a directory, not a link"));
  EXPECT_FALSE(fs::exists(bin_ / "keygen-argv"));
  EXPECT_TRUE(testing::names_in(elsewhere.path()).empty());
}

TEST_F(AppSshKey, AKeyThatCannotBeRestrictedIsRemoved) {
  // An ssh-keygen that leaves a link where the private key belongs.
  TempDir real;
  testing::make_ssh_key(real / "key");
  testing::write_script(bin_ / "ssh-keygen", "eval \"last=\\${$#}\"\nln -s " +
                                                 quoted(real / "key") + " \"$last\"\ncp " +
                                                 quoted(real / "key.pub") + " \"$last.pub\"\n");
  EXPECT_EQ(create_app_ssh_key(key_folder()),
            std::unexpected("Could not restrict access to the new private key"));
  EXPECT_TRUE(testing::names_in(key_folder()).empty()) << "both key files are gone";
  EXPECT_TRUE(fs::exists(real / "key"));
}

TEST_F(AppSshKey, RemovalChecksThePlainFiles) {
  auto absent = app_ssh_key_files(ssh_folder());
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_EQ(absent->first, key());
  EXPECT_EQ(absent->second, fs::path(key().native() + ".pub"));
  fs::create_directories(key());
  EXPECT_EQ(app_ssh_key_files(ssh_folder()),
            std::unexpected("The Vellumark key files must be regular files"));
  fs::remove_all(key_folder());
  fs::create_directories(ssh_folder());
  TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), key_folder());
  EXPECT_EQ(app_ssh_key_files(ssh_folder()),
            std::unexpected("The Vellumark SSH key folder is not a regular directory"));
}

TEST(SshFolders, HomeOrTheAccountsHomeFolder) {
  {
    ScopedEnvironment home("HOME", "/somewhere/else");
    EXPECT_EQ(ssh_directory_path(), fs::path("/somewhere/else/.ssh"));
  }
  ScopedEnvironment no_home("HOME", std::nullopt);
  auto from_account = ssh_directory_path();
  ASSERT_TRUE(from_account);
  EXPECT_EQ(from_account->filename(), ".ssh");
  EXPECT_TRUE(same_path_text("/a//b/c", "/a/b/c/"));
  EXPECT_FALSE(same_path_text("/a/b\\c", "/a/b/c")) << "a backslash is a file-name character";
}

}  // namespace
}  // namespace vellumark

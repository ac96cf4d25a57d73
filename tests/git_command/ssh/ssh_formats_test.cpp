#include <gtest/gtest.h>

#include "git_command/ssh/formats/base64_digest.h"
#include "git_command/ssh/formats/openssh_private_key.h"
#include "git_command/ssh/formats/ssh_arguments.h"
#include "git_command/ssh/formats/ssh_identity_log.h"
#include "git_command/ssh/formats/ssh_public_key_text.h"
#include "ssh_test_support.h"

namespace vellumark {
namespace {

using testing::TempDir;

const std::string kBody32(32, 'A');
const std::string kBody31(31, 'A');

TEST(SshPublicKeyText, NormalForm) {
  struct Case {
    std::string text;
    std::optional<std::string> normal;
  };
  const Case cases[] = {
      {"ssh-ed25519 " + kBody32 + " someone@host\n", "ssh-ed25519 " + kBody32},
      {"\n\n  ssh-ed25519 " + kBody32 + "\n", "ssh-ed25519 " + kBody32},
      {"ssh-ed25519\t" + kBody32 + "  comment with blanks\nsecond line", "ssh-ed25519 " + kBody32},
      {"ssh-ed25519 " + kBody31, std::nullopt},
      {"ssh-ed25519 " + kBody32.substr(1) + "*", std::nullopt},
      {"ssh-ed25519 " + kBody32.substr(2) + "+/", "ssh-ed25519 " + kBody32.substr(2) + "+/"},
      {"SSH-ED25519 " + kBody32, std::nullopt},
      {"ssh-dss " + kBody32, std::nullopt},
      {"sk-ssh-ed25519@openssh.com " + kBody32, "sk-ssh-ed25519@openssh.com " + kBody32},
      {"sk-ecdsa-sha2-nistp256@openssh.com " + kBody32,
       "sk-ecdsa-sha2-nistp256@openssh.com " + kBody32},
      {"ecdsa-sha2-nistp521 " + kBody32, "ecdsa-sha2-nistp521 " + kBody32},
      {"ssh-ed25519", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_ssh_public_key(c.text), c.normal) << c.text;
}

TEST(SshPublicKeyText, FingerprintMatchesWhatSshKeygenPrints) {
  TempDir folder;
  auto key = testing::make_ssh_key(folder / "id");
  std::string public_key = testing::public_key_of(key);
  std::string fingerprint = testing::fingerprint_of(key);
  EXPECT_TRUE(public_key_matches_fingerprint(public_key, fingerprint));
  EXPECT_FALSE(public_key_matches_fingerprint(public_key, "SHA256:"));
  EXPECT_FALSE(public_key_matches_fingerprint(public_key, fingerprint + "="));
  EXPECT_FALSE(public_key_matches_fingerprint(public_key, "sha256:" + fingerprint.substr(7)));
  EXPECT_FALSE(
      public_key_matches_fingerprint(public_key.substr(0, public_key.size() - 1), fingerprint))
      << "a body that is not canonical base64";
  EXPECT_FALSE(public_key_matches_fingerprint("no-blank", fingerprint));
}

TEST(Base64, OnlyTheCanonicalFormDecodes) {
  EXPECT_EQ(decode_base64("YWI=", true), "ab");
  EXPECT_EQ(decode_base64("YWI", false), "ab");
  EXPECT_EQ(decode_base64("YWI", true), std::nullopt);
  EXPECT_EQ(decode_base64("YWJ=", true), std::nullopt) << "unused bits set";
  EXPECT_EQ(decode_base64("YW I=", true), std::nullopt);
  EXPECT_EQ(decode_base64("YWI=", false), std::nullopt);
  EXPECT_EQ(encode_base64("ab", true), "YWI=");
  EXPECT_EQ(encode_base64("ab", false), "YWI");
}

TEST(OpensshPrivateKey, OnlyAnEncryptedKeyGivesItsPublicKey) {
  TempDir folder;
  auto encrypted = testing::make_ssh_key(folder / "encrypted", "ed25519", "secret words");
  auto plain = testing::make_ssh_key(folder / "plain");
  auto pem = testing::make_ssh_key(folder / "pem", "rsa", "secret words", true);
  EXPECT_EQ(encrypted_openssh_public_key_from_text(testing::read_file(encrypted)),
            testing::public_key_of(encrypted));
  EXPECT_EQ(encrypted_openssh_public_key_from_text(testing::read_file(plain)), std::nullopt);
  EXPECT_EQ(encrypted_openssh_public_key_from_text(testing::read_file(pem)), std::nullopt);

  std::string text = testing::read_file(encrypted);
  EXPECT_EQ(encrypted_openssh_public_key_from_text("\n\n" + text + "\n\n"),
            testing::public_key_of(encrypted));
  std::string cut = text;
  cut.erase(cut.find('\n') + 10, 4);
  EXPECT_EQ(encrypted_openssh_public_key_from_text(cut), std::nullopt);
  EXPECT_EQ(encrypted_openssh_public_key_from_text(
                "-----BEGIN OPENSSH PRIVATE KEY-----\n-----END OPENSSH PRIVATE KEY-----"),
            std::nullopt);
}

TEST(SshArguments, TargetHost) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {{"git@github.com", "git-upload-pack 'a/b.git'"}, "github.com"},
      {{"-o", "SendEnv=GIT_PROTOCOL", "git@GitHub.COM", "cmd"}, "github.com"},
      {{"-p", "2222", "-l", "me", "example.org", "cmd"}, "example.org"},
      {{"-4", "-i", "key", "a@b@Host"}, "host"},
      {{"", "git@github.com"}, ""},
      {{"-o", "x", "-p"}, std::nullopt},
      {{"\xff", "github.com"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ssh_target_host(c.arguments), c.host);
}

TEST(SshArguments, VariantsTranslateTheirArguments) {
  using Arguments = std::vector<std::string>;
  using Translated = std::expected<Arguments, std::string>;
  const Arguments git = {"-o", "SendEnv=GIT_PROTOCOL", "-p", "2222", "host", "cmd"};
  const std::string refused =
      "Automatic Git cannot safely disable prompts for this SSH variant. Fetch manually or "
      "configure an OpenSSH-compatible ssh.variant.";
  struct Case {
    std::string name;
    Arguments arguments;
    bool automatic;
    Translated translated;
  };
  const Case cases[] = {
      {"ssh", git, false, git},
      {"ssh", git, true,
       Arguments{"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes", "-o",
                 "SendEnv=GIT_PROTOCOL", "-p", "2222", "host", "cmd"}},
      {"plink", git, false, Arguments{"-P", "2222", "host", "cmd"}},
      {"plink", git, true, Arguments{"-batch", "-P", "2222", "host", "cmd"}},
      {"tortoiseplink", git, false, Arguments{"-batch", "-P", "2222", "host", "cmd"}},
      {"tortoiseplink", git, true, Arguments{"-batch", "-batch", "-P", "2222", "host", "cmd"}},
      {"putty", git, false, Arguments{"-P", "2222", "host", "cmd"}},
      {"putty", git, true, std::unexpected(refused)},
      {"simple", {"host", "cmd"}, true, std::unexpected(refused)},
      {"simple", git, false, std::unexpected("The existing SSH variant does not support a port")},
      {"plink",
       {"-o", "ProxyCommand=x", "host"},
       false,
       std::unexpected("The existing SSH variant does not support this option")},
      {"plink", {"host", "-o"}, false, std::unexpected("Missing SSH option")},
      {"ssh", {"host", "-o"}, false, Arguments{"host", "-o"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate_ssh_arguments(ssh_variant_from_name(c.name), c.arguments, c.automatic),
              c.translated)
        << c.name << (c.automatic ? " automatic" : "");
  }
}

TEST(SshArguments, VariantNames) {
  struct Case {
    std::optional<std::string> variant;
    std::string command;
    std::string name;
  };
  const Case cases[] = {
      {std::nullopt, "\"C:/Program Files/PuTTY/PLINK.EXE\" -x", "plink"},
      {std::nullopt, "/opt/TortoisePlink", "tortoiseplink"},
      {std::nullopt, "putty", "putty"},
      {std::nullopt, "ssh -i key", "ssh"},
      {"Simple", "plink", "simple"},
      {"AUTO", "plink", "plink"},
      {"", "plink", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ssh_variant_name(c.variant, c.command), c.name);
  EXPECT_EQ(ssh_variant_from_name(""), SshVariant::Ssh);
  EXPECT_EQ(ssh_variant_from_name("openssh"), SshVariant::Ssh);
}

TEST(SshIdentityLog, TheKeyAcceptedBeforeTheSuccessLine) {
  const std::string fp = "SHA256:" + std::string(43, 'Q');
  const std::string accepted =
      "debug1: Server accepts key: /home/me/my keys/id_ed25519 ED25519 " + fp + " explicit\n";
  struct Case {
    std::string title;
    std::string log;
    std::optional<LoggedSshKey> key;
  };
  const Case cases[] = {
      {"file key", accepted + "debug1: Authentication succeeded (publickey).\n",
       LoggedSshKey{"/home/me/my keys/id_ed25519", fp}},
      {"agent key with carriage returns",
       "debug1: Server accepts key: me@laptop ED25519 " + fp +
           " agent\r\nAuthenticated to "
           "github.com ([127.0.0.1]:22) using \"publickey\".\r\n",
       LoggedSshKey{"me@laptop", fp}},
      {"success without a prefix", accepted + "Authenticated to x using \"publickey\".",
       LoggedSshKey{"/home/me/my keys/id_ed25519", fp}},
      {"acceptance after success", "debug1: Authentication succeeded (publickey).\n" + accepted,
       std::nullopt},
      {"no success line", accepted, std::nullopt},
      {"a later unreadable acceptance drops the candidate",
       accepted + "debug1: Server accepts key: nothing here\n"
                  "debug1: Authentication succeeded (publickey).\n",
       std::nullopt},
      {"short digest",
       "debug1: Server accepts key: /k ED25519 SHA256:QUFB\n"
       "debug1: Authentication succeeded (publickey).\n",
       std::nullopt},
      {"no blank before the type",
       "debug1: Server accepts key: ED25519 " + fp +
           "\n"
           "debug1: Authentication succeeded (publickey).\n",
       std::nullopt},
      {"password success", accepted + "Authenticated to x using \"password\".\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ssh_identity_log(c.log), c.key) << c.title;
}

TEST(SshIdentityLog, HeadAdvertisement) {
  const std::string id40(40, 'a');
  const std::string id64(64, 'F');
  struct Case {
    std::string output;
    bool head;
  };
  const Case cases[] = {
      {id40 + "\tHEAD\n", true},
      {id64 + "\tHEAD\r\n", true},
      {id40 + "\tHEAD", true},
      {id40 + "\tHEAD\n" + id40 + "\trefs/heads/main\n", false},
      {id40 + "\tHEAD \n", false},
      {id40.substr(1) + "\tHEAD\n", false},
      {id40.substr(1) + "g\tHEAD\n", false},
      {id40 + "\tHEAD\n\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_github_head_advertisement(c.output), c.head) << c.output;
}

}  // namespace
}  // namespace vellumark

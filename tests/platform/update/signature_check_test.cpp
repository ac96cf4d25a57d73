/*
 * Signs releases with keys made on the spot and checks that the program accepts them, then alters
 * the file, the signature or the key and expects a particular refusal. The path is the same
 * throughout: decode the public key, parse the signature text, then check it against the file's
 * bytes. Faults of form must stop at parsing, while a well-formed signature that does not fit must
 * pass parsing and fail the check. Both signature forms, over a hash of the file and over the file
 * itself, go through these tests. The last tests cover the public key setting and the version and
 * target read from a trusted comment.
 */
#include "platform/update/signature_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/update/release_claim.h"
#include "support/case_names.h"
#include "support/release_signing.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark::platform::update {
namespace {

using vellumark::testing::make_signing_key;
using vellumark::testing::public_key_setting;
using vellumark::testing::sign_release;
using vellumark::testing::SigningKey;

constexpr const char* kComment = "version:1.1.4 target:linux-x86_64";

// Gives a view and copies nothing, so the string must outlive the span and keep its size while the
// span is in use.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The line of a signature file at `index`, replaced.
std::string with_line(const std::string& signature, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line counts only once its newline is found, so text after the last newline would be dropped.
  // "a\nb\n" gives the two lines "a" and "b".
  for (std::size_t end; (end = signature.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(signature.substr(start, end - start));
  }
  // `at` throws when the text has fewer lines, so a wrong index fails the test loudly and does not
  // write out of range.
  lines.at(index) = line;
  std::string joined;
  // Each line gets its newline back, so the other lines of a signature file stay byte for byte the
  // same.
  for (const std::string& each : lines) joined += each + "\n";
  return joined;
}

// The parameter picks the signature form: true signs a hash of the file, false signs the file's
// bytes directly.
class SignatureCheck : public ::testing::TestWithParam<bool> {
 protected:
  SigningKey signer = make_signing_key();
  // Built from `signer`, so it has to be declared after it: members are initialized in the order
  // of their declaration.
  PublicKey key = *decode_public_key(public_key_setting(signer));
  std::string release = std::string(100000, 'r') + "release bytes";
};

TEST_P(SignatureCheck, HoldsForTheSignedFile) {
  auto signature = parse_signature(sign_release(release, signer, kComment, GetParam()));
  ASSERT_TRUE(signature) << signature.error();
  // The form is read from the signature text alone; the caller does not have to say which one was
  // used.
  EXPECT_EQ(signature->prehashed, GetParam());
  EXPECT_EQ(signature->trusted_comment, kComment);
  auto checked = check_signature(bytes_of(release), *signature, key);
  EXPECT_TRUE(checked) << checked.error();
}

// One alteration made after a correct signing, with the refusal it must lead to. `change` gets all
// three parts by reference and touches only what its case needs.
struct Tampering {
  const char* fault;
  // Changes the file, or the signature text, or the key: what an attacker or an accident did.
  std::function<void(std::string& file, std::string& signature, SigningKey& signer)> change;
  const char* says;
};

// The expected messages also fix the order of the checks: key id first, then the trusted comment's
// signature, then the file. A maintainer who reorders them will see other messages here even
// though the release is still refused.
const Tampering kTamperings[] = {
    {"FlippedByte", [](std::string& f, std::string&, SigningKey&) { f[500] ^= 1; },
     "the downloaded release does not match its signature"},
    {"Truncated", [](std::string& f, std::string&, SigningKey&) { f.resize(f.size() - 1); },
     "the downloaded release does not match its signature"},
    {"Lengthened", [](std::string& f, std::string&, SigningKey&) { f += '\0'; },
     "the downloaded release does not match its signature"},
    {"OtherKey",
     [](std::string& f, std::string& s, SigningKey&) {
       // A newly made key brings its own key id, so the refusal comes from comparing ids, before
       // the signature's bytes matter.
       s = sign_release(f, make_signing_key(), kComment, true);
     },
     "the release is signed with a key other than this program's update key"},
    {"OtherKeyWithOurKeyId",
     [](std::string& f, std::string& s, SigningKey& k) {
       SigningKey other = make_signing_key();
       // With the id copied, the id comparison passes and only the cryptographic check can tell
       // the keys apart. Neither of the two signatures fits now; the message shows that the
       // trusted comment's is checked first.
       other.key_id = k.key_id;
       s = sign_release(f, other, kComment, true);
     },
     "the release signature's trusted comment does not match its signature"},
    {"AlteredTrustedComment",
     [](std::string&, std::string& s, SigningKey&) {
       // Index 2 is the third line, the trusted comment. The file's own signature still holds, so
       // only the signature over the comment can reveal the new version number.
       s = with_line(s, 2, "trusted comment: version:1.1.5 target:linux-x86_64");
     },
     "the release signature's trusted comment does not match its signature"},
};

class TamperedRelease : public ::testing::TestWithParam<std::tuple<Tampering, bool>> {};

TEST_P(TamperedRelease, IsRefused) {
  const auto& [tampering, prehashed] = GetParam();
  SigningKey signer = make_signing_key();
  PublicKey key = *decode_public_key(public_key_setting(signer));
  std::string file = std::string(4096, 'v') + "new version";
  std::string signature_text = sign_release(file, signer, kComment, prehashed);
  // The alteration must come after signing, or the signature would simply cover the altered file.
  tampering.change(file, signature_text, signer);
  auto signature = parse_signature(signature_text);
  // The altered text must still parse; otherwise the refusal would come from its form and the
  // check below would go untested.
  ASSERT_TRUE(signature) << signature.error();
  auto checked = check_signature(bytes_of(file), *signature, key);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), tampering.says);
}

INSTANTIATE_TEST_SUITE_P(SignedForms, SignatureCheck, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Prehashed" : "Pure"; });

// Pairs each alteration with both forms, so the six entries give twelve tests, with names such as
// "FlippedBytePrehashed".
INSTANTIATE_TEST_SUITE_P(Faults, TamperedRelease,
                         ::testing::Combine(::testing::ValuesIn(kTamperings), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).fault) +
                                  (std::get<1>(info.param) ? "Prehashed" : "Pure");
                         });

// A signature text that is wrong in form. `text` derives it from a good one, so only the named
// part differs.
struct Malformed {
  const char* fault;
  std::function<std::string(const std::string& good)> text;
  const char* says;
};

class MalformedSignature : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedSignature, IsRefusedBeforeAnyCheck) {
  SigningKey signer = make_signing_key();
  std::string good = sign_release("file", signer, kComment, true);
  // No key and no file are handed over here: the text has to be refused by parsing alone.
  auto signature = parse_signature(GetParam().text(good));
  ASSERT_FALSE(signature);
  EXPECT_EQ(signature.error(), GetParam().says);
}

// "ThreeLines" starts its search at size - 2 to step over the final newline, finds the newline
// that ends the third line, and keeps the text up to and including it. "NoUntrustedComment" still
// has four lines, so the count alone does not make a signature file.
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedSignature,
    ::testing::Values(
        Malformed{"ThreeLines",
                  [](const std::string& g) { return g.substr(0, g.rfind('\n', g.size() - 2) + 1); },
                  "the release signature is not a four-line signature file"},
        Malformed{"NoUntrustedComment",
                  [](const std::string& g) { return with_line(g, 0, "comment: x"); },
                  "the release signature is not a four-line signature file"},
        Malformed{"NotBase64", [](const std::string& g) { return with_line(g, 1, "!!!!"); },
                  "the release signature is not valid base64"},
        Malformed{"OtherAlgorithm",
                  [](const std::string& g) {
                    // Valid base64, so the case gets past the decoding and is refused for what the
                    // bytes say.
                    std::string line = "RXg=";  // "Ex"
                    return with_line(g, 1, line);
                  },
                  "the release signature is not an Ed25519 signature"},
        Malformed{"ShortGlobalSignature",
                  [](const std::string& g) { return with_line(g, 3, "AAAA"); },
                  "the release signature's trusted comment signature has the wrong size"},
        Malformed{"ControlCharacterInComment",
                  [](const std::string& g) { return with_line(g, 2, "trusted comment: a\tb"); },
                  "the release signature's trusted comment holds control characters"}),
    [](const auto& info) { return std::string(info.param.fault); });

// The signer the journeys use: its key and signature pass the program's own check.
TEST(SignReleaseTool, SignsWhatTheProgramVerifies) {
  vellumark::testing::TempDir dir;
  std::string tool = vellumark::testing::built_program("tests/sign-release");
  // One key pair serves both signatures below, so the two forms are verified with the same public
  // key.
  auto made = vellumark::testing::run_program(
      {tool, "keygen", (dir / "secret.key").string(), (dir / "public.key").string()});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  std::string release = "release bytes\n";
  vellumark::testing::write_file(dir / "vellumark", release);
  for (bool pure : {false, true}) {
    std::vector<std::string> argv = {tool, "sign", (dir / "secret.key").string(),
                                     (dir / "vellumark").string(), kComment};
    // The tool uses the prehashed form unless told otherwise, hence the `!pure` expected further
    // down.
    if (pure) argv.push_back("--pure");
    auto signed_file = vellumark::testing::run_program(argv);
    ASSERT_EQ(signed_file.exit_status, 0) << signed_file.err;
    // The public key file is decoded just as it was read, so the tool must write it in the form
    // the program's setting takes.
    auto key = decode_public_key(vellumark::testing::read_file(dir / "public.key"));
    ASSERT_TRUE(key) << key.error();
    auto signature = parse_signature(signed_file.out);
    ASSERT_TRUE(signature) << signature.error();
    EXPECT_EQ(signature->prehashed, !pure);
    EXPECT_TRUE(check_signature(bytes_of(release), *signature, *key));
  }
}

TEST(PublicKey, TheConfiguredFormDecodesToKeyIdAndKey) {
  SigningKey signer = make_signing_key();
  auto key = decode_public_key(public_key_setting(signer));
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->key_id, signer.key_id);
  EXPECT_EQ(key->key, signer.public_key);
}

TEST(PublicKey, TheShippedKeyDecodes) {
  // The maker's key of the shipped program: base64 of a two-line key file, 152 characters.
  auto key = decode_public_key(
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDFEQTc3NzI2MzdDQTZDMzUKUldRMWJNbzNKbmVu"
      "SGVac1QzQmtIZ200R3hkWDVGMlhlL3VyQ1JXb0hkbGdicXRXMkF5MzNweXEK");
  ASSERT_TRUE(key) << key.error();
}

// Three stages of decoding with a message each: the length, the base64, and the lines inside. The
// third text is sound base64 and fails only because it holds one line instead of two.
TEST(PublicKey, OddKeysAreRefused) {
  EXPECT_EQ(decode_public_key("").error(), "the update public key is empty or too long");
  EXPECT_EQ(decode_public_key("%%%").error(), "the update public key is not valid base64");
  // base64 of "one line only\n"
  EXPECT_EQ(decode_public_key("b25lIGxpbmUgb25seQo=").error(),
            "the update public key is not a two-line public key file");
}

struct Claim {
  const char* comment;
  const char* version;  // nullptr: refused
  const char* target;
};

class ReleaseClaims : public ::testing::TestWithParam<Claim> {};

TEST_P(ReleaseClaims, NameVersionAndTarget) {
  auto claim = parse_release_claim(GetParam().comment);
  // A refused claim has no target to compare either, so the test ends before the null pointers are
  // used.
  if (GetParam().version == nullptr) {
    EXPECT_FALSE(claim);
    return;
  }
  ASSERT_TRUE(claim) << claim.error();
  EXPECT_EQ(claim->version, GetParam().version);
  EXPECT_EQ(claim->target, GetParam().target);
}

// The fields may come in any order and unknown ones such as "timestamp" are passed over. Version
// and target must both be there; a version given twice or left empty is refused, so a comment
// cannot be read in two ways.
INSTANTIATE_TEST_SUITE_P(
    Comments, ReleaseClaims,
    ::testing::Values(Claim{"version:1.1.4 target:linux-x86_64", "1.1.4", "linux-x86_64"},
                      Claim{"timestamp:1765000000 target:linux-x86_64 version:1.1.4", "1.1.4",
                            "linux-x86_64"},
                      Claim{"version:1.1.4", nullptr, nullptr},
                      Claim{"version:1.1.4 version:1.1.5 target:linux-x86_64", nullptr, nullptr},
                      Claim{"version: target:linux-x86_64", nullptr, nullptr},
                      Claim{"timestamp:1 file:vellumark", nullptr, nullptr},
                      Claim{"version 1.1.4 target linux-x86_64", nullptr, nullptr}),
    testing::NumberedBy<&Claim::comment>{});

}  // namespace
}  // namespace vellumark::platform::update

// sign-release: the release signer of the tests and journeys (never shipped).
//
//   sign-release keygen SECRET_OUT PUBLIC_OUT
//       a new key pair: the tests' secret key file, and the public key in the form the program
//       is configured with (base64 of the two-line public-key file, no line break)
//   sign-release sign SECRET FILE "version:1.1.4 target:linux-x86_64" [--pure]
//       the detached signature of FILE on standard output (over its BLAKE2b-512 hash unless
//       --pure signs the bytes themselves)
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "support/release_signing.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  using namespace vellumark::testing;
  try {
    std::string_view verb = argc > 1 ? argv[1] : "";
    if (verb == "keygen" && argc == 4) {
      SigningKey key = make_signing_key();
      write_file(argv[2], secret_key_file(key));
      write_file(argv[3], public_key_setting(key));
      return 0;
    }
    if (verb == "sign" && (argc == 5 || (argc == 6 && std::string_view(argv[5]) == "--pure"))) {
      SigningKey key = parse_secret_key_file(read_file(argv[2]));
      std::string signature = sign_release(read_file(argv[3]), key, argv[4], argc == 5);
      std::fputs(signature.c_str(), stdout);
      return 0;
    }
    std::fputs(
        "usage: sign-release keygen SECRET_OUT PUBLIC_OUT\n"
        "       sign-release sign SECRET FILE TRUSTED_COMMENT [--pure]\n",
        stderr);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sign-release: %s\n", error.what());
    return 1;
  }
}

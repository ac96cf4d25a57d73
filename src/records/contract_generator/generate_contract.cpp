// generate-contract records TYPES_TSV TABLE_TSV OUT_DIR
// generate-contract rows TYPES_TSV TABLE_TSV OUT_DIR
// generate-contract samples TYPES_TSV TABLE_TSV OUT_DIR
// generate-contract typescript TYPES_TSV TABLE_TSV TS_FILE (--check UPDATE_HINT | --write)
//
// Turns the command contract (the argument types and the command table) into the C++ argument
// records and decoders (records/...) and the table's rows (commands/command_rows.cpp) that the
// build compiles, into sample arguments for the tests, and into the interface's TypeScript
// argument types.
// The TypeScript file is kept in the source tree for the interface's own tools: --check fails
// when it differs from what the table says, --write brings it up to date. Runs at build time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/contract_generator/contract_emitters.h"
#include "records/contract_generator/contract_files.h"

namespace fs = std::filesystem;
using namespace vellumark::contract_generator;

namespace {

constexpr const char* kUsage =
    "usage: generate-contract records TYPES_TSV TABLE_TSV OUT_DIR\n"
    "       generate-contract rows TYPES_TSV TABLE_TSV OUT_DIR\n"
    "       generate-contract samples TYPES_TSV TABLE_TSV OUT_DIR\n"
    "       generate-contract typescript TYPES_TSV TABLE_TSV TS_FILE (--check HINT | --write)\n";

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "generate-contract: %s\n", message.c_str());
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes only a changed text, so that an unchanged table rebuilds nothing.
void write_if_changed(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  if (fs::exists(path, ignored) && read_file(path) == text) return;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) fail("cannot write " + path.string());
}

ArgumentTypes read_types(const fs::path& path) {
  auto types = read_argument_types(path.filename().string(), read_file(path));
  if (!types) fail(types.error());
  return std::move(*types);
}

std::vector<CommandRow> read_rows(const fs::path& path, const ArgumentTypes& types) {
  auto rows = read_command_table(path.filename().string(), read_file(path), types);
  if (!rows) fail(rows.error());
  return std::move(*rows);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && (args[0] == "records" || args[0] == "rows" || args[0] == "samples")) {
    ArgumentTypes types = read_types(args[1]);
    std::vector<CommandRow> rows = read_rows(args[2], types);
    fs::path out = args[3];
    if (args[0] == "rows") {
      write_if_changed(out / "commands/command_rows.cpp", command_rows_source(rows));
      return 0;
    }
    if (args[0] == "samples") {
      write_if_changed(out / "command_samples.h", command_samples_header(rows, types));
      return 0;
    }
    write_if_changed(out / "records/argument_types.h", argument_types_header(types));
    write_if_changed(out / "records/argument_types.cpp", argument_types_source(types));
    write_if_changed(out / "records/command_arguments.h", command_arguments_header(rows, types));
    write_if_changed(out / "records/command_arguments.cpp", command_arguments_source(rows, types));
    return 0;
  }
  bool check = args.size() == 6 && args[4] == "--check";
  bool write = args.size() == 5 && args[4] == "--write";
  if (args.size() >= 5 && args[0] == "typescript" && (check || write)) {
    ArgumentTypes types = read_types(args[1]);
    std::vector<CommandRow> rows = read_rows(args[2], types);
    fs::path file = args[3];
    std::string text = command_arguments_typescript(rows, types);
    if (write) {
      write_if_changed(file, text);
      return 0;
    }
    std::error_code ignored;
    if (!fs::exists(file, ignored) || read_file(file) != text) {
      fail(file.string() + " does not match the command table; " + args[5]);
    }
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}

#pragma once

// The files generated from the command contract: C++ decoders for the backend, TypeScript
// types for the interface. Each is one text; the generator writes it only when it changed.

#include <string>
#include <vector>

#include "records/contract_generator/contract_files.h"

namespace vellumark::contract_generator {

// records/argument_types.{h,cpp}: the text rules, the argument enums (their specs and typed
// C++ enums) and the argument records with their decoders.
std::string argument_types_header(const ArgumentTypes& types);
std::string argument_types_source(const ArgumentTypes& types);

// records/command_arguments.{h,cpp}: one argument struct per command with its decoder. They
// sit beside the argument types, below every domain library, so that a work function may take
// its command's arguments as they are.
std::string command_arguments_header(const std::vector<CommandRow>& rows,
                                     const ArgumentTypes& types);
std::string command_arguments_source(const std::vector<CommandRow>& rows,
                                     const ArgumentTypes& types);

// commands/command_rows.cpp: the rows of the table, each with the validation of its arguments.
std::string command_rows_source(const std::vector<CommandRow>& rows);

// command_samples.h, for the tests: every row with arguments its decoder accepts, and the text
// rule of each of its string arguments.
std::string command_samples_header(const std::vector<CommandRow>& rows, const ArgumentTypes& types);

// ui/src/ipc/generated/commandArguments.ts: the argument types of every command.
std::string command_arguments_typescript(const std::vector<CommandRow>& rows,
                                         const ArgumentTypes& types);

}  // namespace vellumark::contract_generator

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vellumark::records {

// How many members the array form of an argument record holds (the records that arrive as
// arguments and the records nested in them); nullopt for a record not listed.
std::optional<std::size_t> argument_record_member_count(std::string_view record_name);

}  // namespace vellumark::records

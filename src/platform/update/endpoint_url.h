#pragma once

#include <string>
#include <string_view>

namespace vellumark::platform::update {

// The endpoint template with "{{current_version}}", "{{target}}" and "{{arch}}" replaced by the
// values, each percent-encoded for a query.
std::string expand_endpoint(std::string_view endpoint_template, std::string_view current_version,
                            std::string_view target, std::string_view arch);

// "https://host[:port]" of an address, or empty when it has none.
std::string origin_of(std::string_view url);

}  // namespace vellumark::platform::update

#pragma once

#include <string>

namespace vellumark::records {

// A finite double in the shortest digits that read back as the same number, laid out as the
// JSON writer and the reader's messages show it: "1.5", "2.0", "-0.0", "0.0001",
// "1000000000000000.0", "1e16", "1.5e-7", "5e-324". Not finite: "null".
std::string float_text(double value);

}  // namespace vellumark::records

#pragma once

#include <string>
#include <vector>

#include "window_session.h"

namespace vellumark::e2e {

// What the accessibility engine found on one screen, checked in both themes: colour contrast
// and controls without a name. The full report is saved beside the screenshot as
// "<screen>.axe.json".
struct AccessibilityReport {
  // False when the page could not be checked; `problem` says why. A native prompt that is open
  // leaves the page unchecked on purpose: the driver would dismiss it to run a script.
  bool checked = false;
  bool prompt_open = false;
  std::string problem;
  // One line per offending element: theme, rule, element and what is wrong.
  std::vector<std::string> violations;
};

AccessibilityReport check_accessibility(WindowSession& session, const std::string& screen);

// The lines of a report for a failure message.
std::string describe(const AccessibilityReport& report);

}  // namespace vellumark::e2e

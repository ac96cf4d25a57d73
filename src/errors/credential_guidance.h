#pragma once

#include <string>

namespace vellumark {

// Appends the paragraph that tells the user how to refresh an HTTPS credential outside the
// application, when the error text is an HTTPS credential failure; otherwise the text stays
// as it is. Credentials inside URLs are masked first, whatever the text.
std::string add_https_credential_guidance(std::string text);

}  // namespace vellumark

namespace vellumark {

class AppError;

// The message a command answers for an error of the git and repository layer: its text, with
// the credential paragraph where it applies.
std::string app_error_to_ui_message(const AppError& error);

}  // namespace vellumark

/*
 * Builds the NUL-separated commit record from the raw text of a commit object in one forward pass.
 * The header lines are read up to the first empty line, then come blank lines, the subject
 * paragraph, more blank lines and the body. take_line moves a view along the text, and the people,
 * parents and body stay views into the caller's object until they are appended to the record.
 */
#include "history/inspection/commit_object_record.h"

#include <vector>

namespace vellumark {
namespace {

// Fields a line does not supply stay empty, so a commit without such a header still fills its
// places in the record.
struct Person {
  std::string_view name;
  std::string_view email;
  std::string_view time;
};

// "Name <email> 1700000000 +0000"
Person parse_person(std::string_view line) {
  Person person;
  // The outermost brackets delimit the address: "A <x>y> 5 +0000" gives the e-mail "x>y" and the
  // time "5".
  std::size_t open = line.find('<');
  std::size_t close = line.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    person.name = line;
    return person;
  }
  person.name = line.substr(0, open);
  while (person.name.ends_with(' ')) person.name.remove_suffix(1);
  person.email = line.substr(open + 1, close - open - 1);
  std::string_view rest = line.substr(close + 1);
  while (rest.starts_with(' ')) rest.remove_prefix(1);
  person.time = rest.substr(0, rest.find(' '));
  return person;
}

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

// The next line of the text (without its line feed); advances the text past it.
std::string_view take_line(std::string_view& text) {
  std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

}  // namespace

std::string commit_object_metadata_record(std::string_view id, std::string_view short_id,
                                          std::string_view object) {
  std::string_view rest = object;
  std::vector<std::string_view> parents;
  Person author;
  Person committer;
  while (!rest.empty()) {
    std::string_view line = take_line(rest);
    // Only a truly empty line ends the headers; one holding a space is a header continuation, as
    // in a signature. Such continuation lines begin with a space, so none of the prefixes below
    // can match them.
    if (line.empty()) break;
    if (line.starts_with("parent ")) parents.push_back(line.substr(7));
    if (line.starts_with("author ")) author = parse_person(line.substr(7));
    if (line.starts_with("committer ")) committer = parse_person(line.substr(10));
  }
  while (!rest.empty()) {
    // Reading ahead on a copy leaves the first non-blank line in rest for the next step.
    std::string_view probe = rest;
    if (!is_blank_line(take_line(probe))) break;
    rest = probe;
  }
  std::string subject;
  while (!rest.empty()) {
    std::string_view probe = rest;
    std::string_view line = take_line(probe);
    if (is_blank_line(line)) break;
    rest = probe;
    // Only the end of the line is trimmed; leading blanks stay in the subject.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    if (!subject.empty()) subject += ' ';
    subject.append(line);
  }
  while (!rest.empty()) {
    std::string_view probe = rest;
    if (!is_blank_line(take_line(probe))) break;
    rest = probe;
  }

  std::string record;
  auto field = [&](std::string_view value) {
    record.append(value);
    record.push_back('\0');
  };
  field(id);
  field(short_id);
  std::string parent_text;
  for (std::string_view parent : parents) {
    if (!parent_text.empty()) parent_text += ' ';
    parent_text.append(parent);
  }
  field(parent_text);
  field(author.name);
  field(author.email);
  field(author.time);
  field(committer.name);
  field(committer.email);
  field(committer.time);
  field(subject);
  // The empty signature fields must still be written: they bring the separators to thirteen, which
  // keeps the body in fourteenth place.
  field("");
  field("");
  field("");
  record.append(rest);
  return record;
}

}  // namespace vellumark

/*
 * Gathers checked ids in one buffer and splits it back into views.
 */
#include "history/listed_ids.h"

#include "git_command/verbs/git_rev_parse.h"

namespace vellumark {

bool ListedIds::add(std::string_view id) {
  if (!is_full_object_id(id)) return false;
  text_.append(id);
  text_.push_back('\n');
  ++count_;
  return true;
}

std::vector<std::string_view> ListedIds::ids() const {
  std::vector<std::string_view> ids;
  ids.reserve(count_);
  std::string_view rest = text_;
  while (!rest.empty()) {
    // Always found, since `add` ends each id with one; `npos + 1` would be 0 and loop forever.
    std::size_t end = rest.find('\n');
    ids.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return ids;
}

}  // namespace vellumark

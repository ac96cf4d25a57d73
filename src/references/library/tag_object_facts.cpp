#include "references/library/tag_object_facts.h"

#include <memory>
#include <optional>
#include <string>

#include "errors/try.h"
#include "libgit2/handles.h"
#include "libgit2/refusal.h"

namespace vellumark {
namespace {

using libgit2::acquire;
using libgit2::refuse;
using libgit2::refuse_with_library_error;

std::string key(const git_oid& id) { return {reinterpret_cast<const char*>(id.id), GIT_OID_RAWSZ}; }

// The object's type from its header alone; nothing when it cannot be read.
std::optional<git_object_t> object_type(git_odb* odb, const git_oid& id) {
  std::size_t size = 0;
  git_object_t type = GIT_OBJECT_INVALID;
  if (git_odb_read_header(&size, &type, odb, &id) != 0) return std::nullopt;
  return type;
}

}  // namespace

Result<TagObjectFacts> tag_object_facts(git_repository* repository, git_odb* odb, const git_oid& id,
                                        KeptTagObjects& kept) {
  if (std::shared_ptr<const TagObjectFacts> known = kept.facts.find(key(id))) {
    // As a reading of it would, a kept object must still be there.
    if (!git_odb_exists(odb, &id)) return refuse("Missing reference target");
    return *known;
  }
  TagObjectFacts facts;
  // A lightweight tag's commit is not read whole: its type is all decorations need.
  std::optional<git_object_t> type = object_type(odb, id);
  if (!type) return refuse_with_library_error();
  if (*type == GIT_OBJECT_TAG) {
    libgit2::Tag tag = VM_TRY(acquire<libgit2::Tag>(git_tag_lookup, repository, &id));
    facts.annotated = true;
    facts.peeled = *git_tag_target_id(tag.get());
    // By the object named, not by the type the tag claims for it.
    std::optional<git_object_t> named = object_type(odb, facts.peeled);
    if (!named) return refuse_with_library_error();
    facts.names_a_tag = *named == GIT_OBJECT_TAG;
  }
  kept.facts.store(key(id), std::make_shared<const TagObjectFacts>(facts));
  return facts;
}

}  // namespace vellumark

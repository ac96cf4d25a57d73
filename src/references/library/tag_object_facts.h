#pragma once

// What the object a tag reference names is, for decorating commits: a tag object and what it
// names, or not a tag object at all (a lightweight tag). An object never changes, so once read
// this is kept by its id in the repository's caches: a tag packed-refs does not peel is read
// once, not again at every change of the repository's references.

#include <string>

#include <git2.h>

#include "errors/app_error.h"
#include "lib/bounded_cache.h"

namespace vellumark {

struct TagObjectFacts {
  bool annotated = false;    // a tag object; else the commit (or tree, or blob) itself
  git_oid peeled{};          // what a tag object names
  bool names_a_tag = false;  // a tag object that names another
};

// The facts one repository's readings kept, by the object's raw id.
class KeptTagObjects {
 public:
  // Far more tags than a repository holds.
  static constexpr std::size_t kMostKept = 200'000;
  BoundedCache<std::string, TagObjectFacts> facts{kMostKept, kMostKept};
};

// The facts of the object `id`: kept ones while the object is still there, else read from
// `odb`, the type alone unless it is a tag object, and kept. Refuses an object that cannot be
// read.
Result<TagObjectFacts> tag_object_facts(git_repository* repository, git_odb* odb, const git_oid& id,
                                        KeptTagObjects& kept);

}  // namespace vellumark

#pragma once

// What the object a tag reference names is, for decorating commits: a tag object and what it
// names, or not a tag object at all (a lightweight tag). An object never changes, so once read
// this is kept by its id for the rest of the process: a tag packed-refs does not peel is read
// once, not again at every change of the repository's references.

#include <git2.h>

#include "errors/app_error.h"

namespace vellumark {

struct TagObjectFacts {
  bool annotated = false;    // a tag object; else the commit (or tree, or blob) itself
  git_oid peeled{};          // what a tag object names
  bool names_a_tag = false;  // a tag object that names another
};

// The facts of the object `id`: kept ones while the object is still there, else read from
// `odb`, the type alone unless it is a tag object. Refuses an object that cannot be read.
Result<TagObjectFacts> tag_object_facts(git_repository* repository, git_odb* odb,
                                        const git_oid& id);

// Forgets every kept fact (tests).
void forget_tag_object_facts();

}  // namespace vellumark

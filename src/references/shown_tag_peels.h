#pragma once

// What show-ref told of a repository's tags at its last reading, kept so that a reading after a
// change that moved no tag need not run it again. show-ref's answer for a tag is fixed by the
// tag's name and the object it names: the object's own peel, or the line packed-refs keeps for
// the name, which git writes from the object and which whoever shows the tag confirms. So while
// every tag still names the object it named then, the answer stands; loose tags are then not
// read again at every change of the references.

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace vellumark {

// A tag's full name and the object it names, as for-each-ref lists them.
using ListedTag = std::pair<std::string, std::string>;
// Full name to the object show-ref says the tag peels to (annotated tags only).
using PeeledTags = std::unordered_map<std::string, std::string>;

// One repository's kept answer, in its entry of the repository caches.
class ShownTagPeels {
 public:
  // Whether an answer is kept at all.
  bool keeps() const;

  // The kept answer, where the repository's tags are exactly those it was given for.
  std::optional<PeeledTags> kept(std::span<const ListedTag> tags) const;

  void keep(std::span<const ListedTag> tags, const PeeledTags& peeled);

 private:
  struct Answer {
    std::unordered_map<std::string, std::string> objects;  // full name to the object it names
    PeeledTags peeled;
  };
  mutable std::mutex lock_;
  std::shared_ptr<const Answer> answer_;
};

}  // namespace vellumark

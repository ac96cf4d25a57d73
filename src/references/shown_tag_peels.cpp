/*
 * Holds the last answer behind a shared pointer that is replaced whole and not edited, so
 * comparing and copying can run outside the mutex.
 */
#include "references/shown_tag_peels.h"

namespace vellumark {

bool ShownTagPeels::keeps() const {
  std::lock_guard guard(lock_);
  return answer_ != nullptr;
}

std::optional<PeeledTags> ShownTagPeels::kept(std::span<const ListedTag> tags) const {
  std::shared_ptr<const Answer> kept;
  {
    std::lock_guard guard(lock_);
    // The copied pointer keeps this answer alive if keep replaces it meanwhile.
    kept = answer_;
  }
  // The loop alone would miss a deleted tag: with A and B kept, a list of just A matches
  // throughout.
  if (!kept || kept->objects.size() != tags.size()) return std::nullopt;
  for (const auto& [name, object] : tags) {
    auto found = kept->objects.find(name);
    if (found == kept->objects.end() || found->second != object) return std::nullopt;
  }
  return kept->peeled;
}

void ShownTagPeels::keep(std::span<const ListedTag> tags, const PeeledTags& peeled) {
  auto answer = std::make_shared<Answer>();
  for (const auto& [name, object] : tags) {
    answer->objects.emplace(name, object);
    // Only what the listed tags need: show-ref also answers for names below them.
    if (auto found = peeled.find(name); found != peeled.end()) answer->peeled.emplace(*found);
  }
  std::lock_guard guard(lock_);
  answer_ = std::move(answer);
}

}  // namespace vellumark

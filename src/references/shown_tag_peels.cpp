#include "references/shown_tag_peels.h"

#include <memory>

#include "lib/bounded_cache.h"

namespace vellumark {
namespace {

struct KeptAnswer {
  std::unordered_map<std::string, std::string> objects;  // full name to the object it names
  PeeledTags peeled;
};

// A few dozen repositories in a session; a thousand tags of one are a few hundred kilobytes.
BoundedCache<std::string, KeptAnswer>& kept_answers() {
  static BoundedCache<std::string, KeptAnswer> answers(32, 32);
  return answers;
}

}  // namespace

bool keeps_tag_peels(const std::filesystem::path& repository) {
  return kept_answers().find(repository.native()) != nullptr;
}

std::optional<PeeledTags> kept_tag_peels(const std::filesystem::path& repository,
                                         std::span<const ListedTag> tags) {
  std::shared_ptr<const KeptAnswer> kept = kept_answers().find(repository.native());
  if (!kept || kept->objects.size() != tags.size()) return std::nullopt;
  for (const auto& [name, object] : tags) {
    auto found = kept->objects.find(name);
    if (found == kept->objects.end() || found->second != object) return std::nullopt;
  }
  return kept->peeled;
}

void keep_tag_peels(const std::filesystem::path& repository, std::span<const ListedTag> tags,
                    const PeeledTags& peeled) {
  auto answer = std::make_shared<KeptAnswer>();
  for (const auto& [name, object] : tags) {
    answer->objects.emplace(name, object);
    // Only what the listed tags need: show-ref also answers for names below them.
    if (auto found = peeled.find(name); found != peeled.end()) answer->peeled.emplace(*found);
  }
  kept_answers().store(repository.native(), std::move(answer));
}

void forget_tag_peels() { kept_answers().clear(); }

}  // namespace vellumark

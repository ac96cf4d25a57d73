#include "references/shown_tag_peels.h"

#include <map>
#include <mutex>

namespace vellumark {
namespace {

constexpr std::size_t kRepositoriesKept = 32;

struct KeptAnswer {
  std::unordered_map<std::string, std::string> objects;  // full name to the object it names
  PeeledTags peeled;
};

struct KeptAnswers {
  std::mutex lock;
  std::map<std::string, KeptAnswer> by_repository;
};

KeptAnswers& kept_answers() {
  static KeptAnswers answers;
  return answers;
}

}  // namespace

bool keeps_tag_peels(const std::filesystem::path& repository) {
  KeptAnswers& answers = kept_answers();
  std::lock_guard guard(answers.lock);
  return answers.by_repository.contains(repository.native());
}

std::optional<PeeledTags> kept_tag_peels(const std::filesystem::path& repository,
                                         std::span<const ListedTag> tags) {
  KeptAnswers& answers = kept_answers();
  std::lock_guard guard(answers.lock);
  auto found = answers.by_repository.find(repository.native());
  if (found == answers.by_repository.end() || found->second.objects.size() != tags.size())
    return std::nullopt;
  for (const auto& [name, object] : tags) {
    auto kept = found->second.objects.find(name);
    if (kept == found->second.objects.end() || kept->second != object) return std::nullopt;
  }
  return found->second.peeled;
}

void keep_tag_peels(const std::filesystem::path& repository, std::span<const ListedTag> tags,
                    const PeeledTags& peeled) {
  KeptAnswer answer;
  for (const auto& [name, object] : tags) answer.objects.emplace(name, object);
  // Only what the listed tags need: show-ref also answers for names below them.
  for (const auto& [name, object] : tags)
    if (auto found = peeled.find(name); found != peeled.end()) answer.peeled.emplace(*found);
  KeptAnswers& answers = kept_answers();
  std::lock_guard guard(answers.lock);
  if (answers.by_repository.size() >= kRepositoriesKept &&
      !answers.by_repository.contains(repository.native()))
    answers.by_repository.clear();
  answers.by_repository.insert_or_assign(repository.native(), std::move(answer));
}

void forget_tag_peels() {
  KeptAnswers& answers = kept_answers();
  std::lock_guard guard(answers.lock);
  answers.by_repository.clear();
}

}  // namespace vellumark

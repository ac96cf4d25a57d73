#include "hosting/pr_details/linked_tickets.h"

namespace vellumark::hosting {

GhResult<LinkedTicketsPage> query_hosting_linked_tickets_work(const std::string&, std::uint64_t) {
  return std::unexpected(std::string("Linked issues are not available yet."));
}

}  // namespace vellumark::hosting

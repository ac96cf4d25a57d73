#pragma once

// The JSON form of a pull request's linked tickets, described once for the writer and the
// interface's types.

#include "hosting/pr_details/linked_tickets.h"
#include "hosting/pull_request_summary_records.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<LinkedTicket>) {
  using T = LinkedTicket;
  return records::describe<T>("LinkedTicket", records::field("provider", &T::provider),
                              records::field("key", &T::key), records::field("title", &T::title),
                              records::field("state", &T::state), records::field("url", &T::url));
}

constexpr auto record_description(records::Tag<LinkedTicketsPage>) {
  using P = LinkedTicketsPage;
  return records::describe<P>("LinkedTicketsPage", records::field("tickets", &P::tickets),
                              records::field("complete", &P::complete));
}

}  // namespace vellumark::hosting

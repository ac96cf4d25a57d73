// A row's "Linked issues", loaded when expanded.
import { useEffect, useState } from "react";
import { inlineFailureText } from "../../ipc";
import { copyLink, openOnGitHub } from "../HostingSections";
import type { LinkedTicketsPage, PullRequestListItem } from "./pullRequestRecords";
import { loadLinkedTickets } from "./pullRequestService";

export function LinkedIssues({ item }: { item: PullRequestListItem }) {
  const [open, setOpen] = useState(false);
  const [page, setPage] = useState<LinkedTicketsPage | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!open) return;
    let current = true;
    setError(null);
    loadLinkedTickets(item.repository, item.number, item.updatedAt).then(
      (loaded) => current && setPage(loaded),
      (failure: unknown) => current && setError(inlineFailureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [open, item.repository, item.number, item.updatedAt]);
  return (
    <div className="pr-linked" onClick={(event) => event.stopPropagation()}>
      <button type="button" className="pr-linked-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        Linked issues
      </button>
      {open && (
        <div className="pr-linked-list">
          {error ? (
            <p className="pr-error">{error}</p>
          ) : !page ? (
            <span className="spinner" aria-hidden="true" />
          ) : page.tickets.length === 0 ? (
            <p>No linked GitHub issues.</p>
          ) : (
            <ul>
              {page.tickets.map((ticket) => (
                <li key={ticket.key}>
                  <span>{`${ticket.key} · ${ticket.title} · ${ticket.state === "OPEN" ? "Open" : "Closed"}`}</span>
                  <button type="button" className="secondary small" onClick={() => openOnGitHub(ticket.url)}>
                    Open on GitHub
                  </button>
                  <button type="button" className="secondary small" onClick={() => copyLink(ticket.url)}>
                    Copy link
                  </button>
                </li>
              ))}
            </ul>
          )}
          {page && !page.complete && <p>Showing the first 25 linked issues. Open the pull request on GitHub for the full list.</p>}
        </div>
      )}
    </div>
  );
}

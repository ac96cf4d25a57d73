// The pull-request table's rows: the first page for the query, later pages on "Load more", a
// refresh that forgets the comparisons, and once a minute across organizations while the window
// is visible. Each read runs under a version; an answer for an older one is dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { firstInboxPage, nextInboxPage, type InboxQuery, type InboxState } from "./inboxPages";
import { askInbox, comparisonCache } from "./pullRequestService";

const REFRESH_MS = 60_000;
const KNOWN_KEY = "github";
// The viewer and organizations last read, so that a new query starts from them.
const known = new Map<string, Pick<InboxState, "viewer" | "organizations">>();

export const knownOrganizations = () => known.get(KNOWN_KEY)?.organizations ?? [];

export function usePullRequestInbox(inboxQuery: InboxQuery, repository: string | null) {
  const [inbox, setInbox] = useState<InboxState | null>(null);
  const [loading, setLoading] = useState(false);
  const [now, setNow] = useState(Date.now);
  const version = useRef(0);
  const loadedAt = useRef(0);
  const queryKey = JSON.stringify(inboxQuery);
  const queryRef = useRef(inboxQuery);
  queryRef.current = inboxQuery;

  const load = useCallback((keepRows: boolean) => {
    const mine = ++version.current;
    const asked = queryRef.current;
    setLoading(true);
    if (!keepRows) setInbox(null);
    void firstInboxPage(askInbox, asked, known.get(KNOWN_KEY) ?? { viewer: null, organizations: [] }).then((next) => {
      if (mine !== version.current) return;
      if (next.viewer !== null || next.organizations.length > 0) known.set(KNOWN_KEY, { viewer: next.viewer, organizations: next.organizations });
      loadedAt.current = Date.now();
      setInbox(next);
      setLoading(false);
    });
  }, []);

  useEffect(() => {
    load(false);
  }, [queryKey, load]);

  // The all-organizations view refreshes once a minute while the window is visible.
  useEffect(() => {
    const timer = setInterval(() => {
      setNow(Date.now());
      if (repository || document.visibilityState === "hidden" || version.current === 0) return;
      if (Date.now() - loadedAt.current >= REFRESH_MS) load(true);
    }, REFRESH_MS);
    return () => clearInterval(timer);
  }, [repository, load]);

  const loadMore = () => {
    if (!inbox) return;
    const mine = ++version.current;
    setLoading(true);
    void nextInboxPage(askInbox, queryRef.current, inbox).then((next) => {
      if (mine !== version.current) return;
      setInbox(next);
      setLoading(false);
    });
  };

  const refresh = () => {
    comparisonCache.expire(repository ?? undefined);
    load(true);
  };
  return { inbox, loading, now, queryKey, loadMore, refresh };
}

// "Recent conversations" on a new agent tab's start surface: a search box, the repository
// filter and one button per earlier conversation that resumes it, 20 at first and 20 more on
// request. The list asks again when the tab, agent, search, filter or activity list changes.
import { useEffect, useRef, useState } from "react";
import type { AgentKind, AgentSessionSummary } from "../workspace/agentWorkspaceTypes";
import type { AgentSessionActivityRecord } from "./activityRecords";
import type { EarlierConversation, EarlierConversationsRequest } from "./earlierConversations";
import {
  AUTO_LOAD_MARGIN_PX,
  FIRST_PAGE_SIZE,
  MAX_SEARCH_LENGTH,
  SEARCH_DEBOUNCE_MS,
  canLoadMore,
  conversationRowTexts,
  conversationsAfterFailure,
  emptyListText,
  loadMoreText,
  nextLimit,
  repositoryFilterTitle,
  searchLabel,
} from "./earlierConversationsList";
import { useAgentSessionActivity } from "./useAgentSessionActivity";
import "./conversations.css";

export type EarlierConversationsQueryFunction = (
  request: EarlierConversationsRequest,
  activity: readonly AgentSessionActivityRecord[],
) => Promise<EarlierConversation[]>;

interface Props {
  tabId: number;
  agent: AgentKind;
  /** The tab's folder: its repository or the empty origin. */
  cwd: string;
  query: EarlierConversationsQueryFunction;
  onResume: (summary: AgentSessionSummary, emptyOrigin: boolean) => void;
}

interface ListState {
  /** The tab, agent and folder the rows belong to. */
  scope: string;
  /** The query the limit belongs to: the scope, the search and the filter. */
  key: string;
  limit: number;
  conversations: EarlierConversation[];
  loading: boolean;
}

export function EarlierConversations({ tabId, agent, cwd, query, onResume }: Props) {
  const activity = useAgentSessionActivity();
  const [searchText, setSearchText] = useState("");
  const [search, setSearch] = useState("");
  const [repoOnly, setRepoOnly] = useState(true);
  // A new tab, agent, folder, search or filter starts again from the first page; the rows shown
  // stay while a new search runs, but never those of another tab or agent.
  const scope = JSON.stringify([tabId, agent, cwd]);
  const key = JSON.stringify([scope, search, repoOnly]);
  const [list, setList] = useState<ListState>({ scope, key, limit: FIRST_PAGE_SIZE, conversations: [], loading: true });
  const limit = list.key === key ? list.limit : FIRST_PAGE_SIZE;
  const queryRef = useRef(query);
  queryRef.current = query;
  const scroller = useRef<HTMLDivElement>(null);
  const loadMore = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const timer = window.setTimeout(() => setSearch(searchText), SEARCH_DEBOUNCE_MS);
    return () => window.clearTimeout(timer);
  }, [searchText]);

  useEffect(() => {
    let current = true;
    const kept = (state: ListState) => (state.scope === scope ? state.conversations : []);
    setList((state) => ({ scope, key, limit, conversations: kept(state), loading: true }));
    queryRef.current({ agent, cwd, searchQuery: search, repoOnly, limit }, activity).then(
      (conversations) => {
        if (current) setList({ scope, key, limit, conversations, loading: false });
      },
      () => {
        if (current) setList((state) => ({ scope, key, limit, conversations: conversationsAfterFailure(kept(state), limit), loading: false }));
      },
    );
    return () => {
      current = false;
    };
  }, [scope, key, limit, agent, cwd, search, repoOnly, activity]);

  const shown = list.scope === scope ? list.conversations : [];
  const loading = list.key !== key || list.loading;
  const more = canLoadMore(shown.length, limit);
  const showMore = more && shown.length > 0;
  const requestMore = () => {
    if (!loading && more) setList((state) => (state.key === key ? { ...state, limit: nextLimit(state.limit), loading: true } : state));
  };
  const requestMoreRef = useRef(requestMore);
  requestMoreRef.current = requestMore;

  // "Load more conversations" loads by itself when it comes into view while the user scrolls.
  useEffect(() => {
    const root = scroller.current;
    const target = loadMore.current;
    if (!root || !target || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && root.scrollTop > 0) requestMoreRef.current();
      },
      { root, rootMargin: `${AUTO_LOAD_MARGIN_PX}px` },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [showMore]);

  const now = Date.now();
  return (
    <section className="earlier-conversations" aria-label="Recent conversations">
      <header className="earlier-conversations-header">
        <h3>Recent conversations</h3>
        <input
          type="search"
          className="earlier-conversations-search"
          placeholder="Search…"
          aria-label={searchLabel(agent)}
          maxLength={MAX_SEARCH_LENGTH}
          value={searchText}
          onChange={(event) => setSearchText(event.target.value.slice(0, MAX_SEARCH_LENGTH))}
        />
        <button
          type="button"
          className={`earlier-conversations-filter${repoOnly ? " is-active" : ""}`}
          aria-pressed={repoOnly}
          aria-label={repositoryFilterTitle(repoOnly)}
          title={repositoryFilterTitle(repoOnly)}
          onClick={() => setRepoOnly((value) => !value)}
        >
          <span aria-hidden="true">{repoOnly ? "This repository" : "All repositories"}</span>
        </button>
      </header>
      <div className="earlier-conversations-list" ref={scroller}>
        {shown.length === 0 && loading && <p className="earlier-conversations-note">Loading…</p>}
        {shown.length === 0 && !loading && <p className="earlier-conversations-note">{emptyListText(search)}</p>}
        {shown.map((conversation) => {
          const texts = conversationRowTexts(conversation, now);
          return (
            <button
              key={conversation.id}
              type="button"
              className="earlier-conversation"
              title={texts.sessionId}
              onClick={() => onResume(conversation, conversation.emptyOrigin === true)}
            >
              <span className="earlier-conversation-label">{texts.label}</span>
              {texts.lastMessage && <span className="earlier-conversation-message">{texts.lastMessage}</span>}
              <span className="earlier-conversation-meta">
                {texts.origin && <span className="earlier-conversation-origin">{texts.origin}</span>}
                <span className="earlier-conversation-id">{texts.sessionId}</span>
                <span className="earlier-conversation-age">{texts.age}</span>
              </span>
            </button>
          );
        })}
        {showMore && (
          <button ref={loadMore} type="button" className="earlier-conversations-more" disabled={loading} onClick={requestMore}>
            {loadMoreText(loading)}
          </button>
        )}
      </div>
    </section>
  );
}

// Loading the pull-request table's rows: one search per organization (or one for the viewer's
// own), each continued with its own cursor until GitHub has no more pages.
import { inlineFailureText } from "../../ipc/failurePresentation";
import type { PullRequestInboxPage, PullRequestListItem } from "./pullRequestRecords";
import { mergePullRequests, type Scope } from "./pullRequestTable";

export interface InboxRequest {
  after: string | null;
  organization: string | null;
  closed: boolean;
  search: string | null;
  authors: string[];
  repository: string | null;
}

export interface InboxQuery {
  scope: Scope;
  /** The organization the filter or the view chose, else every organization of the viewer. */
  organization: string | null;
  closed: boolean;
  search: string | null;
  authors: string[];
  repositoryName: string | null;
}

interface Stream {
  organization: string | null;
  cursor: string | null;
  done: boolean;
}

export interface InboxState {
  rows: PullRequestListItem[];
  viewer: string | null;
  organizations: string[];
  streams: Stream[];
  errors: string[];
}

export const hasMorePages = (state: InboxState) => state.streams.some((stream) => !stream.done);


type Ask = (request: InboxRequest) => Promise<PullRequestInboxPage>;

async function askStreams(ask: Ask, query: InboxQuery, state: InboxState): Promise<InboxState> {
  let { rows, viewer, organizations } = state;
  const errors: string[] = [];
  const streams = await Promise.all(
    state.streams.map(async (stream) => {
      if (stream.done) return stream;
      try {
        const page = await ask({
          after: stream.cursor,
          organization: stream.organization,
          closed: query.closed,
          search: query.search,
          authors: query.authors,
          repository: stream.organization === null ? null : query.repositoryName,
        });
        rows = mergePullRequests(rows, page.pullRequests);
        viewer ??= page.viewer;
        if (organizations.length === 0) organizations = page.organizations;
        return { ...stream, cursor: page.endCursor, done: !page.hasNextPage || page.endCursor === null };
      } catch (failure) {
        errors.push(stream.organization === null ? inlineFailureText(failure) : `Could not load ${stream.organization}: ${inlineFailureText(failure)}`);
        return stream;
      }
    }),
  );
  return { rows, viewer, organizations, streams, errors };
}

/** The first page of a query; `known` gives the viewer and organizations learnt before. */
export async function firstInboxPage(ask: Ask, query: InboxQuery, known: Pick<InboxState, "viewer" | "organizations">): Promise<InboxState> {
  let base: InboxState = { rows: [], viewer: known.viewer, organizations: [...known.organizations], streams: [], errors: [] };
  if (query.scope === "yours") return askStreams(ask, query, { ...base, streams: [{ organization: null, cursor: null, done: false }] });
  if (query.organization === null && base.organizations.length === 0) {
    // The organizations come with any page; the viewer's own search tells them.
    const learnt = await askStreams(ask, { ...query, scope: "yours" }, { ...base, streams: [{ organization: null, cursor: null, done: false }] });
    if (learnt.errors.length > 0) return { ...base, errors: learnt.errors };
    base = { ...base, viewer: learnt.viewer, organizations: learnt.organizations };
  }
  const organizations = query.organization !== null ? [query.organization] : base.organizations;
  return askStreams(ask, query, { ...base, streams: organizations.map((organization) => ({ organization, cursor: null, done: false })) });
}

/** "Load more": every stream that has pages left continues from its cursor. */
export const nextInboxPage = (ask: Ask, query: InboxQuery, state: InboxState) => askStreams(ask, query, state);

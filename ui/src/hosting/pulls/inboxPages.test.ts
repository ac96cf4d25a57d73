import { describe, expect, it } from "vitest";
import { firstInboxPage, hasMorePages, nextInboxPage, type InboxQuery, type InboxRequest } from "./inboxPages";
import { pull } from "./pullRequestFixtures.testSupport";
import type { PullRequestInboxPage } from "./pullRequestRecords";

const query = (overrides: Partial<InboxQuery> = {}): InboxQuery => ({ scope: "organizations", organization: null, closed: false, search: null, authors: [], repositoryName: null, ...overrides });
const none = { viewer: null, organizations: [] };

function gh(pages: Record<string, (PullRequestInboxPage | Error)[]>) {
  const asked: InboxRequest[] = [];
  const ask = async (request: InboxRequest) => {
    asked.push(request);
    const reply = pages[`${request.organization ?? "-"}@${request.after ?? ""}`]?.shift();
    if (!reply) throw new Error(`unexpected ${request.organization}@${request.after}`);
    if (reply instanceof Error) throw reply;
    return reply;
  };
  return { ask, asked };
}
const inbox = (numbers: number[], repository: string, cursor: string | null): PullRequestInboxPage => ({
  viewer: "mona",
  organizations: ["octo", "acme"],
  pullRequests: numbers.map((number) => pull({ number, repository, updatedAt: `2026-05-0${number}T00:00:00Z` })),
  hasNextPage: cursor !== null,
  endCursor: cursor,
});

describe("the table's pages", () => {
  it("learns the organizations, asks each with its own cursor, and never asks a finished one again", async () => {
    const { ask, asked } = gh({
      "-@": [inbox([], "mona/own", null)],
      "octo@": [inbox([1], "octo/a", "o1")],
      "acme@": [inbox([2], "acme/b", null)],
      "octo@o1": [inbox([3], "octo/a", null)],
    });
    const first = await firstInboxPage(ask, query({ repositoryName: "a" }), none);
    expect(first.rows.map((row) => row.number)).toEqual([2, 1]);
    expect(hasMorePages(first)).toBe(true);
    const more = await nextInboxPage(ask, query({ repositoryName: "a" }), first);
    expect(more.rows.map((row) => row.number)).toEqual([3, 2, 1]);
    expect(hasMorePages(more)).toBe(false);
    expect(asked.map((request) => [request.organization, request.after, request.repository])).toEqual([
      [null, null, null],
      ["octo", null, "a"],
      ["acme", null, "a"],
      ["octo", "o1", "a"],
    ]);
  });

  it("asks the chosen organization only, and the viewer's search once", async () => {
    const chosen = gh({ "acme@": [inbox([2], "acme/b", null)] });
    await firstInboxPage(chosen.ask, query({ organization: "acme" }), none);
    expect(chosen.asked.map((request) => request.organization)).toEqual(["acme"]);
    const yours = gh({ "-@": [inbox([5], "octo/a", null)] });
    const page = await firstInboxPage(yours.ask, query({ scope: "yours", closed: true, search: "abc", authors: ["-author:bot"] }), none);
    expect(yours.asked).toEqual([{ after: null, organization: null, closed: true, search: "abc", authors: ["-author:bot"], repository: null }]);
    expect(page).toMatchObject({ viewer: "mona", organizations: ["octo", "acme"] });
  });

  it("names the organization that failed and keeps the others' rows and cursor", async () => {
    const { ask } = gh({ "octo@": [new Error("rate limited")], "acme@": [inbox([2], "acme/b", null)] });
    const page = await firstInboxPage(ask, query(), { viewer: "mona", organizations: ["octo", "acme"] });
    expect(page.errors).toEqual(["Could not load octo: rate limited"]);
    expect(page.rows.map((row) => row.number)).toEqual([2]);
    expect(hasMorePages(page)).toBe(true);
  });
});

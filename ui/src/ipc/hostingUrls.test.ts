import { describe, expect, it } from "vitest";
import { hostingRepositoryFromUrl } from "./hostingUrls";

describe("remote URLs that name a hosting repository", () => {
  const cases: [string, string | null][] = [
    ["git@github.com:owner/name.git", "github:owner/name"],
    ["github.com:owner/name", "github:owner/name"],
    ["https://github.com/owner/name", "github:owner/name"],
    ["https://GitHub.com/owner/name.GIT/", "github:owner/name"],
    ["ssh://git@github.com/owner/name.git", "github:owner/name"],
    ["ssh://git@github.com:22/owner/name.git", "github:owner/name"],
    ["ssh://git@github.com:2222/owner/name.git", null],
    ["git://github.com/owner/name", "github:owner/name"],
    ["https://user@github.com/owner/name", null],
    ["https://user:secret@github.com/owner/name", null],
    ["https://github.com/owner/name/extra", null],
    ["https://github.com/owner", null],
    ["https://gitlab.com/group/sub/project.git", "gitlab:group/sub/project"],
    ["https://github.com/own%20er/name", "github:own%20er/name"],
    ["https://github.com/../name", null],
    ["https://example.com/owner/name", null],
    ["ftp://github.com/owner/name", null],
    ["git@github.com:owner/name?x", null],
  ];
  it.each(cases)("%s", (url, expected) => {
    const named = hostingRepositoryFromUrl(url);
    expect(named ? `${named.provider}:${named.repository}` : null).toBe(expected);
  });
});

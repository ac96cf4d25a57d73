import { describe, expect, it } from "vitest";
import { hostingRepositoryFromUrl, hostingRepositoryOfRemotes, pushRemotesFor, referenceWebAddress } from "./hostingUrls";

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

describe("the one hosting repository a set of remotes names", () => {
  const remote = (name: string, fetchUrl: string | null, pushUrl: string | null = null) => ({ name, fetchUrl, pushUrl });
  const cases: [string, ReturnType<typeof remote>[], string | undefined][] = [
    ["one remote", [remote("origin", "git@github.com:o/r.git")], "o/r"],
    ["fetch and push URLs of the same repository", [remote("origin", "https://github.com/o/r", "git@github.com:o/r.git")], "o/r"],
    ["two GitHub repositories give no views", [remote("origin", "git@github.com:o/r.git"), remote("fork", "git@github.com:me/r.git")], undefined],
    ["a push URL naming a second repository", [remote("origin", "git@github.com:o/r.git", "git@github.com:me/r.git")], undefined],
    ["a GitLab remote beside one GitHub remote", [remote("origin", "git@github.com:o/r.git"), remote("lab", "https://gitlab.com/g/r")], "o/r"],
    ["a local remote only", [remote("origin", "/srv/git/r.git")], undefined],
  ];
  it.each(cases)("%s", (_, remotes, expected) => {
    expect(hostingRepositoryOfRemotes(remotes, "github")).toBe(expected);
  });

  it("prefers origin among the push remotes of the repository", () => {
    const remotes = [
      remote("mirror", "git@github.com:o/r.git"),
      remote("origin", "/local", "https://github.com/O/R"),
      remote("fork", "git@github.com:me/r.git"),
      remote("pushed-elsewhere", "git@github.com:o/r.git", "git@github.com:me/r.git"),
      remote("rewritten", "git@github.com:o/r.git", "file:///srv/mirror.git"),
    ];
    expect(pushRemotesFor(remotes, "github", "o/r")).toEqual(["origin", "mirror", "rewritten"]);
  });

  it("writes a reference's web page with each part encoded", () => {
    expect(referenceWebAddress("github", "o/r", "feature/a b")).toBe("https://github.com/o/r/tree/feature/a%20b");
    expect(referenceWebAddress("gitlab", "g/s/r", "v1.0")).toBe("https://gitlab.com/g/s/r/-/tree/v1.0");
  });
});

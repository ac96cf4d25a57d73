import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import {
  checkedNotices,
  componentCountText,
  componentSummary,
  filterNotices,
  hasWebSource,
  loadNotices,
  NOTICES_NOT_LOADED,
  NOTICES_NOT_READ,
  type NoticePackage,
} from "./notices";
import { ThirdPartyNotices } from "./ThirdPartyNotices";

const TEXT = "a".repeat(64);
const valid = () => ({
  schemaVersion: 1,
  packages: [{ name: "react", version: "19.3.1", license: "MIT", ecosystem: "npm", primary: true, notices: [{ file: "LICENSE", sha256: TEXT }] }],
  texts: { [TEXT]: "MIT License" },
});

describe("the notices check", () => {
  type File = ReturnType<typeof valid>;
  it.each<[string, (file: File) => unknown]>([
    ["schema version 2", (file) => ({ ...file, schemaVersion: 2 })],
    ["schema version as text", (file) => ({ ...file, schemaVersion: "1" })],
    ["packages not an array", (file) => ({ ...file, packages: {} })],
    ["texts not an object", (file) => ({ ...file, texts: [] })],
    ["a package without a licence", (file) => ({ ...file, packages: [{ ...file.packages[0], license: undefined }] })],
    ["a package with a numeric version", (file) => ({ ...file, packages: [{ ...file.packages[0], version: 19 }] })],
    ["primary as text", (file) => ({ ...file, packages: [{ ...file.packages[0], primary: "yes" }] })],
    ["notices not an array", (file) => ({ ...file, packages: [{ ...file.packages[0], notices: null }] })],
    ["a notice whose text is not there", (file) => ({ ...file, texts: {} })],
    ["a notice text that is not a text", (file) => ({ ...file, texts: { [TEXT]: 5 } })],
    ["a notice without a file", (file) => ({ ...file, packages: [{ ...file.packages[0], notices: [{ sha256: TEXT }] }] })],
    ["a notice pointing at an inherited member", (file) => ({ ...file, packages: [{ ...file.packages[0], notices: [{ file: "x", sha256: "toString" }] }], texts: {} })],
    ["not an object", () => "notices"],
    ["null", () => null],
  ])("refuses %s", (_name, change) => {
    expect(() => checkedNotices(change(valid()))).toThrow(NOTICES_NOT_READ);
  });

  it.each<[string, (file: File) => unknown]>([
    ["a well-formed file", (file) => file],
    ["primary absent", (file) => ({ ...file, packages: [{ ...file.packages[0], primary: undefined }] })],
    ["primary null", (file) => ({ ...file, packages: [{ ...file.packages[0], primary: null }] })],
    ["a package without notices", (file) => ({ ...file, packages: [{ ...file.packages[0], notices: [] }] })],
    ["no packages", (file) => ({ ...file, packages: [] })],
  ])("accepts %s", (_name, change) => {
    expect(() => checkedNotices(change(valid()))).not.toThrow();
  });
});

describe("loading the notices", () => {
  const answer = (response: Response | Error) => (async () => {
    if (response instanceof Error) throw response;
    return response;
  }) as unknown as typeof fetch;

  it.each([
    ["a 404", () => answer(new Response("", { status: 404 })), NOTICES_NOT_LOADED],
    ["content that is not JSON", () => answer(new Response("<html>")), NOTICES_NOT_READ],
    ["JSON that fails the check", () => answer(new Response('{"schemaVersion":2}')), NOTICES_NOT_READ],
    ["a failure with its own message", () => answer(new Error("Load failed")), "Load failed"],
    ["a failure without a message", () => answer(new Error("")), NOTICES_NOT_LOADED],
  ])("%s fails with %j", async (_name, get, text) => {
    await expect(loadNotices(get())).rejects.toThrow(text);
  });

  it("reads the file from its path", async () => {
    const asked: string[] = [];
    const get = (async (input: string) => {
      asked.push(input);
      return new Response(JSON.stringify(valid()));
    }) as unknown as typeof fetch;
    await expect(loadNotices(get)).resolves.toMatchObject({ schemaVersion: 1 });
    expect(asked).toEqual(["/third-party-notices.json"]);
  });
});

describe("the notices filter", () => {
  const item = (name: string, license: string, primary?: boolean | null, source?: string): NoticePackage => ({
    name,
    version: "1.0.0",
    license,
    ecosystem: "npm",
    primary,
    source,
    notices: [],
  });
  const packages = [item("react", "MIT", true), item("d3-color", "ISC", false), item("libgit2", "GPL-2.0-only", undefined), item("dayjs", "MIT", false), item("yaml", "ISC", null)];
  const names = (list: NoticePackage[]) => list.map((entry) => entry.name);

  it.each([
    { name: "no search hides supporting libraries", query: "", showSupporting: false, shown: ["react", "libgit2", "yaml"] },
    { name: "no search with the toggle on shows all in file order", query: "", showSupporting: true, shown: ["react", "d3-color", "libgit2", "dayjs", "yaml"] },
    { name: "a licence search lists supporting libraries too", query: "mit", showSupporting: false, shown: ["react", "dayjs"] },
    { name: "the search is trimmed and in any case", query: "  ISC ", showSupporting: false, shown: ["d3-color", "yaml"] },
    { name: "the version is searched", query: "1.0.0", showSupporting: false, shown: ["react", "d3-color", "libgit2", "dayjs", "yaml"] },
    { name: "name, version and licence are joined by spaces", query: "react 1.0.0 mit", showSupporting: false, shown: ["react"] },
    { name: "a blank search is no search", query: "   ", showSupporting: false, shown: ["react", "libgit2", "yaml"] },
    { name: "nothing matches", query: "zlib", showSupporting: true, shown: [] },
  ])("$name", ({ query, showSupporting, shown }) => {
    expect(names(filterNotices(packages, query, showSupporting))).toEqual(shown);
  });

  it.each([
    [0, "0 components"],
    [1, "1 component"],
    [2, "2 components"],
  ])("%i shown reads %j", (count, text) => {
    expect(componentCountText(count)).toBe(text);
  });

  it.each([
    ["https://github.com/facebook/react", true],
    ["HTTP://example.org", true],
    ["git://github.com/a/b.git", false],
    ["github:a/b", false],
    ["", false],
    [undefined, false],
  ])("source %j has a Source code button: %s", (source, shown) => {
    expect(hasWebSource(item("x", "MIT", true, source))).toBe(shown);
  });

  it("a summary reads name, version, a middle dot and licence", () => {
    expect(componentSummary(item("react", "MIT"))).toBe("react 1.0.0 · MIT");
  });
});

describe("the notices row", () => {
  it("starts closed with its button", () => {
    const markup = renderToStaticMarkup(createElement(ThirdPartyNotices));
    expect(markup).toContain("Third-party software");
    expect(markup).toContain("Third-party licenses and notices.");
    expect(markup).toContain('aria-expanded="false"');
    expect(markup).toContain("View licenses");
  });
});

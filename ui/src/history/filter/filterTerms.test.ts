import { describe, expect, it } from "vitest";
import { checkFilterInput, checkTermEdit, chipTone, splitFilterInput, validateFilterTerm } from "./filterTerms";

describe("splitting filter input", () => {
  it.each([
    ["author:Jane Doe -tag:v1", ["author:Jane Doe", "-tag:v1"]],
    ["  main   feature  ", ["main", "feature"]],
    ["msg:fix the  login branch:main", ["msg:fix the login", "branch:main"]],
    ["msg:fix typo sha:1a2b", ["msg:fix typo", "sha:1a2b"]],
    ["-msg:wip ~author:me x", ["-msg:wip", "~author:me x"]],
    ["msg:a Branch:x", ["msg:a Branch:x"]],
    ["+tag:v1 - +", ["+tag:v1", "-", "+"]],
    ["", []],
  ])("%j gives %j", (input, terms) => {
    expect(splitFilterInput(input)).toEqual(terms);
  });
});

describe("validating terms", () => {
  it.each([
    ["-~branch:main", "Smart history filters cannot be negated."],
    ["sha:abc", "SHA filters need 4 to 40 hexadecimal characters."],
    ["sha:abcd", null],
    ["sha:ABCDEF0123", null],
    [`sha:${"a".repeat(41)}`, "SHA filters need 4 to 40 hexadecimal characters."],
    ["sha:abcg", "SHA filters need 4 to 40 hexadecimal characters."],
    ["foo:bar", "Unsupported filter selector `foo`; use at:, author:, branch:, msg:, remote:, sha:, or tag:."],
    ["Branch:x", "Unsupported filter selector `Branch`; use at:, author:, branch:, msg:, remote:, sha:, or tag:."],
    [":x", "Unsupported filter selector ``; use at:, author:, branch:, msg:, remote:, sha:, or tag:."],
    ["~msg:fix", "Smart history filters can target authors, branches, remotes, or tags."],
    ["~sha:abcd", "Smart history filters can target authors, branches, remotes, or tags."],
    ["~author:me", null],
    ["branch:", "Filters need a search term after `:`."],
    ["at:/(/", null],
    ["msg://", "Regular expressions cannot be empty."],
    ["msg:/fix(/", "Invalid regular expression in `msg:/fix(/`: missing closing ): `fix(`"],
    ["tag:/^v0\\./", null],
    ["tag:/a{2,1}/", "Invalid regular expression in `tag:/a{2,1}/`: invalid repeat count: `{2,1}`"],
    // Lookbehind and back-references are not RE2: the backend refuses them.
    ["msg:/(?<=a)b/", "Invalid regular expression in `msg:/(?<=a)b/`: invalid named capture: `(?<=a)b`"],
    ["msg:/(a)\\1/", "Invalid regular expression in `msg:/(a)\\1/`: invalid escape sequence: `\\1`"],
    ["branch:^feat(", "Invalid regular expression in `branch:^feat(`: missing closing ): `^feat(`"],
    ["msg:^wip(", null],
    ["main", null],
    ["-", null],
    ["/x/", null],
  ])("%j", (term, message) => {
    expect(validateFilterTerm(term)).toBe(message);
  });

  it("refuses a whole input at its first bad term and applies nothing", () => {
    expect(checkFilterInput("main sha:abc -~tag:x")).toEqual({ ok: false, message: "SHA filters need 4 to 40 hexadecimal characters." });
    expect(checkFilterInput("main sha:abcd")).toEqual({ ok: true, terms: ["main", "sha:abcd"] });
  });
});

describe("editing a chip", () => {
  it.each([
    ["  ", { ok: false, message: "Filters need a search term." }],
    ["msg:fix branch:main", { ok: false, message: "Edit one filter at a time." }],
    ["sha:12", { ok: false, message: "SHA filters need 4 to 40 hexadecimal characters." }],
    [" author:Jane Doe ", { ok: true, term: "author:Jane Doe" }],
  ])("%j", (text, expected) => {
    expect(checkTermEdit(text)).toEqual(expected);
  });
});

it.each([
  ["~branch:main", "focus"],
  ["-tag:v1", "exclude"],
  ["+main", "include"],
  ["main", "include"],
])("chip tone of %j is %s", (term, tone) => {
  expect(chipTone(term)).toBe(tone);
});

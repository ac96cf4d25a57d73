import { describe, expect, it } from "vitest";
import { rewriteTerminalTables } from "./terminalTables";

const groups = (count: number) =>
  Array.from({ length: count }, (_, index) => [`${index + 1}.`, `name-${index + 1}`, index % 2 ? "failed" : "ok"].join("\n")).join("\n\n");
const HEADER = "#\nName\nStatus";

describe("tables printed by a command-line tool", () => {
  it("writes three numbered groups under a header as a Markdown table", () => {
    expect(rewriteTerminalTables(`Runs:\n\n${HEADER}\n\n${groups(3)}\n\nDone.`)).toBe(
      ["Runs:", "", "| # | Name | Status |", "| --- | --- | --- |", "| 1. | name-1 | ok |", "| 2. | name-2 | failed |", "| 3. | name-3 | ok |", "", "Done."].join("\n"),
    );
  });

  it.each([
    ["two groups", `${HEADER}\n\n${groups(2)}`],
    ["a group of another size", `${HEADER}\n\n${groups(2)}\n\n3\nname-3`],
    ["a header of one line", `Name\n\n1\n\n2\n\n3`],
    ["a header of seven lines", `${"h\n".repeat(7).trim()}\n\n${["1", "2", "3"].map((n) => `${n}\n${"x\n".repeat(6).trim()}`).join("\n\n")}`],
    ["groups not starting with a number", `${HEADER}\n\na\nb\nc\n\nd\ne\nf\n\ng\nh\ni`],
    ["a table inside a code fence", "```\n" + `${HEADER}\n\n${groups(3)}` + "\n```"],
  ])("leaves %s as it is", (_name, text) => {
    expect(rewriteTerminalTables(text)).toBe(text);
  });

  it("accepts numbers with a parenthesis or alone, and escapes bars", () => {
    const text = "Key\nValue\n\n1)\na|b\n\n2\nc\n\n3)\nd";
    expect(rewriteTerminalTables(text).split("\n")).toEqual(["| Key | Value |", "| --- | --- |", "| 1) | a\\|b |", "| 2 | c |", "| 3) | d |"]);
  });

  it("ends the table at the first group that does not fit", () => {
    const rewritten = rewriteTerminalTables(`${HEADER}\n\n${groups(3)}\n\nnot a row\nat all\nreally`);
    expect(rewritten.endsWith("| 3. | name-3 | ok |\n\nnot a row\nat all\nreally")).toBe(true);
  });
});

import { describe, expect, it } from "vitest";
import { cleanJobLog } from "./jobLog";

describe("cleaning a job log", () => {
  const cases: [string, string, string][] = [
    ["colour sequences go", "\x1b[1;32mok\x1b[0m done", "ok done"],
    ["a window title sequence ended by BEL goes", "\x1b]0;title\x07text", "text"],
    ["an operating-system command ended by ESC backslash goes", "\x1b]8;;https://x\x1b\\link\x1b]8;;\x1b\\", "link"],
    ["CR LF and lone CR become LF", "a\r\nb\rc", "a\nb\nc"],
    ["the job, step and time stamp prefix goes on every line", "build\tRun tests\t2026-05-01T12:00:00.1234567Z line one\nbuild\tRun tests\t2026-05-01T12:00:01Z line two", "line one\nline two"],
    ["a tab inside the text without a time stamp stays", "a\tb\tc", "a\tb\tc"],
    ["a prefix after CR LF still goes", "job\tstep\t2026-05-01T12:00:00Z x\r\njob\tstep\t2026-05-01T12:00:00Z y", "x\ny"],
  ];
  it.each(cases)("%s", (_, raw, clean) => {
    expect(cleanJobLog(raw)).toBe(clean);
  });
});

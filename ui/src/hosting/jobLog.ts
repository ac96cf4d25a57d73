// A job log as the user reads it: no terminal colour or title sequences, no per-line prefix of
// job, step and time stamp, and plain line feeds.
const ESC = "\u001b";
const BEL = "\u0007";
const CONTROL_SEQUENCE = new RegExp(`${ESC}\\[[0-?]*[ -/]*[@-~]`, "g");
const OPERATING_SYSTEM_COMMAND = new RegExp(`${ESC}\\][^${BEL}${ESC}]*(?:${BEL}|${ESC}\\\\)`, "g");
const OTHER_ESCAPE = new RegExp(`${ESC}[@-Z\\\\-_]`, "g");
const LINE_PREFIX = /^[^\t\n]*\t[^\t\n]*\t\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?(?:Z|[+-]\d{2}:?\d{2})? ?/gm;

export function cleanJobLog(text: string): string {
  return text
    .replace(/\r\n?/g, "\n")
    .replace(OPERATING_SYSTEM_COMMAND, "")
    .replace(CONTROL_SEQUENCE, "")
    .replace(OTHER_ESCAPE, "")
    .replace(LINE_PREFIX, "");
}

import type { FilePatch, FilePatchResult, PatchLine } from "../../ipc/generated/commandResults";

/**
 * Patch lines from a compact text: "@@ …" headers (their numbers start the counts), "+"/"-"
 * changes, " " context, "\" the no-newline marker; numbers are counted as git would.
 */
export function patchLines(text: string): PatchLine[] {
  let oldLine = 0;
  let newLine = 0;
  return text.split("\n").map((content): PatchLine => {
    const header = /^@@ -(\d+)(?:,\d+)? \+(\d+)/.exec(content);
    if (header) {
      oldLine = Number(header[1]);
      newLine = Number(header[2]);
      return { kind: "hunk", content, oldLine: null, newLine: null, lineEnding: "lf" };
    }
    if (content.startsWith("+")) return { kind: "addition", content, oldLine: null, newLine: newLine++, lineEnding: "lf" };
    if (content.startsWith("-")) return { kind: "deletion", content, oldLine: oldLine++, newLine: null, lineEnding: "lf" };
    if (content.startsWith("\\")) return { kind: "noNewline", content, oldLine: null, newLine: null, lineEnding: "none" };
    if (content.startsWith("#")) return { kind: "metadata", content: content.slice(1), oldLine: null, newLine: null, lineEnding: "lf" };
    return { kind: "context", content, oldLine: oldLine++, newLine: newLine++, lineEnding: "lf" };
  });
}

/** A working-tree file's patch as the backend writes it, of one hunk header unless told. */
export const filePatch = (path: string, over: Partial<FilePatch> = {}): FilePatch => ({
  commit: "working-tree",
  parent: null,
  path,
  oldPath: null,
  binary: false,
  truncated: false,
  byteCount: 10,
  lines: [{ kind: "hunk", content: "@@ -1 +1 @@", oldLine: null, newLine: null, lineEnding: "lf" }],
  lineBlame: [],
  oldContent: null,
  newContent: null,
  contentTruncated: false,
  ...over,
});

/** The backend's reply for a working-tree file's patch of these lines. */
export const patchReply = (path: string, lines: PatchLine[], generation = 0): FilePatchResult => ({
  contractVersion: 1,
  generation,
  patch: filePatch(path, { lines }),
});

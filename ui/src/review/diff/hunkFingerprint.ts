// The hunk fingerprint the backend checks before it applies a hunk, and the choice of the
// backend's hunks that hold a shown hunk: the view shows more context than the backend's own
// 3-line diff, so a shown hunk's index can name another hunk there.
import type { PatchLine } from "../../ipc/generated/commandResults";

const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;

/** 32-bit FNV-1a over the bytes. */
export function fnv1a32(bytes: Uint8Array): number {
  let hash = FNV_OFFSET;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, FNV_PRIME) >>> 0;
  return hash >>> 0;
}

export const fingerprintText = (value: number): string => (value >>> 0).toString(36);

/** The lines of the hunk at `index` (its header first), or null when there is none. */
export function hunkLines(lines: readonly PatchLine[], index: number): PatchLine[] | null {
  let seen = -1;
  for (let start = 0; start < lines.length; start += 1) {
    if (lines[start].kind !== "hunk") continue;
    seen += 1;
    if (seen !== index) continue;
    let end = start + 1;
    while (end < lines.length && lines[end].kind !== "hunk") end += 1;
    return lines.slice(start, end);
  }
  return null;
}

/** What the backend hashes for the hunk at `index`, or null when the patch has no such hunk. */
export function hunkFingerprint(lines: readonly PatchLine[], index: number): string | null {
  const hunk = hunkLines(lines, index);
  if (hunk === null) return null;
  const body = hunk.slice(1).map((line) => `${line.kind}\u0000${line.content}\u0000${line.lineEnding}`);
  return fingerprintText(fnv1a32(new TextEncoder().encode(`${hunk[0].content}\n${body.join("\n")}`)));
}

const changeKey = (line: PatchLine): string | null => {
  if (line.kind === "addition" && line.newLine !== null) return `+${line.newLine}`;
  if (line.kind === "deletion" && line.oldLine !== null) return `-${line.oldLine}`;
  return null;
};

export interface HunkApplication {
  hunkIndex: number;
  expectedFingerprint: string;
}

/**
 * The hunks of the backend's patch that hold the changed lines of `shown` (a hunk of the view's
 * patch, header first), the last first so that applying one leaves the earlier ones as they were.
 */
export function backendHunksFor(shown: readonly PatchLine[], backend: readonly PatchLine[]): HunkApplication[] {
  const wanted = new Set(shown.map(changeKey).filter((key): key is string => key !== null));
  const chosen: HunkApplication[] = [];
  let index = -1;
  let holds = false;
  const close = () => {
    if (index >= 0 && holds) chosen.push({ hunkIndex: index, expectedFingerprint: hunkFingerprint(backend, index) ?? "" });
  };
  for (const line of backend) {
    if (line.kind === "hunk") {
      close();
      index += 1;
      holds = false;
      continue;
    }
    const key = changeKey(line);
    if (index >= 0 && key !== null && wanted.has(key)) holds = true;
  }
  close();
  return chosen.reverse();
}

// The notices of the components the application ships ("/third-party-notices.json"): the shape
// check the view trusts, and the filter of its list.

export const NOTICES_PATH = "/third-party-notices.json";
export const NOTICES_NOT_LOADED = "The license notices could not be loaded.";
export const NOTICES_NOT_READ = "The license notices could not be read.";

export interface NoticeRef {
  file: string;
  sha256: string;
}

export interface NoticePackage {
  name: string;
  version: string;
  license: string;
  ecosystem: string;
  source?: string;
  primary?: boolean | null;
  notices: NoticeRef[];
}

export interface NoticesFile {
  schemaVersion: 1;
  packages: NoticePackage[];
  texts: Record<string, string>;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

function validPackage(value: unknown, texts: Record<string, unknown>): boolean {
  if (!isRecord(value)) return false;
  if (!["name", "version", "license", "ecosystem"].every((key) => typeof value[key] === "string")) return false;
  if (value.primary !== undefined && value.primary !== null && typeof value.primary !== "boolean") return false;
  if (!Array.isArray(value.notices)) return false;
  return value.notices.every(
    (notice) =>
      isRecord(notice) &&
      typeof notice.file === "string" &&
      typeof notice.sha256 === "string" &&
      Object.prototype.hasOwnProperty.call(texts, notice.sha256) &&
      typeof texts[notice.sha256] === "string",
  );
}

export function checkedNotices(value: unknown): NoticesFile {
  if (!isRecord(value) || value.schemaVersion !== 1 || !Array.isArray(value.packages) || !isRecord(value.texts)) {
    throw new Error(NOTICES_NOT_READ);
  }
  const texts = value.texts;
  if (!value.packages.every((item) => validPackage(item, texts))) throw new Error(NOTICES_NOT_READ);
  return value as unknown as NoticesFile;
}

export async function loadNotices(get: typeof fetch = (input, init) => fetch(input, init)): Promise<NoticesFile> {
  let response: Response;
  try {
    response = await get(NOTICES_PATH);
  } catch (failure) {
    throw new Error(failure instanceof Error && failure.message ? failure.message : NOTICES_NOT_LOADED);
  }
  if (!response.ok) throw new Error(NOTICES_NOT_LOADED);
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    throw new Error(NOTICES_NOT_READ);
  }
  return checkedNotices(body);
}

export const isSupporting = (item: NoticePackage) => item.primary === false;

// With a search text every package that matches is shown, supporting libraries too; without one
// the supporting libraries show only while their toggle is on. The file's order is kept.
export function filterNotices(packages: readonly NoticePackage[], query: string, showSupporting: boolean): NoticePackage[] {
  const search = query.trim().toLowerCase();
  if (search) return packages.filter((item) => `${item.name} ${item.version} ${item.license}`.toLowerCase().includes(search));
  return packages.filter((item) => !isSupporting(item) || showSupporting);
}

export const componentCountText = (count: number) => `${count} ${count === 1 ? "component" : "components"}`;
export const hasWebSource = (item: NoticePackage) => typeof item.source === "string" && /^https?:\/\//i.test(item.source);
export const componentSummary = (item: NoticePackage) => `${item.name} ${item.version} · ${item.license}`;

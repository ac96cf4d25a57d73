// The empty origin: a folder of the application's local data that conversations belonging to no
// repository run in. Its path is recognised by its last two components, whatever the data folder.

export const EMPTY_ORIGIN_FOLDER = "empty-agent-origin";

const EMPTY_ORIGIN_PATH = /com\.vellumark\.desktop[\\/]empty-agent-origin[\\/]?$/i;

export function isEmptyOriginPath(path: string | null | undefined): boolean {
  return typeof path === "string" && EMPTY_ORIGIN_PATH.test(path);
}

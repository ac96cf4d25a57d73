// Names typed for a new or renamed entry, and the path each one is sent as. A name is one
// plain name inside its folder: one that would climb, stay put or reach into Git's own folder
// is never sent (the backend refuses them as well).
import { parentOf } from "./fileTree";

export const isBlankName = (name: string): boolean => name.trim() === "";

/** Why the name cannot be submitted, or null when it can. */
export function nameProblem(name: string): string | null {
  if (name.includes("/") || name.includes("\\")) return "A name cannot contain “/” or “\\”.";
  if (name === "." || name === "..") return "“.” and “..” cannot be used as names.";
  if (name === ".git") return "“.git” is kept for Git’s own data.";
  return null;
}

/** The folder's path, "/" and the name; the name alone at the top level. */
export const pathIn = (folder: string, name: string): string => (folder === "" ? name : `${folder}/${name}`);

/** A renamed entry stays in its folder. */
export const renamedPath = (oldPath: string, name: string): string => pathIn(parentOf(oldPath), name);

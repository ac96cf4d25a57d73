// What a Codex composer's "/" menu lists: the skills the session reported and the folder's local
// ones (already one row per skill file), filtered by the typed query. Choosing one removes the
// typed query and makes it the message's skill.
import type { CodexSkillSelection } from "../../ipc/generated/commandArguments";
import { filterSlashItems, type SlashItem, type SlashListing } from "../composer/slashItems";
import type { CodexSkill } from "./codexState";

export const CODEX_SLASH_EMPTY_TEXT = "No matching skills";

export const codexSkillItems = (skills: readonly CodexSkill[]): SlashItem[] =>
  skills.map((skill) => ({ id: skill.id, name: skill.name, group: "Skills", description: skill.description, path: skill.path }));

/** The menu for a query; it still loads until the session has reported its skills. */
export const codexSlashListing = (query: string, items: readonly SlashItem[], skillsLoaded: boolean): SlashListing => ({
  items: filterSlashItems(items, query),
  loading: !skillsLoaded,
  emptyText: CODEX_SLASH_EMPTY_TEXT,
});

/** The skill a chosen item stands for; an item without a file is none. */
export const chosenSkill = (item: SlashItem): CodexSkillSelection | null => (item.group === "Skills" && item.path ? { name: item.name, path: item.path } : null);

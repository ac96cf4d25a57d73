import { beforeEach, describe, expect, it } from "vitest";
import { installTestTransport } from "../ipc/testTransport";
import { checkForUpdate } from "../ipc/shell";
import { installMemoryStorage, type MemoryStorage } from "../preferences/memoryStorage";
import { PREFERENCE_KEYS as K } from "../preferences/preferences";
import { storeInstalledUpdateNotes, takeInstalledUpdateNotes } from "./installedNotes";
import { installedUpdateNotesTitle, updateLabel, updateStatusLine, type UpdaterStatus } from "./updateTexts";

describe("update texts", () => {
  it.each([
    [null, null],
    [{ version: "1.2.0" }, "Vellumark 1.2.0"],
    [{ version: "" }, "A new version"],
    [{ version: null }, "A new version"],
  ])("label of %j is %j", (update, label) => {
    expect(updateLabel(update)).toBe(label);
  });

  it.each([
    [{ body: null, label: "Vellumark 1.2.0", version: "1.2.0" }, "Updated to Vellumark 1.2.0"],
    [{ body: null, label: "Installed update", version: null }, "Installed update"],
  ])("installed notes title of %j", (notes, title) => {
    expect(installedUpdateNotesTitle(notes)).toBe(title);
  });

  it.each<[UpdaterStatus, string | null, string | null, string]>([
    ["available", "Vellumark 1.2.0", null, "Vellumark 1.2.0 is available."],
    ["available", null, null, "An update is available."],
    ["not-available", null, null, "Vellumark is up to date."],
    ["error", null, "Could not reach the update server.", "Could not reach the update server."],
    ["error", null, null, "Update check failed."],
    ["error", null, "", "Update check failed."],
    ["checking", null, null, "Checking for updates..."],
    ["installing", "Vellumark 1.2.0", null, "Installing update..."],
    ["idle", null, null, "Automatic update checks are enabled."],
  ])("status line for %s", (status, label, error, line) => {
    expect(updateStatusLine(status, label, error)).toBe(line);
  });
});

describe("installed notes in storage", () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = installMemoryStorage();
  });

  it.each([
    ["a full record", '{"body":"- a","label":"Vellumark 1.2.0","version":"1.2.0"}', { body: "- a", label: "Vellumark 1.2.0", version: "1.2.0" }],
    ["a body and version that are not texts", '{"body":5,"label":"Installed update","version":false}', { body: null, label: "Installed update", version: null }],
    ["a blank label", '{"body":"- a","label":"  ","version":"1.2.0"}', null],
    ["no label", '{"body":"- a"}', null],
    ["not JSON", "{", null],
    ["an array", "[]", null],
  ])("%s is read once and removed", (_name, stored, expected) => {
    storage.setItem(K.installedUpdateNotes, stored);
    expect(takeInstalledUpdateNotes()).toEqual(expected);
    expect(storage.getItem(K.installedUpdateNotes)).toBeNull();
    expect(takeInstalledUpdateNotes()).toBeNull();
  });

  it("what is stored before a restart is what the next start reads", () => {
    storeInstalledUpdateNotes({ body: null, label: "A new version", version: null });
    expect(storage.getItem(K.installedUpdateNotes)).toBe('{"body":null,"label":"A new version","version":null}');
    expect(takeInstalledUpdateNotes()).toEqual({ body: null, label: "A new version", version: null });
  });
});

describe("the update service's check call", () => {
  it.each([
    { name: "without headers it carries no header list", headers: [] as [string, string][], args: {} },
    { name: "with headers it carries them as pairs", headers: [["x-vellumark-update-channel", "experimental"]] as [string, string][], args: { headers: [["x-vellumark-update-channel", "experimental"]] } },
  ])("$name", async ({ headers, args }) => {
    const shell = installTestTransport(() => null);
    await expect(checkForUpdate(headers)).resolves.toBeNull();
    expect(shell.calls).toEqual([{ command: "plugin:updater|check", args }]);
  });

  it("reads a found release", async () => {
    installTestTransport(() => ({ rid: 7, currentVersion: "1.1.3", version: "1.2.0", date: "2026-06-01", body: null }));
    await expect(checkForUpdate([])).resolves.toEqual({ rid: 7, currentVersion: "1.1.3", version: "1.2.0", date: "2026-06-01", body: null });
  });

  it("passes a failure's message on", async () => {
    installTestTransport(() => Promise.reject("The update manifest is not valid."));
    await expect(checkForUpdate([])).rejects.toBe("The update manifest is not valid.");
  });
});

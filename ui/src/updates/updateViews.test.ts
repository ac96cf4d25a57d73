import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { AppUpdaterState } from "./appUpdater";
import { AppUpdateControl } from "./AppUpdateControl";
import { AppUpdaterContext } from "./AppUpdaterProvider";
import { UpdateVersionRow } from "./UpdateVersionRow";
import type { AppUpdaterApi } from "./useAppUpdater";

const found = { rid: 1, currentVersion: "1.1.3", version: "1.2.0", date: null, body: null };
const base: AppUpdaterState = {
  status: "idle",
  update: null,
  error: null,
  installedUpdateNotes: null,
  analyticsOptOut: false,
  experimentalUpdates: false,
  installId: "install-1",
  updateLabel: null,
};

function render(view: () => ReturnType<typeof createElement>, state: Partial<AppUpdaterState>) {
  const nothing = () => undefined;
  const api: AppUpdaterApi = {
    updater: { ...base, ...state },
    checkForUpdates: async () => undefined,
    installUpdate: async () => undefined,
    setExperimentalUpdates: nothing,
    setAnalyticsOptOut: nothing,
    dismissInstalledUpdateNotes: nothing,
  };
  return renderToStaticMarkup(createElement(AppUpdaterContext.Provider, { value: api }, view()));
}

describe("the title bar's update control", () => {
  it.each([
    { name: "idle", state: {}, markup: "" },
    { name: "checking", state: { status: "checking" as const }, markup: "" },
    { name: "a failed install", state: { status: "error" as const, update: found, updateLabel: "Vellumark 1.2.0", error: "x" }, markup: "" },
  ])("is hidden while $name", ({ state, markup }) => {
    expect(render(() => createElement(AppUpdateControl), state)).toBe(markup);
  });

  it("offers the found update by name, its version beside the label", () => {
    const markup = render(() => createElement(AppUpdateControl), { status: "available", update: found, updateLabel: "Vellumark 1.2.0" });
    expect(markup).toContain('aria-label="Install Vellumark 1.2.0"');
    expect(markup).toContain('title="Install Vellumark 1.2.0"');
    expect(markup).toContain(">Install update<");
    expect(markup).toContain('<span class="app-update-version" aria-hidden="true">1.2.0</span>');
    expect(markup).not.toContain("disabled");
  });

  it("names no version when the release has none", () => {
    const markup = render(() => createElement(AppUpdateControl), { status: "available", update: { ...found, version: "" }, updateLabel: "A new version" });
    expect(markup).toContain('aria-label="Install A new version"');
    expect(markup).not.toContain("app-update-version");
  });

  it("reads \"Installing update\" beside a spinner while installing", () => {
    const markup = render(() => createElement(AppUpdateControl), { status: "installing", update: found, updateLabel: "Vellumark 1.2.0" });
    expect(markup).toContain('aria-label="Installing update"');
    expect(markup).toContain("disabled");
    expect(markup).toContain("spinner");
    expect(markup).toContain(">Installing update<");
    expect(markup).toContain(">1.2.0<");
    expect(markup).not.toContain(">Install update<");
  });

  it("shows installed notes without their Highlights title", () => {
    const markup = render(() => createElement(AppUpdateControl), {
      installedUpdateNotes: { body: "# Highlights\n- Faster start", label: "Vellumark 1.2.0", version: "1.2.0" },
    });
    expect(markup).toContain('aria-label="Installed update changes"');
    expect(markup).toContain("Updated to Vellumark 1.2.0");
    expect(markup).toContain("Updated successfully.");
    expect(markup).toContain("Release notes");
    expect(markup).toContain("<li>Faster start</li>");
    expect(markup).not.toContain("Highlights");
  });

  it("leaves out the release notes section when the notes yield no block", () => {
    const markup = render(() => createElement(AppUpdateControl), { installedUpdateNotes: { body: null, label: "Installed update", version: null } });
    expect(markup).toContain("Installed update");
    expect(markup).not.toContain("Release notes");
  });
});

describe("the settings version row", () => {
  it.each([
    { status: "idle" as const, state: {}, button: "Check for updates", disabled: false, line: "Automatic update checks are enabled." },
    { status: "checking" as const, state: {}, button: "Check for updates", disabled: true, line: "Checking for updates..." },
    { status: "available" as const, state: { update: found, updateLabel: "Vellumark 1.2.0" }, button: "Install now", disabled: false, line: "Vellumark 1.2.0 is available." },
    { status: "installing" as const, state: { update: found, updateLabel: "Vellumark 1.2.0" }, button: "Check for updates", disabled: true, line: "Installing update..." },
    { status: "error" as const, state: { error: "Could not write the installation folder." }, button: "Check for updates", disabled: false, line: "Could not write the installation folder." },
  ])("$status", ({ status, state, button, disabled, line }) => {
    const markup = render(() => createElement(UpdateVersionRow, { version: "1.1.3" }), { status, ...state });
    expect(markup).toContain("1.1.3");
    expect(markup).toContain(button);
    expect(markup).toContain(line);
    expect(markup.includes("disabled")).toBe(disabled);
  });
});

// Holder of every stored setting (read once, then held; each setter stores first), the
// platform facts and the application version.
import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { appVersion, configureAppDiagnostics, isNativeShell, runtimePlatform, setWindowTheme } from "../ipc";
import * as prefs from "../preferences/preferences";
import { useAppAppearanceContext } from "./AppAppearanceProvider";
import { applyUiSize, windowShellTheme } from "./appearance";
import { createRequiredContext } from "./requiredContext";

export interface PlatformFacts {
  os: string | null;
  version: string | null;
}

export interface AppSettings {
  platform: PlatformFacts;
  inShell: boolean;
  uiSize: prefs.UiSize;
  setUiSize: (size: prefs.UiSize) => void;
  autoFetchIntervalMinutes: number;
  setAutoFetchIntervalMinutes: (value: string | number) => void;
  reviewMarkdownRendered: boolean;
  setReviewMarkdownRendered: (value: boolean) => void;
  hideMarkdownPdfWatermark: boolean;
  setHideMarkdownPdfWatermark: (value: boolean) => void;
  agentContextVisibility: prefs.AgentContextVisibility;
  setAgentContextVisibility: (value: prefs.AgentContextVisibility) => void;
  diagnosticsEnabled: boolean;
  diagnosticsForced: boolean;
  setDiagnosticsEnabled: (value: boolean) => void;
  // The agents' detection settings, sent with every tool query.
  aiSettings: prefs.AiSettings;
  setAiSettings: (value: prefs.AiSettings) => void;
  // The IDE command and the terminal shell, stored trimmed ("" when none is set).
  externalIdePath: string;
  setExternalIdePath: (value: string) => void;
  terminalShellPath: string;
  setTerminalShellPath: (value: string) => void;
}

const [SettingsContext, useAppSettingsContext] = createRequiredContext<AppSettings>(
  "useAppSettingsContext",
  "AppSettingsProvider",
);
export { useAppSettingsContext };

// One setting: read once, and a setter that stores before it updates the held value. Writers
// that normalise are read back so that the view shows what was stored.
function useStored<T>(read: () => T, write: (value: T) => void, readBack = false): [T, (value: T) => void] {
  const [value, setValue] = useState<T>(read);
  const set = useCallback(
    (next: T) => {
      write(next);
      setValue(readBack ? read() : next);
    },
    [read, write, readBack],
  );
  return [value, set];
}

function platformOf(answer: unknown): string | null {
  const os = (answer as { os?: unknown } | null)?.os;
  return typeof os === "string" ? os : null;
}

// While the backend cannot answer runtime_platform, the web view's own user agent tells the
// system, so that a frameless window still gets its controls.
function platformFromUserAgent(): string | null {
  const agent = `${navigator.userAgent} ${navigator.platform}`.toLowerCase();
  if (agent.includes("win")) return "windows";
  if (agent.includes("linux")) return "linux";
  return null;
}

export function AppSettingsProvider({ children }: { children: ReactNode }) {
  const inShell = isNativeShell();
  const { appearance } = useAppAppearanceContext();
  const [platform, setPlatform] = useState<PlatformFacts>({ os: null, version: null });
  const [uiSize, setUiSize] = useStored(prefs.readUiSize, prefs.writeUiSize);
  const [autoFetchIntervalMinutes, setAutoFetch] = useState(prefs.readAutoFetchIntervalMinutes);
  const [reviewMarkdownRendered, setReviewMarkdownRendered] = useStored(
    prefs.readReviewMarkdownRendered,
    prefs.writeReviewMarkdownRendered,
  );
  const [hideMarkdownPdfWatermark, setHideMarkdownPdfWatermark] = useStored(
    prefs.readHideMarkdownPdfWatermark,
    prefs.writeHideMarkdownPdfWatermark,
  );
  const [agentContextVisibility, setAgentContextVisibility] = useStored(
    prefs.readAgentContextVisibility,
    prefs.writeAgentContextVisibility,
  );
  const [diagnosticsEnabled, setDiagnosticsEnabled] = useStored(
    prefs.readAppDiagnosticsEnabled,
    prefs.writeAppDiagnosticsEnabled,
  );
  const [diagnosticsForced, setDiagnosticsForced] = useState(false);
  const [aiSettings, setAiSettings] = useStored(prefs.readAiSettings, prefs.writeAiSettings, true);
  const [externalIdePath, setExternalIdePath] = useStored(prefs.readExternalIdePath, prefs.writeExternalIdePath, true);
  const [terminalShellPath, setTerminalShellPath] = useStored(prefs.readTerminalShellPath, prefs.writeTerminalShellPath, true);

  useEffect(() => {
    if (!inShell) return;
    let alive = true;
    const os = runtimePlatform().then(platformOf, platformFromUserAgent);
    const version = appVersion().then(
      (answer) => (typeof answer === "string" ? answer : null),
      () => null,
    );
    void Promise.all([os, version]).then(([knownOs, knownVersion]) => {
      if (alive) setPlatform({ os: knownOs, version: knownVersion });
    });
    return () => {
      alive = false;
    };
  }, [inShell]);

  useEffect(() => {
    if (!inShell) return;
    configureAppDiagnostics({ enabled: diagnosticsEnabled })
      .then((forced) => setDiagnosticsForced(forced === true))
      .catch(() => undefined);
  }, [inShell, diagnosticsEnabled]);

  useLayoutEffect(() => applyUiSize(document.documentElement, uiSize), [uiSize]);

  // Only the Linux window shell follows the appearance; a failure changes nothing.
  useEffect(() => {
    if (!inShell || platform.os !== "linux") return;
    setWindowTheme(windowShellTheme(appearance)).catch(() => undefined);
  }, [inShell, platform.os, appearance]);

  const setAutoFetchIntervalMinutes = useCallback((value: string | number) => {
    setAutoFetch(prefs.writeAutoFetchIntervalMinutes(value));
  }, []);

  const value = useMemo<AppSettings>(
    () => ({
      platform,
      inShell,
      uiSize,
      setUiSize,
      autoFetchIntervalMinutes,
      setAutoFetchIntervalMinutes,
      reviewMarkdownRendered,
      setReviewMarkdownRendered,
      hideMarkdownPdfWatermark,
      setHideMarkdownPdfWatermark,
      agentContextVisibility,
      setAgentContextVisibility,
      diagnosticsEnabled,
      diagnosticsForced,
      setDiagnosticsEnabled,
      aiSettings,
      setAiSettings,
      externalIdePath,
      setExternalIdePath,
      terminalShellPath,
      setTerminalShellPath,
    }),
    [
      platform,
      inShell,
      uiSize,
      setUiSize,
      autoFetchIntervalMinutes,
      setAutoFetchIntervalMinutes,
      reviewMarkdownRendered,
      setReviewMarkdownRendered,
      hideMarkdownPdfWatermark,
      setHideMarkdownPdfWatermark,
      agentContextVisibility,
      setAgentContextVisibility,
      diagnosticsEnabled,
      diagnosticsForced,
      setDiagnosticsEnabled,
      aiSettings,
      setAiSettings,
      externalIdePath,
      setExternalIdePath,
      terminalShellPath,
      setTerminalShellPath,
    ],
  );
  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}

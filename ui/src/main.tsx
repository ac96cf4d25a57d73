import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { querySystemTimeFormat } from "./ipc";
import { readAppearance, rememberStorageAtLoad } from "./preferences/preferences";
import { App } from "./shell/App";
import { applyTheme, effectiveTheme } from "./shell/appearance";
import "@fontsource-variable/inter";
import "@fontsource-variable/jetbrains-mono";
import "./styles.css";
import "./common/controls.css";
import { loadInterfaceFonts } from "./shell/interfaceFonts";
import { suppressWebViewContextMenu } from "./shell/webViewMenus";

const root = document.getElementById("root");
if (!root) throw new Error("Application root element is missing");

// The stored theme is on the page before anything else is painted.
applyTheme(
  document.documentElement,
  effectiveTheme(readAppearance(), window.matchMedia?.("(prefers-color-scheme: dark)").matches ?? true),
);

suppressWebViewContextMenu(window);
rememberStorageAtLoad();

// Text is measured (column widths, badges) from the first render on: the faces load first. They
// are served from the program itself, so this costs a few milliseconds.
void Promise.all([querySystemTimeFormat(), loadInterfaceFonts(document)]).then(() => {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});

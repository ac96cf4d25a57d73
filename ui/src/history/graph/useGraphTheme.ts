// The colours the graph is drawn in, read from the page's custom properties, and the version
// that changes when the theme or the text size does.
import { useEffect, useState } from "react";
import { DARK_GRAPH_THEME, LIGHT_GRAPH_THEME, readGraphTheme, type GraphTheme } from "./graphTheme";

export function readTheme(element: Element | null): GraphTheme {
  const light = document.documentElement.getAttribute("data-theme") === "light";
  if (!element) return light ? LIGHT_GRAPH_THEME : DARK_GRAPH_THEME;
  const style = getComputedStyle(element);
  return readGraphTheme((property) => style.getPropertyValue(property), light);
}

export function useThemeVersion(): number {
  const [version, setVersion] = useState(0);
  useEffect(() => {
    // Redraw two frames after the theme or the text size changes, once the new custom
    // properties apply.
    const observer = new MutationObserver(() =>
      requestAnimationFrame(() => requestAnimationFrame(() => setVersion((v) => v + 1))),
    );
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme", "class"] });
    return () => observer.disconnect();
  }, []);
  return version;
}

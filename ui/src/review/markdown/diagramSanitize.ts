// A drawn diagram is kept as an image only: its SVG loses scripts, embedded HTML, animation,
// references and inline styles, and its style sheets keep only drawing rules.
import DOMPurify from "dompurify";

const FORBIDDEN_TAGS = ["animate", "animateMotion", "animateTransform", "foreignObject", "script", "set", "use", "style", "a", "image", "iframe"];
const FORBIDDEN_ATTRIBUTES = ["href", "xlink:href", "style"];

const PROPERTIES = new Set([
  "color", "fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-opacity", "stroke-dasharray", "stroke-dashoffset", "stroke-linecap",
  "stroke-linejoin", "stroke-miterlimit", "font", "font-family", "font-size", "font-style", "font-weight", "font-variant", "text-anchor", "text-align",
  "text-decoration", "dominant-baseline", "alignment-baseline", "letter-spacing", "line-height", "visibility", "opacity", "marker", "marker-start",
  "marker-mid", "marker-end", "display", "background-color", "white-space", "padding", "margin", "width", "height", "max-width",
]);
const FORBIDDEN_VALUE = /url|expression|javascript|behavior|-moz-binding|\\|@import/i;
const FORBIDDEN_SELECTOR = /:root|(?:^|[\s>+~,(])(?:html|body|head)\b|script|iframe|object|embed|foreignobject|\\/i;

/** The drawing rules of a diagram's style sheet; at-rules and anything else are dropped. */
export function filterDiagramStyles(css: string): string {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  const rules: string[] = [];
  let at = 0;
  while (at < text.length) {
    const open = text.indexOf("{", at);
    if (open < 0) break;
    const selector = text.slice(at, open).trim();
    // Find the matching close, so that a nested block (an at-rule) is skipped whole.
    let depth = 1;
    let end = open + 1;
    while (end < text.length && depth > 0) {
      if (text[end] === "{") depth += 1;
      else if (text[end] === "}") depth -= 1;
      end += 1;
    }
    const body = text.slice(open + 1, end - 1);
    at = end;
    if (selector.startsWith("@") || selector === "" || body.includes("{") || FORBIDDEN_SELECTOR.test(selector) || selector.includes("<")) continue;
    const kept: string[] = [];
    let colour: string | null = null;
    let fill = false;
    for (const declaration of body.split(";")) {
      const colon = declaration.indexOf(":");
      if (colon < 0) continue;
      const property = declaration.slice(0, colon).trim().toLowerCase();
      const value = declaration.slice(colon + 1).trim();
      if (!PROPERTIES.has(property) || value === "" || FORBIDDEN_VALUE.test(value)) continue;
      if (property === "color") colour = value;
      if (property === "fill") fill = true;
      kept.push(`${property}:${value}`);
    }
    if (colour !== null && !fill) kept.push(`fill:${colour}`);
    if (kept.length > 0) rules.push(`${selector}{${kept.join(";")}}`);
  }
  return rules.join("\n");
}

let purifier: ReturnType<typeof DOMPurify> | null = null;

/** The diagram as a sanitised SVG element of `document`; null when no sanitiser can run. */
export function sanitizeDiagramSvg(svg: string): SVGSVGElement | null {
  if (typeof window === "undefined") return null;
  purifier ??= DOMPurify(window);
  if (!purifier.isSupported) return null;
  const parsed = new DOMParser().parseFromString(svg, "image/svg+xml");
  const sheets = [...parsed.getElementsByTagName("style")].map((style) => style.textContent ?? "");
  // A link around a node becomes a plain group, so the node keeps its place and loses the link.
  for (const link of [...parsed.getElementsByTagName("a")]) {
    const group = parsed.createElementNS("http://www.w3.org/2000/svg", "g");
    for (const name of ["transform", "class"]) {
      const value = link.getAttribute(name);
      if (value !== null) group.setAttribute(name, value);
    }
    group.append(...link.childNodes);
    link.replaceWith(group);
  }
  const source = parsed.documentElement.nodeName.toLowerCase() === "svg" ? new XMLSerializer().serializeToString(parsed.documentElement) : svg;
  const fragment = purifier.sanitize(source, {
    USE_PROFILES: { svg: true, svgFilters: true },
    FORBID_TAGS: FORBIDDEN_TAGS,
    FORBID_ATTR: FORBIDDEN_ATTRIBUTES,
    ALLOW_DATA_ATTR: false,
    RETURN_DOM_FRAGMENT: true,
  });
  const image = fragment?.querySelector("svg");
  if (!image) return null;
  for (const element of [image, ...image.querySelectorAll("*")]) {
    for (const attribute of [...element.attributes]) {
      if (/^on/i.test(attribute.name) || /href$/i.test(attribute.name) || attribute.name.toLowerCase() === "style") element.removeAttribute(attribute.name);
    }
  }
  // The drawing's own size: its inline max-width went with the style attributes.
  const box = (image.getAttribute("viewBox") ?? "").trim().split(/[\s,]+/).map(Number);
  if (box.length === 4 && box.every(Number.isFinite) && box[2] > 0 && box[3] > 0) {
    image.setAttribute("width", String(Math.ceil(box[2])));
    image.setAttribute("height", String(Math.ceil(box[3])));
  }
  const rules = sheets.map(filterDiagramStyles).filter((rule) => rule !== "").join("\n");
  if (rules !== "") {
    const style = document.createElementNS("http://www.w3.org/2000/svg", "style");
    style.textContent = rules;
    image.prepend(style);
  }
  return image;
}

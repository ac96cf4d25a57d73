// The sanitiser of rendered Markdown. It keeps an allowlist of document tags and attributes, so
// nothing outside it survives: no event handler, no style, no frame, form, script or document
// head element, and links only to web, mail, relative or in-page addresses.
import DOMPurify, { type Config } from "dompurify";

const TAGS = [
  "a", "abbr", "b", "blockquote", "br", "caption", "code", "col", "colgroup", "dd", "del", "details", "div", "dl", "dt", "em", "figcaption", "figure",
  "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "img", "input", "ins", "kbd", "li", "mark", "ol", "p", "pre", "q", "s", "samp", "small", "span", "strong",
  "sub", "summary", "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "u", "ul",
];
const ATTRIBUTES = ["href", "src", "alt", "title", "align", "colspan", "rowspan", "start", "type", "checked", "disabled", "class", "target", "rel", "lang", "width", "height", "open"];
/** http(s), mailto, or an address without a scheme (relative or "#anchor"). */
export const SAFE_URI = /^(?:(?:https?|mailto):|[^:]*$|[^:/?#]*[/?#])/i;

const CONFIG: Config = {
  ALLOWED_TAGS: TAGS,
  ALLOWED_ATTR: ATTRIBUTES,
  ALLOWED_URI_REGEXP: SAFE_URI,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  KEEP_CONTENT: true,
};

let purifier: ReturnType<typeof DOMPurify> | null = null;

function documentPurifier(): ReturnType<typeof DOMPurify> | null {
  if (purifier) return purifier;
  if (typeof window === "undefined") return null;
  const instance = DOMPurify(window);
  if (!instance.isSupported) return null;
  instance.addHook("uponSanitizeAttribute", (_node, data) => {
    // Belt and braces: the allowlist already has no handler.
    if (data.attrName.toLowerCase().startsWith("on")) data.keepAttr = false;
  });
  instance.addHook("afterSanitizeAttributes", (node) => {
    if (node.tagName === "INPUT" && node.getAttribute("type") !== "checkbox") node.remove();
    if (node.tagName !== "A") return;
    const href = node.getAttribute("href") ?? "";
    if (/^https?:/i.test(href)) {
      node.setAttribute("target", "_blank");
      node.setAttribute("rel", "noopener noreferrer");
    }
  });
  // Set once: parsing the configuration on every call costs more than a small block.
  instance.setConfig({ ...CONFIG, RETURN_DOM_FRAGMENT: true });
  purifier = instance;
  return instance;
}

/** Rendered HTML as a sanitised fragment of `document`; null when no sanitiser can run. */
export function sanitizeToFragment(html: string): DocumentFragment | null {
  const instance = documentPurifier();
  if (!instance) return null;
  const fragment = instance.sanitize(html) as unknown as DocumentFragment | null;
  if (!fragment) return null;
  // Task-list boxes become check marks that carry their state and take no input.
  for (const box of fragment.querySelectorAll("input")) {
    const mark = document.createElement("span");
    const checked = box.hasAttribute("checked");
    mark.className = checked ? "md-task checked" : "md-task";
    mark.setAttribute("role", "img");
    mark.setAttribute("aria-label", checked ? "Done" : "Not done");
    mark.textContent = checked ? "☑" : "☐";
    box.replaceWith(mark);
  }
  return fragment;
}

// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { documentBlocks } from "./blocks";
import { filterDiagramStyles, sanitizeDiagramSvg } from "./diagramSanitize";

const rendered = (markdown: string) => documentBlocks(markdown).map((block) => block.sourceHtml).join("\n");
const HANDLER = /\son[a-z]+\s*=/i;

describe("rendered Markdown keeps nothing that runs", () => {
  it.each([
    ["an image error handler", "<img src=x onerror=\"window.__pwned=1\">"],
    ["a mouse-over handler", '<p onmouseover="window.__pwned=1">hover</p>'],
    ["an SVG load handler", "<svg onload=\"window.__pwned=1\"><circle r=5 /></svg>"],
    ["a script inside SVG", "<svg><script>window.__pwned=1</script></svg>"],
    ["a script", "<script>window.__pwned=1</script>"],
    ["a frame", '<iframe src="https://example.com"></iframe>'],
    ["an object and an embed", '<object data="x.swf"></object><embed src="x.swf">'],
    ["a form", '<form action="https://example.com"><button>Go</button></form>'],
    ["a base, meta and link", '<base href="https://evil.example/"><meta http-equiv="refresh" content="0;url=https://evil.example"><link rel="stylesheet" href="https://evil.example/a.css">'],
    ["a style sheet with url()", "<style>body{background:url(http://127.0.0.1:9/canary)}</style>"],
    ["a style attribute with url()", '<p style="background:url(http://127.0.0.1:9/canary)">x</p>'],
    ["a details toggle handler", '<details ontoggle="window.__pwned=1" open><summary>s</summary></details>'],
  ])("%s", (_, markdown) => {
    const html = rendered(markdown);
    expect(html).not.toMatch(HANDLER);
    expect(html).not.toMatch(/<(script|iframe|object|embed|form|base|meta|link|style|svg)\b/i);
    expect(html).not.toMatch(/style=|url\(/i);
  });

  it.each([
    ["[x](javascript:alert(1))"],
    ["[x](JaVaScRiPt:alert(1))"],
    ["[x](java&#x09;script:alert(1))"],
    ['<a href="javascript:alert(1)">x</a>'],
    ["[x](data:text/html;base64,PHNjcmlwdD4=)"],
    ["[x](vbscript:msgbox)"],
    ["[x](file:///etc/passwd)"],
  ])("refuses the link %s", (markdown) => {
    const link = new DOMParser().parseFromString(rendered(markdown), "text/html").querySelector("a");
    expect(link?.getAttribute("href") ?? null).toBeNull();
  });

  it.each([
    ["https://example.com/a", "https://example.com/a", "_blank"],
    ["http://example.com", "http://example.com", "_blank"],
    ["mailto:a@b.c", "mailto:a@b.c", null],
    ["#intro", "#intro", null],
    ["docs/other.md", "docs/other.md", null],
  ])("keeps the link %s", (address, href, target) => {
    const link = new DOMParser().parseFromString(rendered(`[x](${address})`), "text/html").querySelector("a");
    expect(link?.getAttribute("href")).toBe(href);
    expect(link?.getAttribute("target")).toBe(target);
    if (target) expect(link?.getAttribute("rel")).toBe("noopener noreferrer");
  });

  it("turns task-list boxes into check marks that carry their state", () => {
    const page = new DOMParser().parseFromString(rendered("- [x] done\n- [ ] open\n"), "text/html");
    expect(page.querySelector("input")).toBeNull();
    expect([...page.querySelectorAll(".md-task")].map((mark) => mark.getAttribute("aria-label"))).toEqual(["Done", "Not done"]);
  });
});

describe("diagram images", () => {
  const hostile = `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10" onload="window.__pwned=1">
    <style>#d .node rect{fill:#fff;stroke:#333;behavior:url(x)} :root{color:red} script{display:block} .label{color:#123;background:url(http://127.0.0.1:9/c)} @import url(http://127.0.0.1:9/i.css); @keyframes k{from{opacity:0}}</style>
    <script>window.__pwned=1</script>
    <foreignObject><div>html label</div></foreignObject>
    <a href="javascript:alert(1)" transform="translate(2 2)"><text>link</text></a>
    <use href="#other"/>
    <set attributeName="onmouseover" to="alert(1)"/>
    <animate attributeName="href" values="javascript:alert(1)"/>
    <g class="node" onclick="window.__pwned=1" style="fill:url(http://127.0.0.1:9/s)"><rect width="5" height="5"/><text x="1" y="4">Start</text></g>
  </svg>`;

  it("keeps the drawing and its text labels, and nothing that runs, links or loads", () => {
    const image = sanitizeDiagramSvg(hostile);
    expect(image).not.toBeNull();
    const markup = image?.outerHTML ?? "";
    expect(image?.querySelector("rect")).not.toBeNull();
    expect([image?.getAttribute("width"), image?.getAttribute("height")]).toEqual(["10", "10"]);
    expect(image?.querySelector(".node text")?.textContent).toBe("Start");
    // The link around "link" is a plain group now, its text still drawn.
    expect(image?.querySelector("g > text")?.textContent).toBe("link");
    expect(markup).not.toMatch(HANDLER);
    expect(markup).not.toMatch(/<(script|foreignObject|use|set|animate|a)\b/i);
    expect(markup).not.toMatch(/href|javascript|style="/i);
    expect(image?.querySelector("style")?.textContent).toBe("#d .node rect{fill:#fff;stroke:#333}\n.label{color:#123;fill:#123}");
  });

  it.each([
    ["a drawing rule", ".edge path{stroke:#999;stroke-width:2px}", ".edge path{stroke:#999;stroke-width:2px}"],
    ["a colour without a fill", ".t{color:red}", ".t{color:red;fill:red}"],
    ["a colour with a fill", ".t{color:red;fill:blue}", ".t{color:red;fill:blue}"],
    ["an unknown property", ".t{position:fixed;top:0}", ""],
    ["an expression", ".t{width:expression(alert(1))}", ""],
    ["a binding", ".t{fill:red;-moz-binding:x}", ".t{fill:red}"],
    ["the document root", "html .t{fill:red} body{fill:red} :root{fill:red}", ""],
    ["comments and at-rules", "/* c */ @media print{.t{fill:red}} .u{opacity:0.5}", ".u{opacity:0.5}"],
  ])("style sheets: %s", (_, css, expected) => expect(filterDiagramStyles(css)).toBe(expected));

  it("gives nothing for text that is no SVG", () => {
    expect(sanitizeDiagramSvg("<p>not a drawing</p>")).toBeNull();
  });
});

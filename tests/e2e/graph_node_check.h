#pragma once

#include <string>

namespace vellumark::e2e {

// A page script body (after page_script_helpers and a rowCount() / canvas() pair): the nodes of
// the visible rows as the drawing made them (its fill calls on the canvas) and as its pixels
// show them. A node is drawn whole inside the drawing or not at all; the rows it leaves out are
// the ones it names (data-hidden-nodes), the heading marks their lanes, and the sideways scroll
// brings every one of them into sight. Returns {checked, problems, shown, lanes, hidden,
// marked, reached, rows}.
inline std::string graph_node_check_script() {
  return R"JS(
  const c = canvas();
  const scroller = el(".commit-graph-scroller");
  const bar = () => el("[aria-label='Scroll graph branches horizontally']");
  const context = c.getContext("2d");
  const arcs = [];
  const arc = context.arc;
  const fill = context.fill;
  let path = [];
  context.arc = function (x, y, r, ...rest) { path.push({ x, y, r }); return arc.call(this, x, y, r, ...rest); };
  context.beginPath = ((begin) => function () { path = []; return begin.call(this); })(context.beginPath);
  context.fill = function (...args) { arcs.push(...path); return fill.apply(this, args); };
  const setGraphScroll = async (left) => {
    const b = bar();
    if (!b) return;
    b.scrollLeft = left;
    b.dispatchEvent(new Event("scroll"));
    await sleep(120);
  };
  await setGraphScroll(0);
  // A class change on the root redraws (as a text-size change does), and a scroll of one pixel
  // and back draws two more frames where the list can scroll.
  document.documentElement.className = document.documentElement.className;
  await sleep(150);
  const top = scroller.scrollTop;
  scroller.scrollTop = top + 1;
  scroller.dispatchEvent(new Event("scroll"));
  await sleep(120);
  scroller.scrollTop = top;
  scroller.dispatchEvent(new Event("scroll"));
  await sleep(120);
  const shown = Math.round(c.getBoundingClientRect().width);
  const scrollTop = scroller.scrollTop;
  const first = Math.ceil(scrollTop / 30);
  const last = Math.min(rowCount(), Math.floor((scrollTop + scroller.clientHeight) / 30)) - 1;
  const ratio = c.width / c.clientWidth;
  const image = context.getImageData(0, 0, c.width, c.height).data;
  const alpha = (x, y) => image[(Math.round(y * ratio) * c.width + Math.round(x * ratio)) * 4 + 3];
  const hiddenNow = () => new Set((c.dataset.hiddenNodes || "").split(",").filter((v) => v !== "").map(Number));
  const problems = [];
  const hidden = hiddenNow();
  const reached = new Set();
  let checked = 0;
  for (let row = first; row <= last; row += 1) {
    const middle = row * 30 - scrollTop + 15;
    const node = arcs.filter((a) => Math.abs(a.y - middle) < 0.01 && a.r <= 10).pop();
    if (!node) {
      if (!hidden.has(row)) problems.push({ row, missing: true });
      continue;
    }
    checked += 1;
    reached.add(row);
    if (hidden.has(row)) problems.push({ row, drawnYetHidden: true });
    if (!(alpha(node.x, middle) > 0)) problems.push({ row, unpainted: node.x });
  }
  const marked = all(".commit-lane-marker").map((node) => node.textContent);
  if (hidden.size > 0 && marked.length === 0) problems.push({ unmarked: [...hidden] });
  // The sideways scroll: step through it, every row in view gets its node drawn at some point.
  const b = bar();
  if (b) {
    const max = b.scrollWidth - b.clientWidth;
    for (let left = 0; left <= max + 99; left += 100) {
      await setGraphScroll(Math.min(left, max));
      const now = hiddenNow();
      for (let row = first; row <= last; row += 1) if (!now.has(row)) reached.add(row);
    }
    await setGraphScroll(0);
  }
  for (let row = first; row <= last; row += 1) if (!reached.has(row)) problems.push({ row, unreachable: true });
  // No node was ever drawn cut by an edge of the drawing.
  for (const a of arcs) if (a.r <= 10 && (a.x - a.r < 0 || a.x + a.r > shown)) problems.push({ cut: a, shown });
  delete context.arc;
  delete context.fill;
  delete context.beginPath;
  return { checked, problems: problems.slice(0, 12), shown, hidden: hidden.size, marked, reached: reached.size,
           rows: last - first + 1, lanes: Number(el(".commit-graph").dataset.graphLanes) };
)JS";
}

// Page helpers (after page_script_helpers and a cell(column) helper for the cells of the first
// row in view):
// layoutFacts() answers {misplaced, cut, merged, details, list}: the headings that do not stand
// over their own column's cells, the cell texts cut at the current size, and the widths of the
// graph column, the message and the list.
inline std::string column_layout_facts_script() {
  return R"JS(
    // Every heading over the cells of its own column in the first row; every cut cell text.
    const layoutFacts = () => {
      const top = Math.ceil(el(".commit-graph-scroller").scrollTop / 30);
      const row = el(".commit-graph-rows [data-row-index='" + top + "']");
      const misplaced = [];
      for (const heading of all(".commit-graph-header [role='columnheader']")) {
        const column = heading.dataset.column;
        const h = heading.getBoundingClientRect();
        const cells = column === "graph" ? [".commit-cell-branches", ".commit-cell-graph"] : [".commit-cell-" + column];
        const boxes = cells.map((name) => row.querySelector(name)?.getBoundingClientRect()).filter((b) => b && b.width > 0);
        if (boxes.length === 0) { misplaced.push(column + ": no cells"); continue; }
        const left = Math.min(...boxes.map((b) => b.left));
        const right = Math.max(...boxes.map((b) => b.right));
        if (Math.abs(left - h.left) > 1 || Math.abs(right - h.right) > 1) misplaced.push(column);
      }
      const facts = el(".commit-heading-facts");
      const shortId = row.querySelector(".commit-facts");
      if (facts && shortId) {
        const f = facts.getBoundingClientRect();
        const s = shortId.getBoundingClientRect();
        if (f.left > s.left + 1 || f.right < s.right - 1) misplaced.push("SHA over the short id");
      }
      const cut = all(".commit-graph-rows .commit-cell-sha button, .commit-graph-rows .commit-cell-size, .commit-graph-rows .commit-cell-date, .commit-graph-rows .commit-facts, .commit-graph-header [role='columnheader'] > span")
        .filter((node) => node.getClientRects().length > 0 && node.scrollWidth > node.clientWidth + 1)
        .map((node) => node.className + ": " + node.textContent);
      return { misplaced, cut: cut.slice(0, 6),
               merged: width(el(".commit-graph-header [data-column='graph']")),
               details: width(cell("details")), list: el(".commit-graph-scroller").clientWidth };
    };
  )JS";
}

}  // namespace vellumark::e2e

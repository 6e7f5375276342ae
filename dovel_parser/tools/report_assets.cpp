/*
 * Holds the stylesheet and the browser script of an HTML page as two raw string literals, handed
 * out as views. Neither function takes input: what varies from page to page reaches the script
 * through the markup, as a JSON block, data attributes, ids and class names. Those names tie
 * style, script and markup together, so renaming one means changing it wherever it is used. The
 * script largely sets state, such as a class or the hidden attribute, and the style turns it into
 * what the reader sees. Without the JSON block the figure stays inert, while sorting, filtering
 * and the index choice still work.
 */
#include "dovel_parser/tools/report_assets.h"

namespace dovel {

// Blocks of the figure are filled transparent rather than none, because an SVG shape without a
// fill takes no pointer events in its interior by default. In focus each block gets a 60% white
// veil, and those marked on lose it again and gain an outline. The tip ignores the pointer: if it
// caught it, the script would see the block left and hide the tip. The 900px intrinsic size stands
// in for a section not yet laid out, which would otherwise count as having no content height and
// make the scrollbar jump. The no-gap colour goes by position, to the sixth cell, so inserting a
// column before it moves the colour.
std::string_view reportStyle() {
  // The print rules bring back what the screen hides: a table filtered from 500 rows down to 3
  // still prints 500, and each matrix prints, not just the chosen one. This works because a
  // display rule here outranks the browser's own rule for the hidden attribute; for the same
  // reason a plain display rule on table rows or matrices would stop the script from hiding them
  // on screen. Rows return as table-row, since block would break the columns. Shades s7 to s10
  // carry white text, so the exact colour adjustment matters: browsers often drop backgrounds in
  // print, leaving white on white.
  static constexpr std::string_view kStyle = R"css(
:root { color-scheme: light; --ink: #222; --soft: #666; --rule: #d6d6d6; --band: #f4f4f1;
  --mark: #ffe08a; --accent: #1f5f8b; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans",
  "DejaVu Sans", sans-serif; color: var(--ink); background: #fff; }
header.page { padding: 18px 28px 10px; border-bottom: 1px solid var(--rule); }
header.page h1 { margin: 0 0 4px; font-size: 24px; }
header.page p { margin: 0; color: var(--soft); }
nav.sections { position: sticky; top: 0; z-index: 5; background: #fff; padding: 6px 28px;
  border-bottom: 1px solid var(--rule); font-size: 14px; }
nav.sections a { color: var(--accent); margin-right: 16px; text-decoration: none; }
nav.sections a:hover { text-decoration: underline; }
main { padding: 0 28px 28px; max-width: 1600px; }
section { margin-top: 26px; }
/* A section out of sight is laid out only when it comes near: a large study's tables would
   otherwise hold up the page's first use. */
section, .scroll { content-visibility: auto; contain-intrinsic-size: auto 900px; }
h2 { font-size: 19px; margin: 0 0 8px; padding-bottom: 3px; border-bottom: 2px solid var(--accent); }
h3 { font-size: 16px; margin: 16px 0 6px; }
p.lead, p.note { color: var(--soft); margin: 4px 0 8px; max-width: 80em; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 2px 18px; margin: 8px 0; }
dl.facts dt { color: var(--soft); }
dl.facts dd { margin: 0; }
.scroll { overflow: auto; max-height: 70vh; border: 1px solid var(--rule); }
table { border-collapse: collapse; font-size: 14px; }
th, td { padding: 3px 10px; border-bottom: 1px solid var(--rule); text-align: left;
  vertical-align: top; }
thead th { position: sticky; top: 0; background: var(--band); z-index: 1; white-space: nowrap; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
table.sortable thead th { cursor: pointer; user-select: none; }
table.sortable thead th[aria-sort="ascending"]::after { content: " \25B2"; font-size: 10px; }
table.sortable thead th[aria-sort="descending"]::after { content: " \25BC"; font-size: 10px; }
tr.picked td { background: var(--mark); }
td.members { max-width: 60em; }
.sev-error { color: #a4161a; font-weight: 600; }
.sev-warning { color: #8a5a00; font-weight: 600; }
.sev-note { color: var(--soft); }
input.filter { margin: 4px 0 6px; padding: 3px 6px; font: inherit; font-size: 14px; width: 22em; }
.choice { margin: 4px 0 8px; }
.choice select { font: inherit; font-size: 14px; }
.wide { overflow-x: auto; max-width: 100%; }
tbody th { text-align: left; white-space: nowrap; }
.matrix td.cell { text-align: right; font-variant-numeric: tabular-nums; min-width: 5em; }
.s0 { background: #ffffff; } .s1 { background: #eef4f9; } .s2 { background: #dde9f3; }
.s3 { background: #cbdeec; } .s4 { background: #b7d1e4; } .s5 { background: #a1c2db; }
.s6 { background: #89b1d0; } .s7 { background: #6e9dc3; color: #fff; }
.s8 { background: #5187b4; color: #fff; } .s9 { background: #336fa2; color: #fff; }
.s10 { background: #1f5f8b; color: #fff; }
.figure { position: relative; overflow: auto; max-height: 85vh; border: 1px solid var(--rule); }
.figure svg { display: block; max-width: none; }
.figure .blk { fill: transparent; stroke: none; cursor: pointer; }
.figure.focus .blk { fill: rgba(255, 255, 255, 0.6); }
.figure.focus .blk.on { fill: transparent; stroke: #000; stroke-width: 2.5px; }
.figure .pick { fill: none; stroke: #d00; stroke-width: 2px; }
.plot svg { display: block; max-width: 100%; height: auto; }
tr.no-gap td:nth-child(6) { color: #a4161a; font-weight: 600; }
#tip { position: absolute; z-index: 4; pointer-events: none; background: #fffff4;
  border: 1px solid #999; border-radius: 3px; padding: 5px 8px; font-size: 13px; max-width: 32em;
  box-shadow: 0 2px 6px rgba(0, 0, 0, 0.2); }
#tip b { display: block; }
#picked-line { min-height: 1.5em; margin: 6px 0; }
footer.page { margin-top: 30px; padding: 14px 28px; border-top: 1px solid var(--rule);
  font-size: 13px; color: var(--soft); }
footer.page code { color: var(--ink); word-break: break-all; }
@media print {
  nav.sections, input.filter, .choice, #tip { display: none !important; }
  body { font-size: 11pt; }
  main { padding: 0; max-width: none; }
  section { break-before: page; margin-top: 0; content-visibility: visible; }
  .scroll { content-visibility: visible; }
  .wide { overflow: visible; }
  .matrix table { font-size: 8pt; }
  section:first-of-type { break-before: auto; }
  .scroll, .figure { overflow: visible; max-height: none; border: none; }
  .figure svg { max-width: 100%; height: auto; }
  .matrix[hidden] { display: block !important; }
  tr[hidden] { display: table-row !important; }
  thead th { position: static; }
  tr { break-inside: avoid; }
  .s0, .s1, .s2, .s3, .s4, .s5, .s6, .s7, .s8, .s9, .s10 { print-color-adjust: exact;
    -webkit-print-color-adjust: exact; }
}
)css";
  // The view points into a string literal, which lives as long as the program, so a caller may
  // keep it without copying. The text starts with the newline after the opening delimiter. Being
  // raw, the literal passes backslashes through untouched, so the escapes 25B2 and 25BC reach the
  // CSS parser, which turns them into the sort arrows. The text must not contain the literal's
  // closing delimiter, which would end it early, nor a closing style tag, since HTML ends an
  // inline style element at the first one, even inside a CSS comment.
  return kStyle;
}

// The script queries the document as soon as it runs, so it has to run after the tables, the
// figure and the JSON block exist. Table and matrix set-up comes before the early return, which
// skips the rest when the figure or its data is absent. Blocks are grouped by their data-set
// attribute, so one hover lights the whole group. While lit holds a group it is the very array
// kept in bySet, so clear assigns a new array; emptying the old one would lose the group. For 15
// members the tip names 12 and adds "(3 more)"; a negative clade count reads as no tree given.
std::string_view reportScript() {
  // Sorting handles blanks before it applies the direction, so 10, "-", 3 becomes 3, 10, "-"
  // ascending and 10, 3, "-" descending; ties keep their current order. Digit runs compare by
  // length once leading zeros are gone, then as text, so long numbers lose no precision: A2
  // precedes A10, and 02 equals 2. The heading's state is read before the headings are cleared, or
  // a second click could never turn to descending. Sorting moves the row elements instead of
  // rebuilding them, which keeps the filter's cached rows and texts paired. That cache is filled
  // once, so cell text changed later would not be found.
  static constexpr std::string_view kScript = R"js(
(function () {
  'use strict';
  var dataNode = document.getElementById('report-data');
  var data = dataNode ? JSON.parse(dataNode.textContent) : null;

  // Labels in natural order: runs of digits compare as numbers, so 2 comes before 10.
  function chunks(text) { return text.match(/\d+|\D+/g) || []; }
  function digitsCompare(a, b) {
    a = a.replace(/^0+(?=\d)/, ''); b = b.replace(/^0+(?=\d)/, '');
    if (a.length !== b.length) return a.length - b.length;
    return a < b ? -1 : a > b ? 1 : 0;
  }
  function naturalCompare(a, b) {
    var x = chunks(a), y = chunks(b);
    for (var i = 0; i < x.length && i < y.length; i++) {
      if (x[i] === y[i]) continue;
      var dx = /^\d/.test(x[i]), dy = /^\d/.test(y[i]);
      if (dx && dy) { var d = digitsCompare(x[i], y[i]); if (d) return d; continue; }
      var lx = x[i].toLowerCase(), ly = y[i].toLowerCase();
      if (lx !== ly) return lx < ly ? -1 : 1;
      return x[i] < y[i] ? -1 : 1;
    }
    return x.length - y.length;
  }
  // Numbers as numbers; cells without one ("-", or empty) go last whichever way the column is
  // sorted, and so do empty cells of labels (an individual a dovelition leaves unplaced).
  function sortBy(table, column, numeric, descending) {
    var body = table.tBodies[0];
    var rows = Array.from(body.children);
    var keyed = rows.map(function (row, index) {
      var text = row.cells[column].textContent;
      var number = numeric ? parseFloat(text) : NaN;
      return { row: row, text: text, number: number, index: index };
    });
    keyed.sort(function (a, b) {
      var order;
      if (numeric) {
        var an = isNaN(a.number), bn = isNaN(b.number);
        if (an || bn) return an === bn ? a.index - b.index : an ? 1 : -1;
        order = a.number - b.number;
      } else {
        var ae = a.text === '', be = b.text === '';
        if (ae || be) return ae === be ? a.index - b.index : ae ? 1 : -1;
        order = naturalCompare(a.text, b.text);
      }
      if (descending) order = -order;
      return order || a.index - b.index;
    });
    var fragment = document.createDocumentFragment();
    keyed.forEach(function (k) { fragment.appendChild(k.row); });
    body.appendChild(fragment);
  }
  function makeSortable(table) {
    var heads = table.tHead ? table.tHead.rows[0].cells : [];
    Array.prototype.forEach.call(heads, function (head, column) {
      head.tabIndex = 0;
      function sort() {
        var descending = head.getAttribute('aria-sort') === 'ascending';
        Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
        sortBy(table, column, head.classList.contains('num'), descending);
        head.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      }
      head.addEventListener('click', sort);
      head.addEventListener('keydown', function (event) {
        if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); sort(); }
      });
    });
  }
  function makeFilterable(table) {
    var input = document.createElement('input');
    input.type = 'search';
    input.className = 'filter';
    input.placeholder = 'Filter rows\u2026';
    input.setAttribute('aria-label', 'Filter the rows of ' + (table.getAttribute('aria-label') || 'the table'));
    var place = table.parentNode.classList.contains('scroll') ? table.parentNode : table;
    place.parentNode.insertBefore(input, place);
    // The rows and their texts are taken at the first filtering, not while the page loads:
    // walking ten thousand rows then would hold up the page's first use.
    var rows = null, texts = null;
    input.addEventListener('input', function () {
      if (!rows) {
        rows = Array.from(table.tBodies[0].children);
        // Cell by cell: a text that runs across two cells is in neither.
        texts = rows.map(function (row) {
          return Array.prototype.map.call(row.cells, function (cell) {
            return cell.textContent.toLowerCase();
          }).join('\u0000');
        });
      }
      var wanted = input.value.trim().toLowerCase();
      rows.forEach(function (row, i) { row.hidden = wanted !== '' && texts[i].indexOf(wanted) < 0; });
    });
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.sortable'), function (table) {
    makeSortable(table);
    if (table.tBodies[0].rows.length > 10) makeFilterable(table);
  });

  // One agreement matrix at a time, the index chosen from a list.
  var matrices = document.querySelectorAll('#agreement .matrix');
  if (matrices.length > 1) {
    var choice = document.createElement('label');
    choice.className = 'choice';
    choice.textContent = 'Index shown: ';
    var select = document.createElement('select');
    select.id = 'index-choice';
    Array.prototype.forEach.call(matrices, function (matrix, i) {
      var option = document.createElement('option');
      option.value = String(i);
      option.textContent = matrix.querySelector('h3').textContent;
      select.appendChild(option);
      matrix.hidden = i !== 0;
    });
    select.addEventListener('change', function () {
      Array.prototype.forEach.call(matrices, function (matrix, i) {
        matrix.hidden = String(i) !== select.value;
      });
    });
    choice.appendChild(select);
    matrices[0].parentNode.insertBefore(choice, matrices[0]);
  }

  // The figure: hovering a block marks every block of the same member set and names it.
  var figure = document.querySelector('.figure');
  if (!figure || !data) return;
  var svg = figure.querySelector('svg');
  var tip = document.getElementById('tip');
  var bySet = {};
  Array.prototype.forEach.call(figure.querySelectorAll('.blk'), function (block) {
    var set = block.getAttribute('data-set');
    (bySet[set] = bySet[set] || []).push(block);
  });
  var lit = [];
  function clear() {
    lit.forEach(function (b) { b.classList.remove('on'); });
    lit = [];
    figure.classList.remove('focus');
    tip.hidden = true;
  }
  function describe(block) {
    var set = data.sets[+block.getAttribute('data-set')] || [];
    var column = data.columns[+block.getAttribute('data-col')];
    var names = set.slice(0, 12).map(function (i) { return data.ids[i]; });
    var more = set.length > names.length ? ', \u2026 (' + (set.length - names.length) + ' more)' : '';
    var clades = +block.getAttribute('data-clades');
    var check = clades < 0 ? 'no tree given' : clades <= 1 ? 'one clade of the tree'
      : 'falls into ' + clades + ' clades of the tree';
    var shared = (bySet[block.getAttribute('data-set')] || []).length;
    tip.textContent = '';
    var head = document.createElement('b');
    head.textContent = column + ': subset ' + block.getAttribute('data-subset');
    tip.appendChild(head);
    tip.appendChild(document.createTextNode(set.length + (set.length === 1 ? ' member: ' : ' members: ') +
      names.join(', ') + more));
    tip.appendChild(document.createElement('br'));
    tip.appendChild(document.createTextNode('Clade check: ' + check + '. ' +
      (shared === 1 ? 'No other column holds these members.'
                    : 'The same members stand in ' + shared + ' columns.')));
  }
  figure.addEventListener('mouseover', function (event) {
    var block = event.target.closest ? event.target.closest('.blk') : null;
    if (!block) { clear(); return; }
    clear();
    lit = bySet[block.getAttribute('data-set')] || [];
    lit.forEach(function (b) { b.classList.add('on'); });
    figure.classList.add('focus');
    describe(block);
    tip.hidden = false;
  });
  figure.addEventListener('mousemove', function (event) {
    if (tip.hidden) return;
    var box = figure.getBoundingClientRect();
    var left = event.clientX - box.left + figure.scrollLeft + 14;
    var top = event.clientY - box.top + figure.scrollTop + 14;
    var room = figure.scrollLeft + figure.clientWidth - tip.offsetWidth - 4;
    tip.style.left = Math.max(0, Math.min(left, room)) + 'px';
    tip.style.top = top + 'px';
  });
  figure.addEventListener('mouseleave', clear);

  // Clicking an individual (its row in the figure, or its row in the table) marks both.
  var pickedRow = null;
  var marker = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
  marker.setAttribute('class', 'pick');
  marker.setAttribute('x', '1');
  marker.setAttribute('width', String(data.width - 2));
  marker.style.display = 'none';
  svg.appendChild(marker);
  var line = document.getElementById('picked-line');
  function rowAt(y) {
    var tops = data.rowTop, lo = 0, hi = tops.length - 2;
    if (hi < 0 || y < tops[0] || y >= tops[tops.length - 1]) return -1;
    while (lo < hi) { var mid = (lo + hi + 1) >> 1; if (tops[mid] <= y) lo = mid; else hi = mid - 1; }
    return lo;
  }
  function pick(individual) {
    if (pickedRow) pickedRow.classList.remove('picked');
    pickedRow = document.getElementById('ind-' + individual);
    if (pickedRow) pickedRow.classList.add('picked');
    var r = data.rowOf[individual];
    if (r >= 0) {
      // At least 2 pixels high, centred on the row, however thin the rows are drawn.
      var top = data.rowTop[r], height = data.rowTop[r + 1] - top, shown = Math.max(2, height);
      marker.setAttribute('y', String(top + (height - shown) / 2));
      marker.setAttribute('height', String(shown));
      marker.style.display = '';
    } else {
      marker.style.display = 'none';
    }
    if (line && pickedRow) {
      var cells = Array.prototype.map.call(pickedRow.cells, function (c) { return c.textContent; });
      var heads = Array.prototype.map.call(pickedRow.closest('table').tHead.rows[0].cells,
        function (c) { return c.textContent; });
      line.textContent = 'Picked ' + cells[0] + ': ' + cells.slice(1).map(function (c, i) {
        return heads[i + 1] + ' ' + (c || '\u2013');
      }).join(' \u00b7 ');
    }
  }
  svg.addEventListener('click', function (event) {
    var matrix = svg.getScreenCTM();
    if (!matrix) return;
    var point = svg.createSVGPoint();
    point.x = event.clientX; point.y = event.clientY;
    var at = point.matrixTransform(matrix.inverse());
    var r = rowAt(at.y);
    if (r < 0 || data.rowInd[r] < 0) return;
    pick(data.rowInd[r]);
    if (pickedRow) pickedRow.scrollIntoView({ block: 'nearest' });
  });
  var individuals = document.getElementById('individuals-table');
  if (individuals) {
    individuals.tBodies[0].addEventListener('click', function (event) {
      var row = event.target.closest('tr');
      if (!row || !row.id) return;
      pick(+row.id.slice(4));
      // Brings the individual's row of the figure into view within the figure's own scrolling.
      if (marker.style.display !== 'none') {
        var box = marker.getBoundingClientRect(), area = figure.getBoundingClientRect();
        if (box.top < area.top || box.bottom > area.bottom) {
          figure.scrollTop += box.top - area.top - area.height / 2;
        }
      }
    });
  }
})();
)js";
  // In the script's last part, rowTop holds one entry more than there are rows, the last being the
  // bottom edge: with 10, 20, 30 a click at 25 gives row 1 and one at 30 gives none. The search
  // rounds its middle up; rounding down would loop forever once two rows remain. Clicks pass
  // through the inverse screen matrix, so they hit the right row at any scale. A row 0.5 high at
  // 100 gets a marker 2 high at 99.25. Table row ids are "ind-" plus the individual's index, hence
  // slice(4). A marker 700 below the top of a 400 high figure scrolls by 500, to the middle.
  return kScript;
}

}  // namespace dovel

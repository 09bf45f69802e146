// Keeps text readable on the dark page: a text colour too close to its background is replaced.
// Runs in the viewer's isolated script world, never in the page's own.
function tovanRgb(s) {
  var m = /^rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)(?:[,\s\/]+([\d.]+%?))?\s*\)$/i.exec((s || '').trim());
  if (!m) return null;
  var a = m[4] === undefined ? 1 : (m[4].slice(-1) === '%' ? parseFloat(m[4]) / 100 : parseFloat(m[4]));
  return {r: +m[1], g: +m[2], b: +m[3], a: a};
}

function tovanHex(h) {
  var m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(h || '');
  return m ? {r: parseInt(m[1], 16), g: parseInt(m[2], 16), b: parseInt(m[3], 16), a: 1} : null;
}

function tovanLum(c) {
  function ch(v) { v = v / 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); }
  return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
}

function tovanRatio(a, b) {
  var l1 = tovanLum(a), l2 = tovanLum(b);
  return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
}

// The colour to force for text fg on background bg, or null when it is readable as it is.
function tovanPick(fg, bg, inLink, colors) {
  if (tovanRatio(fg, bg) >= 3) return null;
  if (tovanLum(bg) > 0.35) return '#1f1f1f';
  return inLink ? colors.lk : colors.fg;
}

function tovanContrast(doc, colors) {
  var win = doc.defaultView, page = tovanHex(colors.pg);
  function bgOf(el) {
    for (var e = el; e && e !== doc.body && e !== doc.documentElement; e = e.parentElement) {
      var cs = win.getComputedStyle(e);
      if (cs.backgroundImage && cs.backgroundImage !== 'none') return null;
      var c = tovanRgb(cs.backgroundColor);
      if (c && c.a > 0.4) return c;
    }
    return page;
  }
  var list = [doc.body].concat(Array.prototype.slice.call(doc.body.getElementsByTagName('*'), 0, 8000));
  for (var i = 0; i < list.length; i++) {
    var el = list[i], hasText = false;
    for (var n = el.firstChild; n; n = n.nextSibling)
      if (n.nodeType === 3 && /\S/.test(n.nodeValue)) { hasText = true; break; }
    if (!hasText) continue;
    var fg = tovanRgb(win.getComputedStyle(el).color), bg = bgOf(el);
    if (!fg || !bg) continue;
    var pick = tovanPick(fg, bg, !!el.closest('a'), colors);
    if (pick) el.style.setProperty('color', pick, 'important');
  }
}

if (typeof module === 'object' && module.exports)
  module.exports = {tovanRgb: tovanRgb, tovanHex: tovanHex, tovanLum: tovanLum, tovanRatio: tovanRatio,
                    tovanPick: tovanPick};

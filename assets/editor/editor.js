// editor.js — the composer's editing page: one content-editable element, driven by the host through
// small calls and answering with JSON messages. Needs tovanLinkify, tovanTrimUrl and tovanHref.
'use strict';

// A web or e-mail address at the very end of the text before the caret, after the start, white
// space, "(" or a no-break space.
var tovanAutoLinkRe = /(?:^|[\s(\u00a0])((?:https?:\/\/|www\.)[^\s<>"\u00a0]+|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})$/;

// Where the address typed last before the caret lies in Before, and where it leads; null when
// there is none, when it is inside a link already, or when it is too short.
function tovanAutoLinkFind(Before, InLink, Trim, Href) {
  if (InLink) return null;
  var m = tovanAutoLinkRe.exec(Before);
  if (!m) return null;
  var start = Before.length - m[1].length, u = Trim(m[1]);
  if (u.length < 5) return null;
  return {start: start, end: start + u.length, text: u, href: Href(u)};
}

// ---- what HTML may enter the editor ----

var tovanDropTags = {SCRIPT: 1, IFRAME: 1, FRAME: 1, FRAMESET: 1, OBJECT: 1, EMBED: 1, APPLET: 1, PARAM: 1,
  BASE: 1, META: 1, LINK: 1, TITLE: 1, TEMPLATE: 1, NOSCRIPT: 1, PORTAL: 1, SVG: 1, MATH: 1, INPUT: 1,
  BUTTON: 1, SELECT: 1, TEXTAREA: 1, OPTION: 1, DATALIST: 1, AUDIO: 1, VIDEO: 1, SOURCE: 1, TRACK: 1,
  CANVAS: 1, DIALOG: 1};
var tovanUnwrapTags = {FORM: 1, FIELDSET: 1, LABEL: 1};
var tovanUrlAttrs = {href: 1, src: 1, action: 1, formaction: 1, background: 1, poster: 1, cite: 1, longdesc: 1,
  usemap: 1, dynsrc: 1, lowsrc: 1, ping: 1, data: 1, codebase: 1, 'xlink:href': 1};

// Whether an address may stay on Attr: links to the web and mail, images from data or the web.
function tovanUrlAllowed(Attr, Value) {
  var v = String(Value).replace(/[\u0000-\u0020\u007f-\u00a0]+/g, '').toLowerCase();
  if (Attr === 'href') return /^(https?:|mailto:|tel:|#)/.test(v);
  if (Attr === 'src') return /^(https?:|data:image\/|cid:)/.test(v) && !/^data:image\/svg/.test(v);
  return false;
}

// A style that runs script in old engines or points at a file or another scheme of its own.
function tovanStyleUnsafe(v) {
  return /expression\s*\(|javascript:|behaviou?r\s*:|-moz-binding/i.test(v) ||
         /url\s*\(\s*['"]?\s*(?!data:|https?:|cid:)[a-z][a-z0-9+.-]*:/i.test(v);
}

// Removes from Root everything that could run, load a frame or a file, or post a form.
function tovanCleanTree(Root) {
  var all = Root.querySelectorAll('*');
  for (var i = 0; i < all.length; i++) {
    var el = all[i], tag = el.nodeName.toUpperCase();
    if (!el.parentNode) continue;  // inside an element removed already
    if (tovanDropTags[tag] || el.namespaceURI !== 'http://www.w3.org/1999/xhtml') { el.remove(); continue; }
    var names = [];
    for (var j = 0; j < el.attributes.length; j++) names.push(el.attributes[j].name);
    names.forEach(function (n) {
      var ln = n.toLowerCase(), v = el.getAttribute(n);
      if (ln.indexOf('on') === 0 || ln === 'srcset' || ln === 'srcdoc' || ln === 'formaction' || ln === 'contenteditable' ||
          (ln === 'style' && tovanStyleUnsafe(v)) ||
          (tovanUrlAttrs[ln] && !tovanUrlAllowed(ln, v)))
        el.removeAttribute(n);
    });
    if (tovanUnwrapTags[tag]) {
      while (el.firstChild) el.parentNode.insertBefore(el.firstChild, el);
      el.remove();
    }
  }
}

// Html as clean nodes of this document: parsed where nothing runs or loads, then cleaned.
function tovanClean(Html) {
  var doc = new DOMParser().parseFromString(String(Html), 'text/html');
  var frag = document.createDocumentFragment();
  var styles = doc.head ? doc.head.querySelectorAll('style') : [];
  for (var i = 0; i < styles.length; i++) frag.appendChild(document.importNode(styles[i], true));
  if (doc.body) {
    tovanCleanTree(doc.body);
    while (doc.body.firstChild) frag.appendChild(document.adoptNode(doc.body.firstChild));
  }
  return frag;
}

function tovanCleanHtml(Html) {
  var d = document.createElement('div');
  d.appendChild(tovanClean(Html));
  return d.innerHTML;
}

// ---- the page ----

var ed = null, tovanTimer = 0, tovanLastState = '', tovanKeys = 0;

function post(o) { window.chrome.webview.postMessage(JSON.stringify(o)); }

// The host keeps linkified HTML; the live editor stays as typed. Each part's linkified HTML is kept
// until the part changes, so a report over a large quote costs what changed since the last one.
var tovanLinked = new WeakMap(), tovanObserver = null;
// Parts whose text the linking must see with their own ancestors: never taken apart.
var tovanWholeTags = {A: 1, SCRIPT: 1, STYLE: 1, TEXTAREA: 1, TITLE: 1, BUTTON: 1, PRE: 1, LISTING: 1, TEMPLATE: 1};

function tovanForget(recs) {
  for (var i = 0; i < recs.length; i++)
    for (var n = recs[i].target; n && n !== ed; n = n.parentNode) tovanLinked.delete(n);
}

function tovanLinkedHtml(n) {
  var h = tovanLinked.get(n);
  if (h !== undefined) return h;
  if (n.nodeType === 1 && n.childNodes.length >= 4 && !tovanWholeTags[n.nodeName.toUpperCase()] &&
      n.namespaceURI === 'http://www.w3.org/1999/xhtml') {
    var shell = n.cloneNode(false).outerHTML, close = '</' + n.localName + '>';
    h = shell.substring(0, shell.length - close.length);
    for (var k = n.firstChild; k; k = k.nextSibling) h += tovanLinkedHtml(k);
    h += close;
  } else {
    var d = document.createElement('div');
    d.appendChild(n.cloneNode(true));
    try { tovanLinkify(d); } catch (e) {}
    h = d.innerHTML;
  }
  tovanLinked.set(n, h);
  return h;
}

function send(k) {
  if (tovanObserver) tovanForget(tovanObserver.takeRecords());
  var h = '';
  for (var n = ed.firstChild; n; n = n.nextSibling) h += tovanLinkedHtml(n);
  post({t: k || 'c', h: h, x: tovanAllText()});
}

// The text of the whole editor. innerText leaves out the parts of a quote whose rendering is
// skipped out of sight (content-visibility), so they are shown for the moment it is read.
function tovanAllText() {
  if (!ed.querySelector('.tovanq')) return ed.innerText;
  ed.classList.add('tovanall');
  var x = ed.innerText;
  ed.classList.remove('tovanall');
  return x;
}

function changed() {
  if (tovanTimer) clearTimeout(tovanTimer);
  tovanTimer = setTimeout(function () { tovanTimer = 0; send('c'); }, 250);
}

function tovanQuery(c) {
  try { return document.queryCommandState(c) ? 1 : 0; } catch (e) { return 0; }
}

// The formatting at the caret, posted when it differs from the last one posted.
function tovanCaretState() {
  var s = window.getSelection();
  if (!s || !s.rangeCount || !ed.contains(s.anchorNode)) return;
  var a = tovanQuery('justifyCenter') ? 'center' : tovanQuery('justifyRight') ? 'right' :
          tovanQuery('justifyFull') ? 'justify' : 'left';
  var st = {t: 's', b: tovanQuery('bold'), i: tovanQuery('italic'), u: tovanQuery('underline'),
            ul: tovanQuery('insertUnorderedList'), ol: tovanQuery('insertOrderedList'), a: a};
  var key = JSON.stringify(st);
  if (key === tovanLastState) return;
  tovanLastState = key;
  post(st);
}

function tovanAutoLink() {
  var s = window.getSelection();
  if (!s || !s.rangeCount || !s.isCollapsed) return;
  var n = s.anchorNode, off = s.anchorOffset;
  if (!n || n.nodeType !== 3 || !ed.contains(n)) return;
  var inLink = false;
  for (var p = n.parentNode; p && p !== ed; p = p.parentNode)
    if (p.nodeName === 'A') { inLink = true; break; }
  var f = tovanAutoLinkFind(n.nodeValue.substring(0, off), inLink, tovanTrimUrl, tovanHref);
  if (!f) return;
  var r = document.createRange();
  r.setStart(n, f.start);
  r.setEnd(n, f.end);
  var a = document.createElement('a');
  a.setAttribute('href', f.href);
  r.surroundContents(a);
  var tail = off - f.end, c = document.createRange();
  if (tail > 0 && a.nextSibling && a.nextSibling.nodeType === 3) c.setStart(a.nextSibling, tail);
  else c.setStartAfter(a);
  c.collapse(true);
  s.removeAllRanges();
  s.addRange(c);
}

function tovanFlush() {
  if (tovanTimer) { clearTimeout(tovanTimer); tovanTimer = 0; }
  send('c');
}

function tovanSet(h) {
  ed.replaceChildren(tovanClean(h));
  send('c');
}

function tovanInsertHtml(h) {
  ed.focus();
  document.execCommand('insertHTML', false, tovanCleanHtml(h));
  changed();
}

function tovanInsertText(s) {
  ed.focus();
  document.execCommand('insertText', false, s);
  changed();
}

var tovanCommands = {bold: 1, italic: 1, underline: 1, strikeThrough: 1, removeFormat: 1, foreColor: 1,
  justifyLeft: 1, justifyCenter: 1, justifyRight: 1, justifyFull: 1, insertUnorderedList: 1,
  insertOrderedList: 1, createLink: 1, unlink: 1, fontSize: 1, undo: 1, redo: 1, insertImage: 1,
  indent: 1, outdent: 1};

function tovanCmd(c, a) {
  if (!tovanCommands.hasOwnProperty(c)) return;
  if (c === 'createLink' && !tovanUrlAllowed('href', a)) return;
  if (c === 'insertImage' && !/^data:image\/(png|jpe?g|gif|bmp|webp);/i.test(a)) return;
  ed.focus();
  document.execCommand('styleWithCSS', false, true);
  document.execCommand(c, false, (a === undefined || a === '') ? null : a);
  changed();
  tovanCaretState();
}

function tovanFocus() { ed.focus(); }

function tovanOwnNodes() {
  return Array.prototype.filter.call(ed.childNodes, function (n) {
    return !(n.classList && n.classList.contains('tovanq'));
  });
}

var tovanTrNodes = [];

function tovanTextNodesIn(r) {
  var out = [], w = document.createTreeWalker(ed, NodeFilter.SHOW_TEXT, null);
  for (var n = w.nextNode(); n; n = w.nextNode()) {
    if (!/\S/.test(n.nodeValue)) continue;
    if (n.parentElement && n.parentElement.closest('.tovanq')) continue;
    if (r && !r.intersectsNode(n)) continue;
    out.push(n);
  }
  return out;
}

function tovanGetTrNodes() {
  var s = window.getSelection(), r = null;
  if (s && s.rangeCount && !s.isCollapsed && ed.contains(s.getRangeAt(0).commonAncestorContainer)) r = s.getRangeAt(0);
  tovanTrNodes = tovanTextNodesIn(r);
  post({t: 'n', a: tovanTrNodes.map(function (n) { return n.nodeValue; }), s: r ? 1 : 0});
}

function tovanSetTrNodes(arr) {
  for (var i = 0; i < arr.length && i < tovanTrNodes.length; i++) tovanTrNodes[i].nodeValue = String(arr[i]);
  changed();
}

// Inserts Html where the point (X, Y) of the page lies inside the editor, else at the caret.
function tovanInsertAt(x, y, h) {
  var r = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
  if (r && ed.contains(r.startContainer)) {
    var s = window.getSelection();
    s.removeAllRanges();
    s.addRange(r);
  }
  tovanInsertHtml(h);
}

function tovanImageHtml(dataUrl) {
  return '<div><br></div><div><br></div><div><img src="' + dataUrl.replace(/"/g, '%22') + '"></div><div><br></div>';
}

// A pasted image goes in as a data URL; other pasted files are left to the browser.
function tovanPaste(e) {
  var items = (e.clipboardData && e.clipboardData.items) || [], files = [];
  for (var i = 0; i < items.length; i++)
    if (items[i].kind === 'file' && /^image\//.test(items[i].type)) files.push(items[i].getAsFile());
  if (!files.length) return;
  e.preventDefault();
  files.forEach(function (f) {
    var rd = new FileReader();
    rd.onload = function () { tovanInsertHtml(tovanImageHtml(String(rd.result))); };
    rd.readAsDataURL(f);
  });
}

function tovanKeyDown(e) {
  var k = e.key;
  if ((k === ' ' || k === 'Enter' || k === 'Tab') && !e.ctrlKey && !e.altKey) {
    try { tovanAutoLink(); } catch (x) {}
  }
  if (e.ctrlKey && !e.altKey && k === 'Enter') {
    e.preventDefault();
    tovanFlush();
    post({t: 'k', k: 'send'});
  } else if (e.ctrlKey && !e.altKey && (k === 's' || k === 'S')) {
    e.preventDefault();
    tovanFlush();
    post({t: 'k', k: 'save'});
  }
}

// Files are dropped on the host, which reads them; the page never takes a drop of files.
function tovanNoFileDrop(e) {
  if (e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types || [], 'Files') >= 0) {
    e.preventDefault();
    e.stopPropagation();
  }
}

function tovanStart(Initial) {
  ed = document.getElementById('ed');
  ed.replaceChildren(tovanClean(Initial));
  tovanObserver = new MutationObserver(tovanForget);
  tovanObserver.observe(ed, {subtree: true, childList: true, characterData: true, attributes: true});
  ed.addEventListener('input', function () { tovanKeys++; changed(); });
  ed.addEventListener('paste', tovanPaste);
  document.addEventListener('keydown', tovanKeyDown);
  document.addEventListener('keyup', tovanCaretState);
  document.addEventListener('selectionchange', tovanCaretState);
  ['dragenter', 'dragover', 'drop'].forEach(function (t) { window.addEventListener(t, tovanNoFileDrop, true); });
  post({t: 'r'});
  send('i');
}

if (typeof module === 'object' && module.exports)
  module.exports = {tovanAutoLinkFind: tovanAutoLinkFind, tovanUrlAllowed: tovanUrlAllowed};

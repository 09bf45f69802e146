// The editing page's rules as plain functions (node --test): the address typed before the caret
// that becomes a link, and the addresses that may stay in HTML entering the editor.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const root = path.join(__dirname, '..', '..');
const editor = require(path.join(root, 'assets', 'editor', 'editor.js'));

// The link helpers the page gets from the program, read from where the program keeps them.
function linkHelpers() {
  const src = fs.readFileSync(path.join(root, 'src', 'core', 'uMime', 'uMime_Text.cpp'), 'utf8');
  const m = /std::string LinkifyJS\(\) \{\s*return R"JS\(([\s\S]*?)\)JS";/.exec(src);
  assert.ok(m, 'LinkifyJS not found');
  const ctx = {};
  vm.createContext(ctx);
  vm.runInContext(m[1], ctx);
  return ctx;
}
const {tovanTrimUrl, tovanHref} = linkHelpers();
const find = (before, inLink = false) => editor.tovanAutoLinkFind(before, inLink, tovanTrimUrl, tovanHref);

test('the address before the caret becomes a link, without its trailing punctuation', () => {
  const cases = [
    // text before the caret, linked text (null: none), href
    ['zie www.example.org', 'www.example.org', 'http://www.example.org'],
    ['https://example.org', 'https://example.org', 'https://example.org'],
    ['lees http://example.org/a?b=1&c=2#d', 'http://example.org/a?b=1&c=2#d', 'http://example.org/a?b=1&c=2#d'],
    ['kijk op https://example.org/pad.', 'https://example.org/pad', 'https://example.org/pad'],
    ['eerst https://example.org/x,', 'https://example.org/x', 'https://example.org/x'],
    ['echt?! https://example.org/vraag?!', 'https://example.org/vraag', 'https://example.org/vraag'],
    ['(zie https://example.org/pad).', 'https://example.org/pad', 'https://example.org/pad'],
    ['(www.example.org)', 'www.example.org', 'http://www.example.org'],
    ['https://en.wikipedia.org/wiki/Foo_(bar)', 'https://en.wikipedia.org/wiki/Foo_(bar)',
     'https://en.wikipedia.org/wiki/Foo_(bar)'],
    ['x\u00a0www.example.org', 'www.example.org', 'http://www.example.org'],
    ['mail jan.de-vries@example.co.uk', 'jan.de-vries@example.co.uk', 'mailto:jan.de-vries@example.co.uk'],
    ['Info@Example.NL', 'Info@Example.NL', 'mailto:Info@Example.NL'],
    ['mail jan@example.nl.', null],             // left to the linking of the sent copy
    ['jan@localhost', null],
    ['x@y.z', null],
    ['www.', null],
    ['http:', null],
    ['abcwww.example.org', null],               // inside a word
    ['naam@example.org!', null],                // not at the very end
    ['zie www.example.org verder', null],       // the address is not the last word
    ['"https://example.org"', null],
    ['', null],
  ];
  for (const [before, text, href] of cases) {
    const f = find(before);
    if (text === null) {
      assert.strictEqual(f, null, JSON.stringify(before));
      continue;
    }
    assert.ok(f, JSON.stringify(before));
    assert.strictEqual(f.text, text, JSON.stringify(before));
    assert.strictEqual(f.href, href, JSON.stringify(before));
    assert.strictEqual(before.substring(f.start, f.end), text, JSON.stringify(before));
  }
});

test('text already inside a link is left alone', () => {
  for (const before of ['www.example.org', 'jan@example.nl', 'zie https://example.org'])
    assert.strictEqual(find(before, true), null, before);
});

test('only web and mail links, and data or web pictures, stay in entering HTML', () => {
  const cases = [
    ['href', 'https://example.org', true],
    ['href', 'HTTP://example.org', true],
    ['href', 'mailto:jan@example.nl', true],
    ['href', '#boven', true],
    ['href', 'javascript:alert(1)', false],
    ['href', ' java\tscript:alert(1)', false],
    ['href', 'JaVaScRiPt:alert(1)', false],
    ['href', 'file:///etc/passwd', false],
    ['href', 'data:text/html,<script>x</script>', false],
    ['href', 'vbscript:x', false],
    ['href', 'tovan-edit://page/x.html', false],
    ['src', 'data:image/png;base64,AAAA', true],
    ['src', 'https://example.org/a.png', true],
    ['src', 'cid:part1@example.org', true],
    ['src', 'data:image/svg+xml,<svg onload=x>', false],
    ['src', 'file:///home/jan/secret', false],
    ['src', '/home/jan/secret', false],
    ['src', 'x', false],
    ['action', 'https://example.org/form', false],
    ['background', 'https://example.org/a.png', false],
  ];
  for (const [attr, value, want] of cases)
    assert.strictEqual(editor.tovanUrlAllowed(attr, value), want, attr + '=' + value);
});

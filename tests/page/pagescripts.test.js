// The viewer's page scripts as plain functions (node --test).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const assets = path.join(__dirname, '..', '..', 'assets', 'page');
const links = require(path.join(assets, 'linkfix.js'));
const contrast = require(path.join(assets, 'contrast.js'));

test('tovanLinkFix repairs, keeps or kills each kind of href', () => {
  const cases = [
    // raw, text, hasBase, resolved, want
    ['', 'x', false, '', null],
    ['#top', 'x', false, '', null],
    ['https://example.org', 'x', false, '', null],
    ['MAILTO:jan@example.org', 'x', false, '', null],
    ['javascript:alert(1)', 'x', false, '', null],   // left to the navigation rule, which kills it
    ['//cdn.example.org/a', 'x', false, '', 'https://cdn.example.org/a'],
    ['www.example.org/page', 'x', false, '', 'http://www.example.org/page'],
    ['shop.example.nl', 'x', false, '', 'http://shop.example.nl'],
    ['example.nl:8080/x', 'x', false, '', 'http://example.nl:8080/x'],
    ['smb:share', 'x', false, '', null],
    ['jan@example.org', 'x', false, '', 'mailto:jan@example.org'],
    ['factuur.pdf', 'Factuur', false, '', ''],
    ['index.html', 'Lees meer', false, '', ''],
    ['factuur.pdf', 'Factuur', true, 'https://example.org/factuur.pdf', null],
    ['factuur.pdf', 'Factuur', true, 'file:///tmp/factuur.pdf', ''],
    ['file:///C:/x/page.html', 'https://example.org/real', false, '', 'https://example.org/real'],
    ['page.php', 'www.example.org', false, '', 'http://www.example.org'],
    ['kontakt', 'info@example.de', false, '', 'mailto:info@example.de'],
  ];
  for (const [raw, txt, hasBase, resolved, want] of cases)
    assert.strictEqual(links.tovanLinkFix(raw, txt, hasBase, resolved), want, JSON.stringify([raw, txt, hasBase]));
});

test('a link whose text names another host is deceptive', () => {
  const cases = [
    ['www.bank.example', 'https://evil.example/login', true],
    ['https://bank.example/login', 'https://bank.example.evil.example/', true],
    ['bank.example', 'https://www.bank.example/x', false],
    ['bank.example', 'https://login.bank.example/x', false],
    ['Klik hier', 'https://evil.example/', false],
    ['www.bank.example', 'mailto:x@bank.example', false],
  ];
  for (const [txt, href, want] of cases) assert.strictEqual(links.tovanDeceptive(txt, href), want, txt + ' -> ' + href);
  assert.strictEqual(links.tovanHrefHost('https://user@Host.Example:8443/p'), 'host.example');
});

test('colours parse and contrast follows the luminance formula', () => {
  assert.deepStrictEqual(contrast.tovanRgb('rgb(1, 2, 3)'), {r: 1, g: 2, b: 3, a: 1});
  assert.deepStrictEqual(contrast.tovanRgb('rgba(10,20,30,0.5)'), {r: 10, g: 20, b: 30, a: 0.5});
  assert.strictEqual(contrast.tovanRgb('transparent'), null);
  assert.deepStrictEqual(contrast.tovanHex('#FF8000'), {r: 255, g: 128, b: 0, a: 1});
  assert.strictEqual(contrast.tovanHex('#F80'), null);
  const black = {r: 0, g: 0, b: 0}, white = {r: 255, g: 255, b: 255};
  assert.ok(Math.abs(contrast.tovanRatio(black, white) - 21) < 1e-9);
  assert.strictEqual(contrast.tovanRatio(white, white), 1);
  assert.ok(Math.abs(contrast.tovanLum({r: 255, g: 0, b: 0}) - 0.2126) < 1e-9);
});

test('unreadable text gets dark text on light boxes, else the theme colours', () => {
  const colors = {pg: '#1e1e2e', fg: '#e0e0e0', lk: '#4da6ff'};
  const dark = {r: 30, g: 30, b: 46}, light = {r: 250, g: 250, b: 250};
  assert.strictEqual(contrast.tovanPick({r: 20, g: 20, b: 20}, dark, false, colors), '#e0e0e0');
  assert.strictEqual(contrast.tovanPick({r: 20, g: 20, b: 30}, dark, true, colors), '#4da6ff');
  assert.strictEqual(contrast.tovanPick({r: 240, g: 240, b: 240}, light, false, colors), '#1f1f1f');
  assert.strictEqual(contrast.tovanPick({r: 230, g: 230, b: 230}, dark, false, colors), null);
});

// Link repair for mail pages. Runs in the viewer's isolated script world, never in the page's own.
// tovanLinkFix returns null (leave the link), a new href, or "" (the link is dead).
function tovanLinkFix(raw, txt, hasBase, resolved) {
  raw = (raw || '').trim();
  if (raw === '' || raw.charAt(0) === '#') return null;
  if (/^(https?|mailto|tel|ftp|sms|callto|cid|data|javascript):/i.test(raw)) return null;
  if (/^\/\//.test(raw)) return 'https:' + raw;
  var mail = /^[^\s\/@:]+@[^\s\/@]+\.[a-z]{2,}$/i;
  if (!/^file:/i.test(raw)) {
    if (/^[a-z][a-z0-9+.\-]*:/i.test(raw) && !/^[a-z0-9\-]+(\.[a-z0-9\-]+)+:\d/i.test(raw)) return null;
    var host = raw.split(/[\/?#:]/)[0];
    if (/^[a-z0-9\-]+(\.[a-z0-9\-]+)*\.[a-z]{2,}$/i.test(host) &&
        !/\.(php|html?|aspx?|jsp|cgi|pdf|png|jpe?g|gif|txt|xml)$/i.test(host)) return 'http://' + raw;
    if (mail.test(raw)) return 'mailto:' + raw;
    if (hasBase && !/^file:/i.test(resolved || '')) return null;
  }
  var t = (txt || '').trim();
  if (/^https?:\/\/\S+$/i.test(t)) return t;
  if (/^www\.\S+$/i.test(t)) return 'http://' + t;
  if (mail.test(t)) return 'mailto:' + t;
  return '';
}

// The host a text names when it reads like an address ("www.bank.example", "https://x.example/y"),
// else null.
function tovanShownHost(txt) {
  var t = (txt || '').trim().toLowerCase();
  var m = /^(?:https?:\/\/)?((?:[a-z0-9\-]+\.)+[a-z]{2,})(?:[:\/?#]\S*)?$/.exec(t);
  return m ? m[1].replace(/^www\./, '') : null;
}

function tovanHrefHost(href) {
  var m = /^(?:https?:)?\/\/([^\/?#:@]*@)?([^\/?#:]+)/i.exec(href || '');
  return m ? m[2].toLowerCase().replace(/^www\./, '') : null;
}

// A link whose text names a host other than the one it leads to (a phishing pattern).
function tovanDeceptive(txt, href) {
  var shown = tovanShownHost(txt), real = tovanHrefHost(href);
  if (!shown || !real) return false;
  return shown !== real && !real.endsWith('.' + shown);
}

function tovanFixLinks(doc) {
  doc = doc || document;
  var hasBase = false;
  var bases = doc.getElementsByTagName('base');
  for (var i = 0; i < bases.length; i++) if (bases[i].hasAttribute('href')) hasBase = true;
  var anchors = doc.getElementsByTagName('a');
  for (var j = 0; j < anchors.length; j++) {
    var a = anchors[j];
    if (!a.hasAttribute('href')) continue;
    var raw = a.getAttribute('href');
    var fixed = tovanLinkFix(raw, a.textContent, hasBase, a.href);
    if (fixed === '') {
      a.setAttribute('title', raw);
      a.removeAttribute('href');
      a.style.cursor = 'default';
      continue;
    }
    if (fixed !== null) a.setAttribute('href', fixed);
    var target = a.getAttribute('href');
    if (tovanDeceptive(a.textContent, target)) {
      a.setAttribute('title', '\u26A0 ' + target);
      a.setAttribute('data-tovan-deceptive', '1');
    }
  }
}

if (typeof module === 'object' && module.exports)
  module.exports = {tovanLinkFix: tovanLinkFix, tovanShownHost: tovanShownHost, tovanHrefHost: tovanHrefHost,
                    tovanDeceptive: tovanDeceptive};

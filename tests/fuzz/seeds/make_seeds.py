#!/usr/bin/env python3
# Writes the protocol and text seeds of the fuzz targets: transcripts in the manner of Dovecot,
# Postfix and a webmail server, written for these targets, and one seed per fault found before.
# Each protocol seed starts with two setting bytes (FuzzPeer.h); "\x16\x03" marks where TLS begins.
# Run from tests/fuzz/seeds.
import os


TLS = "\x16\x03"  # where the encrypted part of the conversation begins (TBufferPeer::TlsMark)


def lit(data):
    return "{%d}\r\n%s" % (len(data.encode("latin-1")), data)


def write(target, name, settings, text):
    with open(os.path.join(target, name), "wb") as f:
        f.write(settings.encode("latin-1") + text.encode("latin-1"))


DOVECOT_CAPS = "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE LITERAL+ STARTTLS AUTH=PLAIN"
MSG = "Subject: hello\r\nFrom: Ann <ann@example.org>\r\n\r\nbody line\r\n"


def dovecot_after_login(first):
    t = [first]
    n = [first]

    def tag():
        n[0] += 1
        return "T%04d" % (n[0] - 1)

    out = ""
    out += ('* LIST (\\HasNoChildren) "/" INBOX\r\n* LIST (\\HasNoChildren \\Sent) "/" Sent\r\n'
            '* LIST (\\HasNoChildren \\Trash) "/" Trash\r\n* LIST (\\HasChildren) "/" Work\r\n'
            '* LIST (\\HasNoChildren) "/" "Work/Reports 2024"\r\n* LIST (\\HasNoChildren) "/" Envoy&AOk-s\r\n'
            '%s OK List completed (0.001 + 0.000 secs).\r\n' % tag())
    out += "* STATUS INBOX (MESSAGES 3 UIDNEXT 4 UNSEEN 1)\r\n%s OK Status completed.\r\n" % tag()
    out += ("* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n"
            "* OK [PERMANENTFLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft \\*)] Flags permitted.\r\n"
            "* 3 EXISTS\r\n* 0 RECENT\r\n* OK [UNSEEN 3] First unseen.\r\n* OK [UIDVALIDITY 1700000000] UIDs valid\r\n"
            "* OK [UIDNEXT 4] Predicted next UID\r\n%s OK [READ-WRITE] Select completed.\r\n" % tag())
    out += "* SEARCH 1 2 3\r\n%s OK Search completed (0.001 + 0.000 secs).\r\n" % tag()
    out += ("* 1 FETCH (UID 1 FLAGS (\\Seen))\r\n* 2 FETCH (UID 2 FLAGS ())\r\n"
            "* 3 FETCH (UID 3 FLAGS (\\Flagged \\Answered))\r\n%s OK Fetch completed.\r\n" % tag())
    out += ("* 1 FETCH (UID 1 RFC822.SIZE 120)\r\n* 2 FETCH (UID 2 RFC822.SIZE 4096)\r\n"
            "* 3 FETCH (RFC822.SIZE 77 UID 3)\r\n%s OK Fetch completed.\r\n" % tag())
    out += "* 1 FETCH (UID 1 BODY[] %s)\r\n%s OK Fetch completed.\r\n" % (lit(MSG), tag())
    out += ("* 1 FETCH (UID 1 BODY[] %s)\r\n* 2 FETCH (BODY[] %s UID 2)\r\n* 3 FETCH (UID 3 BODY[] %s)\r\n"
            "%s OK Fetch completed.\r\n" % (lit(MSG), lit("Subject: two\r\n\r\n"), lit(""), tag()))
    a, b = tag(), tag()
    out += ("* 1 FETCH (UID 1 BODY[] %s)\r\n* 3 FETCH (UID 3 BODY[] %s)\r\n* 2 FETCH (UID 2 BODY[] %s)\r\n"
            "%s OK Fetch completed.\r\n%s OK Fetch completed.\r\n" % (lit(MSG), lit("x"), lit("yy"), a, b))
    out += "%s OK [APPENDUID 1700000000 4] Append completed.\r\n" % tag()
    out += "* 1 FETCH (FLAGS (\\Seen))\r\n* 2 FETCH (FLAGS (\\Seen))\r\n%s OK Store completed.\r\n" % tag()
    out += "%s OK [COPYUID 1700000001 1 1] Copy completed.\r\n" % tag()
    out += "* 3 EXPUNGE\r\n%s OK Expunge completed.\r\n" % tag()
    out += "* BYE Logging out\r\n%s OK Logout completed.\r\n" % tag()
    return out


greeting = "* OK [CAPABILITY %s] Dovecot (Debian) ready.\r\n" % DOVECOT_CAPS
caps = "* CAPABILITY %s\r\nT%%04d OK Pre-login capabilities listed, post-login capabilities have more.\r\n" % DOVECOT_CAPS
logged = "T%04d OK [CAPABILITY IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT UIDPLUS MOVE LITERAL+] Logged in\r\n"

write("uImap", "dovecot-session.txt", "Z0", greeting + caps % 1 + logged % 2 + dovecot_after_login(3))
write("uImap", "dovecot-session-small-pieces.txt", "c0", greeting + caps % 1 + logged % 2 + dovecot_after_login(3))
write("uImap", "dovecot-starttls.txt", "Z1",
      greeting + caps % 1 + "T0002 OK Begin TLS negotiation now.\r\n" + TLS + caps % 3 + logged % 4 + dovecot_after_login(5))
write("uImap", "dovecot-sequence-numbers.txt", "Z4", greeting + caps % 1 + logged % 2 + dovecot_after_login(3))

# A webmail server: LOGIN disabled, AUTHENTICATE PLAIN with a continuation, no LITERAL+ (APPEND
# waits for "+"), its special folders, no capabilities in the tagged OK.
web_caps = "IMAP4rev1 UNSELECT IDLE NAMESPACE QUOTA ID XLIST CHILDREN X-GM-EXT-1 AUTH=PLAIN AUTH=XOAUTH2 LOGINDISABLED"
web = "* OK Gimap ready for requests from 192.0.2.7 a1mb12345\r\n"
web += "* CAPABILITY %s\r\nT0001 OK Thats all she wrote! a1mb12345\r\n" % web_caps
web += "+ \r\nT0002 OK user@example.org authenticated (Success)\r\n"
web += "* CAPABILITY IMAP4rev1 UNSELECT IDLE NAMESPACE QUOTA ID XLIST CHILDREN X-GM-EXT-1 UIDPLUS COMPRESS=DEFLATE\r\nT0003 OK Success\r\n"
web += ('* LIST (\\HasNoChildren) "/" "INBOX"\r\n* LIST (\\HasChildren \\Noselect) "/" "[Gmail]"\r\n'
        '* LIST (\\All \\HasNoChildren) "/" "[Gmail]/All Mail"\r\n* LIST (\\HasNoChildren \\Important) "/" "[Gmail]/Important"\r\n'
        '* LIST (\\HasNoChildren \\Sent) "/" "[Gmail]/Sent Mail"\r\n* LIST (\\HasNoChildren \\Junk) "/" "[Gmail]/Spam"\r\n'
        '* LIST (\\Drafts \\HasNoChildren) "/" "[Gmail]/Drafts"\r\n* LIST () "/" %s\r\nT0004 OK Success\r\n' % lit("Caf\xe9 \"x\""))
web += "* STATUS \"INBOX\" (MESSAGES 2 UIDNEXT 9 UNSEEN 0)\r\nT0005 OK Success\r\n"
web += ("* FLAGS (\\Answered \\Flagged \\Draft \\Deleted \\Seen $NotPhishing $Phishing)\r\n* OK [UIDVALIDITY 1] UIDs valid.\r\n"
        "* 2 EXISTS\r\n* 0 RECENT\r\n* OK [UIDNEXT 9] Predicted next UID.\r\nT0006 OK [READ-WRITE] INBOX selected. (Success)\r\n")
web += "* 3 EXISTS\r\n* SEARCH 7 8 9\r\nT0007 OK SEARCH completed (Success)\r\n"
web += "* 1 FETCH (UID 7 FLAGS (\\Seen))\r\n* 2 FETCH (UID 8 FLAGS ())\r\nT0008 OK Success\r\n"
web += "* 1 FETCH (UID 7 RFC822.SIZE 2045)\r\nT0009 OK Success\r\n"
web += "T0010 OK Success\r\n"
web += "* 1 FETCH (UID 7 BODY[] %s)\r\nT0011 OK Success\r\n" % lit(MSG)
web += "T0012 OK Success\r\nT0013 OK Success\r\n"
web += "+ go ahead\r\nT0014 OK [APPENDUID 1 10] (Success)\r\n"
write("uImap", "webmail-session.txt", "Z0", web)
write("uImap", "webmail-session-bytewise.txt", "a0", web)

pre = "* PREAUTH [CAPABILITY IMAP4rev1 LITERAL+] Logged in as user\r\n* CAPABILITY IMAP4rev1 LITERAL+\r\nT0001 OK done\r\n"
write("uImap", "preauth.txt", "Z0", pre + dovecot_after_login(2))
write("uImap", "preauth-refused-for-starttls.txt", "Z1", pre)
write("uImap", "bye-greeting.txt", "Z0", "* BYE Too many connections\r\n")

# The faults found before, one seed each.
login = greeting + caps % 1 + logged % 2
list_ok = "T0003 OK List completed.\r\n"
write("uImap", "fault-literal-size-reserved.txt", "Z0", login + list_ok + "* STATUS INBOX {225105577}\r\n")
write("uImap", "fault-search-beyond-exists.txt", "Z0",
      login + list_ok + "* STATUS INBOX (MESSAGES 3)\r\nT0004 OK\r\n* 3 EXISTS\r\nT0005 OK selected\r\n* SEARCH" +
      " 1" * 60000 + "\r\nT0006 OK Search completed.\r\n")
write("uImap", "fault-list-bar-delimiter.txt", "Z0",
      login + '* LIST (\\HasNoChildren) "|" "Work|Reports"\r\n* LIST (\\X|Y \\Sent) "/" Sent\r\n'
      '* LIST () "/" ' + lit("a\r\nb\0c") + '\r\n* LIST () "\\\\" "a\\\\b"\r\n' + list_ok)

# POP3 in the manner of Dovecot.
pop = "+OK Dovecot (Debian) ready.\r\n"
pop_login = "+OK\r\n+OK Logged in.\r\n"
pop_rest = ("+OK 2 320\r\n+OK\r\n1 000000014f2b7d9a\r\n2 000000024f2b7d9a\r\n.\r\n+OK 2 000000024f2b7d9a\r\n"
            "+OK 120 octets\r\nSubject: a\r\n\r\n..a line that began with a dot\r\n..\r\nend\r\n.\r\n"
            "+OK Marked to be deleted.\r\n+OK Logging out, messages deleted.\r\n")
write("uPop3", "dovecot-session.txt", "Z0", pop + pop_login + pop_rest)
write("uPop3", "dovecot-session-small-pieces.txt", "e0", pop + pop_login + pop_rest)
write("uPop3", "dovecot-stls.txt", "Z1", pop + "+OK Begin TLS negotiation now.\r\n" + TLS + pop_login + pop_rest)
write("uPop3", "stls-plaintext-injected.txt", "Z1", pop + "+OK Begin TLS negotiation now.\r\n-ERR injected\r\n" + TLS + pop_login + pop_rest)
write("uPop3", "auth-plain-after-user-refused.txt", "Z0", pop + "-ERR [AUTH] Plaintext authentication disallowed.\r\n+OK Logged in.\r\n" + pop_rest)
write("uPop3", "stls-refused.txt", "Z1", pop + "-ERR Unknown command.\r\n")
write("uPop3", "fault-stat-overflow.txt", "Z0", pop + pop_login + "+OK 4294967299 -5\r\n")
write("uPop3", "unended-retr.txt", "Z0", pop + pop_login + "+OK 0 0\r\n+OK\r\n.\r\n+OK 1 x\r\n+OK\r\nSubject: cut\r\n")

# SMTP in the manner of Postfix.
ehlo = ("250-mail.example.org\r\n250-PIPELINING\r\n250-SIZE 10240000\r\n250-VRFY\r\n250-ETRN\r\n250-STARTTLS\r\n"
        "250-AUTH PLAIN LOGIN\r\n250-AUTH=PLAIN LOGIN\r\n250-ENHANCEDSTATUSCODES\r\n250-8BITMIME\r\n250-DSN\r\n"
        "250-SMTPUTF8\r\n250 CHUNKING\r\n")
send = ("250 2.1.0 Ok\r\n250 2.1.5 Ok\r\n354 End data with <CR><LF>.<CR><LF>\r\n250 2.0.0 Ok: queued as 4F2B7D9A1C\r\n"
        "221 2.0.0 Bye\r\n")
banner = "220 mail.example.org ESMTP Postfix (Debian/GNU)\r\n"
write("uSmtp", "postfix-auth-plain.txt", "Z4", banner + ehlo + "235 2.7.0 Authentication successful\r\n" + send)
write("uSmtp", "postfix-starttls.txt", "Z5", banner + ehlo + "220 2.0.0 Ready to start TLS\r\n" + TLS + ehlo +
      "235 2.7.0 Authentication successful\r\n" + send)
write("uSmtp", "postfix-no-auth-small-pieces.txt", "d0", banner + ehlo + send)
write("uSmtp", "auth-login-continuations.txt", "Z4", banner + "250-mx.example.net Hello\r\n250 AUTH LOGIN\r\n"
      "334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n235 2.7.0 Accepted\r\n" + send)
write("uSmtp", "helo-fallback.txt", "Z0", banner + "502 5.5.2 Error: command not recognized\r\n250 old.example.net\r\n" + send)
write("uSmtp", "refusals.txt", "Z4", banner + ehlo + "535 5.7.8 Error: authentication failed: bad\r\n")
write("uSmtp", "starttls-withheld.txt", "Z1", banner + "250-mail.example.org\r\n250 SIZE 100\r\n")

# The text readers.
texts = {
    "encoded-words.txt": "=?utf-8?Q?caf=C3=A9?= =?ISO-8859-1?B?4Q==?= plain =?utf-8*en?b?w6k=?=",
    "charset-iso-2022-jp.txt": "iso-2022-jp\n\x1b$B$3$s$K$A$O\x1b(B",
    "charset-shift-jis.txt": "shift_jis\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",
    "charset-utf-16.txt": "utf-16\n\xfe\xff\x00a\x00b",
    "addresses.txt": '"Doe, Jane" <jane@example.org>, bob@example.net; =?utf-8?Q?Ren=C3=A9?= <rene@example.fr> (note)',
    "date.txt": "Tue, 05 Mar 2024 09:07:03 +0100 (CET)",
    "mbox.txt": "From a@b Tue Mar  5 09:07:03 2024\nSubject: one\n\n>From the start\n\nFrom c@d Wed Mar  6 10:00:00 2024\nSubject: two\n\nbody\n",
    "mailto.txt": "mailto:ann@example.org,bob@example.net?cc=c%40d&subject=Hi%0D%0AX-Evil:%20y&body=line%0Aline2",
    "gtx-answer.txt": '[[["Hallo wereld","Hello world",null,null,10]],null,"en",null,null,null,null,[]]',
    "dict-answer.txt": '["Hallo",["Hello"]]',
    "deepl-answer.txt": '{"translations":[{"detected_source_language":"EN","text":"Hallo"},{"text":"Wereld"}]}',
    "html-links.txt": '<p>See <a href="https://example.org/?a=1&amp;b=2">this</a> and https://example.net/x?y=&lt;z&gt;</p><br><img src="http://x/y.png">',
    "fault-quadratic-words.txt": "=?a?Q? " * 2400,
    "fault-charset-labels.txt": "".join("=?utf-16//%d?B?AGE=?= " % i for i in range(3000)),
}
for name, text in texts.items():
    with open(os.path.join("uText", name), "wb") as f:
        f.write(text.encode("latin-1"))

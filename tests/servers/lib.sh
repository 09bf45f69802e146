# Shared pieces of start.sh and scripts/demo: test CA, free ports, server configurations.
# shellcheck shell=bash

die() { echo "tovan test servers: $*" >&2; exit 1; }

# make_test_ca DIR: a CA (ca.pem) and a server certificate for "localhost" signed by it.
make_test_ca() {
  local d=$1
  mkdir -p "$d"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3 \
    -subj "/CN=Tovan Mail Test CA" -keyout "$d/ca.key" -out "$d/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
    -keyout "$d/server.key" -out "$d/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$d/server.ext"
  openssl x509 -req -in "$d/server.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial \
    -days 3 -extfile "$d/server.ext" -out "$d/server.pem" 2>/dev/null
  chmod 0600 "$d/ca.key" "$d/server.key"
}

ephemeral_low() {
  local low
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || low=32768
  [ "$low" -gt 21000 ] 2>/dev/null || low=32768
  echo "$low"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# free_ports N: N distinct ports on 127.0.0.1 that nobody listens on, below the kernel's ephemeral
# range, so that an outgoing connection of a test running beside us cannot take one before we bind.
free_ports() {
  local want=$1 picked=() p tries=0
  while [ ${#picked[@]} -lt "$want" ]; do
    tries=$((tries + 1))
    [ $tries -le 500 ] || die "no free ports found"
    p=$((20000 + RANDOM % ($(ephemeral_low) - 20000)))
    [[ " ${picked[*]} " == *" $p "* ]] && continue
    port_in_use "$p" && continue
    picked+=("$p")
  done
  echo "${picked[@]}"
}

# wait_for_ports LOG PORT...: until every port accepts connections (at most about 10 s).
wait_for_ports() {
  local log=$1 p
  shift
  for p in "$@"; do
    for _ in $(seq 200); do port_in_use "$p" && continue 2; sleep 0.05; done
    echo "--- $log" >&2
    tail -n 30 "$log" >&2 2>/dev/null || true
    die "server did not start listening on port $p"
  done
}

# The IMAP extensions the client uses where a server offers them: Dovecot 2.3 offers IDLE,
# CONDSTORE and QRESYNC as built in. TOVAN_IMAP_EXTENSIONS=off lists the capabilities without
# them, so the client's paths for servers that lack them are tested against the same server;
# TOVAN_IMAP_EXTENSIONS=condstore offers IDLE and CONDSTORE without QRESYNC.
imap_capability_line() {
  local base="IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE SORT THREAD=REFERENCES MULTIAPPEND UNSELECT CHILDREN NAMESPACE UIDPLUS LIST-EXTENDED I18NLEVEL=1 ESEARCH SEARCHRES WITHIN LIST-STATUS BINARY MOVE LITERAL+ SPECIAL-USE"
  case "${TOVAN_IMAP_EXTENSIONS:-on}" in
    off) echo "imap_capability = $base" ;;
    condstore) echo "imap_capability = $base IDLE CONDSTORE" ;;
    *) echo "# imap_capability: Dovecot's own list (IDLE, CONDSTORE, QRESYNC included)" ;;
  esac
}

# write_dovecot_config DIR UID GID IMAP IMAPS POP3 POP3S USER...
# With OAUTH_INTROSPECTION_URL set, XOAUTH2 and OAUTHBEARER logins are checked there (Dovecot's
# oauth2 passdb); passwords keep their own passdb either way.
write_dovecot_config() {
  local dir=$1 uid=$2 gid=$3 imap=$4 imaps=$5 pop3=$6 pop3s=$7
  shift 7
  local d=$dir/dovecot u
  mkdir -p "$d/run" "$d/state" "$dir/mail"
  : >"$d/users"
  for u in "$@"; do
    mkdir -p "$dir/mail/$u"
    echo "$u:{PLAIN}pw-$u:$uid:$gid::$dir/mail/$u::" >>"$d/users"
  done
  chown -R "$uid:$gid" "$dir/mail"
  chmod 0640 "$d/users"
  chgrp dovecot "$d/users"
  cat >"$d/dovecot.conf" <<CONF
base_dir = $d/run
state_dir = $d/state
log_path = $d/dovecot.log
listen = 127.0.0.1
protocols = imap pop3
ssl = yes
ssl_cert = <$dir/tls/server.pem
ssl_key = <$dir/tls/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login${OAUTH_INTROSPECTION_URL:+ xoauth2 oauthbearer}
# Tests fail logins on purpose and run in parallel from one address: no delay, no penalty.
auth_failure_delay = 0
login_trusted_networks = 127.0.0.1/32
first_valid_uid = $uid
first_valid_gid = $gid
mail_location = maildir:~/Maildir
$(imap_capability_line)
pop3_uidl_format = %08Xu%08Xv
passdb {
  driver = passwd-file
  mechanisms = plain login
  args = scheme=PLAIN username_format=%u $d/users
}
$(dovecot_oauth_passdb "$dir")
userdb {
  driver = passwd-file
  args = username_format=%u $d/users
}
namespace inbox {
  inbox = yes
  separator = /
  mailbox Sent {
    special_use = \Sent
    auto = subscribe
  }
  mailbox Drafts {
    special_use = \Drafts
    auto = subscribe
  }
  mailbox Trash {
    special_use = \Trash
    auto = subscribe
  }
}
service imap-login {
  inet_listener imap {
    port = $imap
  }
  inet_listener imaps {
    port = $imaps
    ssl = yes
  }
}
service pop3-login {
  inet_listener pop3 {
    port = $pop3
  }
  inet_listener pop3s {
    port = $pop3s
    ssl = yes
  }
}
service auth {
  unix_listener auth-postfix {
    mode = 0666
  }
}
service anvil {
  chroot =
  # No one may reach the penalty socket, so a failed login never slows the next ones.
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
CONF
}

# The oauth2 passdb and its settings file, when OAUTH_INTROSPECTION_URL is set.
dovecot_oauth_passdb() {
  [ -n "${OAUTH_INTROSPECTION_URL:-}" ] || return 0
  cat >"$1/dovecot/oauth2.conf.ext" <<EXT
introspection_mode = post
introspection_url = $OAUTH_INTROSPECTION_URL
force_introspection = yes
username_attribute = username
active_attribute = active
active_value = true
tls_ca_cert_file = $1/tls/ca.pem
EXT
  printf 'passdb {\n  driver = oauth2\n  mechanisms = xoauth2 oauthbearer\n  args = %s\n}\n' "$1/dovecot/oauth2.conf.ext"
}

# write_postfix_config DIR UID GID SUBMISSION SMTPS USER...
write_postfix_config() {
  local dir=$1 uid=$2 gid=$3 sub=$4 smtps=$5
  shift 5
  local d=$dir/postfix u
  mkdir -p "$d/queue" "$d/data"
  chown postfix "$d/data"
  : >"$d/vmailbox"
  for u in "$@"; do echo "$u@tovan.test $u/Maildir/" >>"$d/vmailbox"; done
  cat >"$d/main.cf" <<CONF
compatibility_level = 3.6
queue_directory = $d/queue
data_directory = $d/data
command_directory = /usr/sbin
daemon_directory = /usr/lib/postfix/sbin
shlib_directory = /usr/lib/postfix
meta_directory = /etc/postfix
mail_owner = postfix
setgid_group = postdrop
maillog_file = $d/postfix.log
maillog_file_prefixes = $dir
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
myhostname = mail.tovan.test
mydomain = tovan.test
myorigin = tovan.test
mydestination =
mynetworks = 127.0.0.1/32
local_recipient_maps =
alias_maps =
alias_database =
relayhost =
relay_domains =
default_transport = error:this test server relays nowhere
relay_transport = error:this test server relays nowhere
virtual_mailbox_domains = tovan.test
virtual_mailbox_base = $dir/mail
virtual_mailbox_maps = texthash:$d/vmailbox
virtual_uid_maps = static:$uid
virtual_gid_maps = static:$gid
virtual_minimum_uid = 1
smtpd_tls_cert_file = $dir/tls/server.pem
smtpd_tls_key_file = $dir/tls/server.key
smtpd_tls_security_level = may
smtpd_tls_auth_only = yes
smtpd_tls_protocols = >=TLSv1.2
smtpd_tls_mandatory_protocols = >=TLSv1.2
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = $dir/dovecot/run/auth-postfix
smtpd_relay_restrictions = permit_sasl_authenticated, reject_unauth_destination
smtpd_recipient_restrictions = permit_sasl_authenticated, reject
message_size_limit = 52428800
virtual_mailbox_limit = 0
biff = no
CONF
  cat >"$d/master.cf" <<CONF
127.0.0.1:$sub inet n - n - - smtpd
127.0.0.1:$smtps inet n - n - - smtpd -o smtpd_tls_wrappermode=yes -o smtpd_tls_security_level=encrypt
pickup unix n - n 60 1 pickup
cleanup unix n - n - 0 cleanup
qmgr unix n - n 300 1 qmgr
tlsmgr unix - - n 1000? 1 tlsmgr
rewrite unix - - n - - trivial-rewrite
bounce unix - - n - 0 bounce
defer unix - - n - 0 bounce
trace unix - - n - 0 bounce
verify unix - - n - 1 verify
flush unix n - n 1000? 0 flush
proxymap unix - - n - - proxymap
smtp unix - - n - - smtp
showq unix n - n - - showq
error unix - - n - - error
retry unix - - n - - error
discard unix - - n - - discard
virtual unix - n n - - virtual
anvil unix - - n - 1 anvil
scache unix - - n - 1 scache
postlog unix-dgram n - n - 1 postlogd
CONF
}

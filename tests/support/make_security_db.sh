#!/bin/sh
# make_security_db.sh OUT PASSWORD
# An empty Firebird security database whose only user is the administrator
# with the given password (kept beside it in OUT.password): the test servers
# and the benchmarks start from a copy of it.
set -eu
out=$1
pw=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/lock"
# The embedded engine of isql reads this configuration: the user is created
# in the new database itself.
printf 'SecurityDatabase = %s/security3.fdb\nUserManager = Srp\n' "$tmp" > "$tmp/firebird.conf"
printf "create database '%s/security3.fdb';\n" "$tmp" > "$tmp/create.sql"
printf "create user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$pw" > "$tmp/user.sql"
export FIREBIRD="$tmp" FIREBIRD_LOCK="$tmp/lock" ISC_USER=SYSDBA
unset ISC_PASSWORD
isql-fb -q -bail -i "$tmp/create.sql"
isql-fb -q -bail "$tmp/security3.fdb" -i "$tmp/user.sql"
printf '%s' "$pw" > "$out.password"
mv "$tmp/security3.fdb" "$out.part"
mv "$out.part" "$out"

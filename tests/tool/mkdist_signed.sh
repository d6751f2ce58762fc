#!/bin/sh
# Signed installers: an installer signed with a throwaway certificate (made
# here with openssl, signed with osslsigncode) is verified, listed and
# extracted like the unsigned one; bytes after the certificate table, or a
# certificate table that the security directory does not name, are still
# refused by verify.
#
#   mkdist_signed.sh MKDIST STUB WORK_DIR
set -eu
mkdist=$1 stub=$2 work=$3
rm -rf "$work"
mkdir -p "$work/tree/doc"
printf 'KESTO notes\r\n' >"$work/tree/KESTO.TXT"
head -c 70000 /dev/urandom >"$work/tree/doc/random.bin"
"$mkdist" build -q -o "$work/setup.exe" --stub "$stub" --product KESTO --version V1 --platform test \
  --board none --build-time 1700000000 --folder 0="$work/tree"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=throwaway -keyout "$work/key.pem" \
  -out "$work/cert.pem" 2>/dev/null
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$work/setup.exe" -out "$work/signed.exe" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ "$(stat -c %s "$work/signed.exe")" -gt "$(stat -c %s "$work/setup.exe")" ] || fail "signing added nothing"
"$mkdist" verify "$work/signed.exe" || fail "verify refused the signed installer"
[ "$("$mkdist" list "$work/signed.exe" | sed 1d)" = "$("$mkdist" list "$work/setup.exe" | sed 1d)" ] || fail "list differs"
"$mkdist" extract "$work/signed.exe" --folder 0="$work/out" --no-progress >/dev/null || fail "extract refused the signed installer"
cmp "$work/tree/doc/random.bin" "$work/out/doc/random.bin" || fail "extracted file differs"

# Anything else after the distribution is still refused.
cp "$work/signed.exe" "$work/longer.exe"
printf 'x' >>"$work/longer.exe"
if "$mkdist" verify "$work/longer.exe" 2>"$work/longer.err"; then fail "verify took a byte after the signature"; fi
grep -q 'bytes follow the last' "$work/longer.err" || fail "$(cat "$work/longer.err")"
# The same bytes with the security directory cleared name no table.
cp "$work/signed.exe" "$work/unnamed.exe"
python3 - "$work/unnamed.exe" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
optional = pe + 24
directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
struct.pack_into("<II", data, directories + 4 * 8, 0, 0)
open(sys.argv[1], "wb").write(data)
PY
if "$mkdist" verify "$work/unnamed.exe" 2>/dev/null; then fail "verify took a table no directory names"; fi
echo "signed installer: verified, listed and extracted; extra bytes refused"

#!/usr/bin/env bash
# Makes the certificates of the streamer's TLS tests in DIR: a test CA and another one, a server
# certificate for localhost/127.0.0.1 signed by the CA, an expired one, one made out to another
# name, and a client certificate. Usage: make_test_pki.sh DIR
set -euo pipefail
cd "$1"
q() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }

for ca in ca other-ca; do
    q openssl req -x509 -newkey rsa:2048 -nodes -keyout "$ca.key" -out "$ca.pem" -days 30 \
        -subj "/CN=Orvel test $ca"
done

# A certificate signed by the CA: NAME, its subject alternative names, and its validity.
sign() {
    local name=$1 san=$2 start=$3 end=$4 usage=$5
    q openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=$name"
    mkdir -p ca-db
    : >ca-db/index.txt
    [ -f ca-db/serial ] || echo 1000 >ca-db/serial
    cat >"$name.cnf" <<CNF
[ca]
default_ca = test
[test]
database = ca-db/index.txt
serial = ca-db/serial
new_certs_dir = ca-db
default_md = sha256
policy = any
copy_extensions = none
unique_subject = no
x509_extensions = ext
[any]
commonName = supplied
[ext]
basicConstraints = CA:FALSE
extendedKeyUsage = $usage
${san:+subjectAltName = $san}
CNF
    q openssl ca -batch -config "$name.cnf" -cert ca.pem -keyfile ca.key -in "$name.csr" \
        -out "$name.pem" -startdate "$start" -enddate "$end" -notext
}
sign server "DNS:localhost,IP:127.0.0.1" 20200101000000Z 20991231000000Z serverAuth
sign expired "DNS:localhost,IP:127.0.0.1" 20200101000000Z 20200201000000Z serverAuth
sign elsewhere "DNS:elsewhere.example" 20200101000000Z 20991231000000Z serverAuth
sign client "" 20200101000000Z 20991231000000Z clientAuth
chmod 0644 ./*.pem ./*.key
# A CA folder as --capath takes it: the CA under its hash name.
mkdir -p capath
cp ca.pem capath/
q openssl rehash capath

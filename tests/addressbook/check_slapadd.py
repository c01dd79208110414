#!/usr/bin/env python3
"""Loads LDIF address books into a throwaway OpenLDAP database with slapadd
(no daemon, no root): the core, cosine and inetorgperson schemas and the
given one, below the suffix dc=example,dc=com, each entry's DN and each
member value placed beneath it. Then checks with slapcat that every entry of
the files is there.

Usage: check_slapadd.py SCHEMA LDIF...

Exit status: 0 when every entry loaded, 1 with slapadd's complaint printed,
2 when slapadd or python-ldap is missing.
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import ldif
except ImportError:
    print("python-ldap is not installed")
    sys.exit(2)

SUFFIX = "dc=example,dc=com"
SCHEMA_DIR = "/etc/ldap/schema"
MODULE_DIRS = ["/usr/lib/ldap", "/usr/lib/openldap", "/usr/libexec/openldap"]


def find_slapadd():
    for name in ("slapadd", "/usr/sbin/slapadd"):
        path = shutil.which(name)
        if path:
            return path
    return None


def records_below_suffix(paths):
    records = []
    for path in paths:
        with open(path, "rb") as f:
            parser = ldif.LDIFRecordList(f)
            parser.parse()
        for dn, entry in parser.all_records:
            if "member" in entry:
                entry["member"] = [m + b"," + SUFFIX.encode() for m in entry["member"]]
            records.append((dn + "," + SUFFIX, entry))
    return records


def suffix_record():
    return (SUFFIX, {"objectClass": [b"dcObject", b"organization"], "dc": [b"example"],
                     "o": [b"Example"]})


def write_config(directory, schema):
    module_dir = next((d for d in MODULE_DIRS if os.path.exists(os.path.join(d, "back_mdb.so"))),
                      None)
    lines = []
    if module_dir:
        lines += ["modulepath " + module_dir, "moduleload back_mdb"]
    for name in ("core", "cosine", "inetorgperson"):
        lines.append("include " + os.path.join(SCHEMA_DIR, name + ".schema"))
    lines += ["include " + schema, "database mdb", 'suffix "%s"' % SUFFIX,
              "directory " + os.path.join(directory, "db")]
    config = os.path.join(directory, "slapd.conf")
    with open(config, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.mkdir(os.path.join(directory, "db"))
    return config


def loaded_dns(config):
    out = subprocess.run(["slapcat", "-f", config], capture_output=True, check=True).stdout
    parser = ldif.LDIFRecordList(io.BytesIO(out))
    parser.parse()
    return {dn.lower() for dn, _ in parser.all_records}


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 1
    slapadd = find_slapadd()
    if slapadd is None:
        print("slapadd is not installed (Debian: slapd)")
        return 2
    records = records_below_suffix(sys.argv[2:])
    with tempfile.TemporaryDirectory() as directory:
        config = write_config(directory, os.path.abspath(sys.argv[1]))
        data = io.StringIO()
        writer = ldif.LDIFWriter(data)
        for dn, entry in [suffix_record()] + records:
            writer.unparse(dn, entry)
        run = subprocess.run([slapadd, "-f", config], input=data.getvalue().encode(),
                             capture_output=True)
        if run.returncode != 0:
            print("slapadd failed (%d): %s" % (run.returncode, run.stderr.decode(errors="replace")))
            return 1
        missing = [dn for dn, _ in records if dn.lower() not in loaded_dns(config)]
    for dn in missing:
        print("not loaded: " + dn)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())

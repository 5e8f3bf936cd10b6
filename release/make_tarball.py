#!/usr/bin/env python3
"""Packs the Linux players' download: the program, its readme in English and
in German, the SHA-256 of the program, and the desktop file that starts the
program in a terminal when the player double-clicks it.

Usage: make_tarball.py OUT.tar.gz PROGRAM DESKTOP_FILE README.txt LIESMICH.txt

The same inputs give the same archive, byte for byte: fixed order, dates,
owners and permissions, and a gzip header without a time or a file name. The
desktop file is executable like the program: file managers ask about a
desktop file that is not, or refuse to start it.
The SHA-256 is also written beside the archive, as PROGRAM.sha256, in the
form `sha256sum -c` reads.
"""
import gzip
import hashlib
import io
import pathlib
import sys
import tarfile

FIXED_DATE = 315532800  # 1980-01-01, the date the zip's entries carry


def entry(name, size, mode):
    info = tarfile.TarInfo(name)
    info.size = size
    info.mode = mode
    info.mtime = FIXED_DATE
    info.uid = info.gid = 0
    info.uname = info.gname = ""
    return info


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__.split("\n\n")[1])
    out, program, desktop, readme, liesmich = map(pathlib.Path, sys.argv[1:])
    binary = program.read_bytes()
    digest = hashlib.sha256(binary).hexdigest()
    checksum = f"{digest}  {program.name}\n".encode()
    members = [
        (program.name, binary, 0o755),
        (program.name + ".sha256", checksum, 0o644),
        (desktop.name, desktop.read_bytes(), 0o755),
        ("README.txt", readme.read_bytes(), 0o644),
        ("LIESMICH.txt", liesmich.read_bytes(), 0o644),
    ]
    with open(out, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0,
                          compresslevel=9) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        for name, data, mode in members:
            archive.addfile(entry(name, len(data), mode), io.BytesIO(data))
    (out.parent / (program.name + ".sha256")).write_bytes(checksum)
    print(f"{out.name}: {program.name} SHA-256 {digest}")


if __name__ == "__main__":
    main()

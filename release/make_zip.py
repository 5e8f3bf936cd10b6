#!/usr/bin/env python3
"""Packs the players' download: the program, its readme in English and in
German, and the SHA-256 of the program.

Usage: make_zip.py OUT.zip PROGRAM.exe README.txt LIESMICH.txt

The same inputs give the same zip, byte for byte: fixed order, fixed dates
and permissions, nothing taken from the machine that packs it. The SHA-256
is also written beside the zip, as PROGRAM.exe.sha256.
"""
import hashlib
import pathlib
import sys
import zipfile

FIXED_DATE = (1980, 1, 1, 0, 0, 0)  # the earliest date a zip can hold


def entry(name, mode):
    info = zipfile.ZipInfo(name, FIXED_DATE)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the mode below is what is stored
    info.external_attr = (0o100000 | mode) << 16
    return info


def windows_text(path):
    """A text file with CR LF line ends, as Notepad shows it best."""
    text = pathlib.Path(path).read_bytes().replace(b"\r\n", b"\n")
    return text.replace(b"\n", b"\r\n")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.split("\n\n")[1])
    out, program, readme, liesmich = map(pathlib.Path, sys.argv[1:])
    exe = program.read_bytes()
    digest = hashlib.sha256(exe).hexdigest()
    checksum = f"{digest}  {program.name}\r\n".encode()
    with zipfile.ZipFile(out, "w") as archive:
        archive.writestr(entry(program.name, 0o755), exe, compresslevel=9)
        archive.writestr(entry(program.name + ".sha256", 0o644), checksum, compresslevel=9)
        archive.writestr(entry("README.txt", 0o644), windows_text(readme), compresslevel=9)
        archive.writestr(entry("LIESMICH.txt", 0o644), windows_text(liesmich), compresslevel=9)
    (out.parent / (program.name + ".sha256")).write_bytes(checksum)
    print(f"{out.name}: {program.name} SHA-256 {digest}")


if __name__ == "__main__":
    main()

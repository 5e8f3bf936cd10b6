#!/usr/bin/env python3
"""Check the players' download against the program it claims to hold.

Usage: check_zip.py SOURCE_DIR WINDOWS_BUILD_DIR

The zip (DesignSwitcher-*-win64.zip in the build folder) must hold exactly
the program, its SHA-256 and the two readmes; the SHA-256 inside the zip and
the one beside it must both be that of the program in the zip and of the
build's DesignSwitcher.exe; the readmes are the release folder's texts with
CR LF line ends.
"""
import glob
import hashlib
import os
import sys
import zipfile

PROGRAM = 'DesignSwitcher.exe'
ENTRIES = [PROGRAM, PROGRAM + '.sha256', 'README.txt', 'LIESMICH.txt']


def need(condition, message):
    if not condition:
        raise AssertionError(message)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def open_zip(build):
    found = glob.glob(os.path.join(build, 'DesignSwitcher-*-win64.zip'))
    need(len(found) == 1, f'expected one players\' zip in {build}, found {found}')
    return zipfile.ZipFile(found[0])


def check_entries(archive, source, build):
    names = archive.namelist()
    need(names == ENTRIES, f'zip holds {names}, expected {ENTRIES}')
    need(archive.testzip() is None, 'an entry of the zip is damaged')


def check_checksums(archive, source, build):
    built = read(os.path.join(build, PROGRAM))
    packed = archive.read(PROGRAM)
    need(packed == built, f'the zip\'s {PROGRAM} is not the build\'s')
    expected = f'{hashlib.sha256(built).hexdigest()}  {PROGRAM}\r\n'.encode()
    inside = archive.read(PROGRAM + '.sha256')
    beside = read(os.path.join(build, PROGRAM + '.sha256'))
    need(inside == expected, f'the zip\'s checksum line is {inside!r}, expected {expected!r}')
    need(beside == expected, f'the checksum beside the zip is {beside!r}, expected {expected!r}')


def check_readmes(archive, source, build):
    for name in ('README.txt', 'LIESMICH.txt'):
        text = archive.read(name)
        lines = text.split(b'\r\n')
        need(text.endswith(b'\r\n'), f'{name} does not end with CR LF')
        need(all(b'\n' not in line and b'\r' not in line for line in lines),
             f'{name} has a line end other than CR LF')
        original = read(os.path.join(source, 'release', name)).replace(b'\r\n', b'\n')
        need(text == original.replace(b'\n', b'\r\n'),
             f'{name} is not release/{name} with CR LF line ends')


CHECKS = [
    ('the zip holds the program, its checksum and both readmes', check_entries),
    ('both checksums are those of the program in the zip and in the build', check_checksums),
    ('the readmes are the release texts with CR LF line ends', check_readmes),
]


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: check_zip.py SOURCE_DIR WINDOWS_BUILD_DIR')
    source, build = sys.argv[1:]
    failed = 0
    for name, check in CHECKS:
        try:
            with open_zip(build) as archive:
                check(archive, source, build)
            print(f'ok   {name}')
        except (AssertionError, KeyError, OSError, zipfile.BadZipFile) as err:
            failed += 1
            print(f'FAIL {name}: {err}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

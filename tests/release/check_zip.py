#!/usr/bin/env python3
"""Check the players' download against the program it claims to hold.

Usage: check_zip.py WINDOWS_BUILD_DIR VERSION

The zip (DesignSwitcher-VERSION-win64.zip in the build folder) must hold
exactly the program, its SHA-256 and the two readmes; the SHA-256 inside the
zip and the one beside it must both be that of the program in the zip and of
the build's DesignSwitcher.exe; the readmes are the build's texts, titled
with VERSION, with CR LF line ends.
"""
import hashlib
import os
import re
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


def open_zip(build, version):
    return zipfile.ZipFile(os.path.join(build, f'DesignSwitcher-{version}-win64.zip'))


def check_entries(archive, build, version):
    names = archive.namelist()
    need(names == ENTRIES, f'zip holds {names}, expected {ENTRIES}')
    need(archive.testzip() is None, 'an entry of the zip is damaged')


def check_checksums(archive, build, version):
    built = read(os.path.join(build, PROGRAM))
    packed = archive.read(PROGRAM)
    need(packed == built, f'the zip\'s {PROGRAM} is not the build\'s')
    expected = f'{hashlib.sha256(built).hexdigest()}  {PROGRAM}\r\n'.encode()
    inside = archive.read(PROGRAM + '.sha256')
    beside = read(os.path.join(build, PROGRAM + '.sha256'))
    need(inside == expected, f'the zip\'s checksum line is {inside!r}, expected {expected!r}')
    need(beside == expected, f'the checksum beside the zip is {beside!r}, expected {expected!r}')


def check_readmes(archive, build, version):
    title = f'Design Switcher {version}'
    for name in ('README.txt', 'LIESMICH.txt'):
        text = archive.read(name)
        lines = text.split(b'\r\n')
        need(text.endswith(b'\r\n'), f'{name} does not end with CR LF')
        need(all(b'\n' not in line and b'\r' not in line for line in lines),
             f'{name} has a line end other than CR LF')
        original = read(os.path.join(build, 'release', name)).replace(b'\r\n', b'\n')
        need(text == original.replace(b'\n', b'\r\n'),
             f'{name} is not the build\'s release/{name} with CR LF line ends')
        need(lines[:2] == [title.encode(), b'=' * len(title)],
             f'{name} begins {lines[:2]}, expected the title {title!r} underlined')
        need(not re.search(rb'@\w+@', text), f'{name} holds a placeholder the build did not fill in')


CHECKS = [
    ('the zip holds the program, its checksum and both readmes', check_entries),
    ('both checksums are those of the program in the zip and in the build', check_checksums),
    ('the readmes are the build\'s, titled with the version, with CR LF line ends',
     check_readmes),
]


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: check_zip.py WINDOWS_BUILD_DIR VERSION')
    build, version = sys.argv[1:]
    failed = 0
    for name, check in CHECKS:
        try:
            with open_zip(build, version) as archive:
                check(archive, build, version)
            print(f'ok   {name}')
        except (AssertionError, KeyError, OSError, zipfile.BadZipFile) as err:
            failed += 1
            print(f'FAIL {name}: {err}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

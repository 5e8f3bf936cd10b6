#!/usr/bin/env python3
"""Check the Linux players' download against the program it claims to hold
and against what its readmes tell the player.

Usage: check_tarball.py LINUX_RELEASE_BUILD_DIR VERSION

The archive (DesignSwitcher-VERSION-linux-MACHINE.tar.gz in the build
folder) must hold exactly the program, its SHA-256 and the two readmes, as
files of root's with fixed dates, in a gzip stream without a time stamp;
both SHA-256 files (in the archive and beside it) are those of the build's
program; the readmes are the build's, titled with VERSION. Unpacked with
tar, the files each readme's Linux paragraph names are there, the program
it says to run is executable, and the check it gives passes.
"""
import hashlib
import os
import platform
import re
import subprocess
import sys
import tarfile
import tempfile

PROGRAM = 'DesignSwitcher'
READMES = {'README.txt': 'On Linux', 'LIESMICH.txt': 'Unter Linux'}
ENTRIES = [PROGRAM, PROGRAM + '.sha256', *READMES]
FIXED_DATE = 315532800  # 1980-01-01


def need(condition, message):
    if not condition:
        raise AssertionError(message)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def find_archive(build, version):
    path = os.path.join(build, f'{PROGRAM}-{version}-linux-{platform.machine()}.tar.gz')
    need(os.path.isfile(path), f'no {path}')
    return path


def check_gzip(path, build, version):
    header = read(path)[:10]
    need(header[:3] == b'\x1f\x8b\x08', 'not a gzip stream')
    need(header[4:8] == b'\0\0\0\0', f'the gzip header holds a time: {header[4:8].hex()}')
    need(header[3] & 0x08 == 0, 'the gzip header holds a file name')


def check_entries(path, build, version):
    with tarfile.open(path) as archive:
        members = archive.getmembers()
    need([m.name for m in members] == ENTRIES,
         f'the archive holds {[m.name for m in members]}, expected {ENTRIES}')
    for m in members:
        mode = 0o755 if m.name == PROGRAM else 0o644
        got = (m.isfile(), m.mode, m.uid, m.gid, m.uname, m.gname, m.mtime)
        need(got == (True, mode, 0, 0, '', '', FIXED_DATE),
             f'{m.name}: (file, mode, uid, gid, user, group, date) is {got}')


def check_checksums(path, build, version):
    built = read(os.path.join(build, PROGRAM))
    expected = f'{hashlib.sha256(built).hexdigest()}  {PROGRAM}\n'.encode()
    with tarfile.open(path) as archive:
        packed = archive.extractfile(PROGRAM).read()
        inside = archive.extractfile(PROGRAM + '.sha256').read()
    need(packed == built, f'the archive\'s {PROGRAM} is not the build\'s')
    beside = read(os.path.join(build, PROGRAM + '.sha256'))
    need(inside == expected, f'the archive\'s checksum line is {inside!r}, expected {expected!r}')
    need(beside == expected, f'the checksum beside the archive is {beside!r}, expected {expected!r}')


def check_readmes(path, build, version):
    title = f'Design Switcher {version}'
    with tarfile.open(path) as archive:
        for name in READMES:
            text = archive.extractfile(name).read()
            need(text == read(os.path.join(build, 'release', name)),
                 f'{name} is not the build\'s release/{name}')
            lines = text.decode('ascii').split('\n')
            need(lines[:2] == [title, '=' * len(title)],
                 f'{name} begins {lines[:2]}, expected the title {title!r} underlined')
            need(not re.search(r'@\w+@', text.decode('ascii')),
                 f'{name} holds a placeholder the build did not fill in')
            need(b'\r' not in text, f'{name} has CR line ends')


def linux_paragraph(text, heading):
    """The lines below the heading, up to the next heading."""
    lines = text.split('\n')
    need(heading in lines, f'no paragraph {heading!r}')
    start = lines.index(heading) + 2
    end = next((i - 1 for i in range(start + 1, len(lines))
                if re.fullmatch(r'-+', lines[i])), len(lines))
    return lines[start:end]


def check_what_readmes_say(path, build, version):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(['tar', '-xzf', os.path.abspath(path)], cwd=folder, check=True)
        for name, heading in READMES.items():
            paragraph = linux_paragraph(read(os.path.join(folder, name)).decode('ascii'), heading)
            named = set(re.findall(rf'\b{PROGRAM}(?:\.\w+)?\b', '\n'.join(paragraph)))
            need({PROGRAM, PROGRAM + '.sha256'} <= named,
                 f'{name} names {sorted(named)}, not the program and its checksum')
            for file in named:
                need(os.path.isfile(os.path.join(folder, file)),
                     f'{name} names {file}, which the archive does not hold')
            commands = [line.strip() for line in paragraph if line.startswith('  ')]
            need(commands == [f'./{PROGRAM}', f'sha256sum -c {PROGRAM}.sha256'],
                 f'{name} gives the commands {commands}')
            need(os.access(os.path.join(folder, PROGRAM), os.X_OK),
                 f'{PROGRAM} is not executable once unpacked')
            run = subprocess.run(commands[1].split(), cwd=folder, capture_output=True)
            need(run.returncode == 0, f'{commands[1]} fails: {run.stdout + run.stderr!r}')


CHECKS = [
    ('the gzip stream carries no time and no file name', check_gzip),
    ('the archive holds the program, its checksum and both readmes, root\'s, '
     'dated 1980-01-01', check_entries),
    ('both checksums are those of the build\'s program', check_checksums),
    ('the readmes are the build\'s, titled with the version', check_readmes),
    ('the files and commands the readmes\' Linux paragraphs name are there and work',
     check_what_readmes_say),
]


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: check_tarball.py LINUX_RELEASE_BUILD_DIR VERSION')
    build, version = sys.argv[1:]
    failed = 0
    try:
        path = find_archive(build, version)
    except AssertionError as err:
        print(f'FAIL {err}')
        return 1
    for name, check in CHECKS:
        try:
            check(path, build, version)
            print(f'ok   {name}')
        except (AssertionError, KeyError, OSError, UnicodeDecodeError, tarfile.TarError,
                subprocess.CalledProcessError) as err:
            failed += 1
            print(f'FAIL {name}: {err}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

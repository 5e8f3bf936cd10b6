#!/usr/bin/env python3
"""Check the Linux players' download against the program it claims to hold
and against what its readmes tell the player.

Usage: check_tarball.py LINUX_RELEASE_BUILD_DIR VERSION

The archive (DesignSwitcher-VERSION-linux-MACHINE.tar.gz in the build
folder) must hold exactly the program, its SHA-256, its desktop file and the
two readmes, as files of root's with fixed dates, the program and the
desktop file executable, in a gzip stream without a time stamp; both SHA-256
files (in the archive and beside it) are those of the build's program; the
readmes are the build's, titled with VERSION. Unpacked with tar, the files
each readme's Linux paragraph names are there, the program it says to run
is executable, and the check it gives passes. desktop-file-validate finds
nothing to say about the desktop file, and its command, started as a file
manager starts it, from another folder, runs the program in the folder the
desktop file lies in, even one whose name holds a blank, an umlaut and a
quote.
"""
import os
import pathlib
import platform
import re
import select
import subprocess
import sys
import tarfile
import tempfile
import time

sys.dont_write_bytecode = True  # nothing of the check left in the sources
from checks import need, run_checks  # noqa: E402
from download_checks import check_program_and_checksums, check_title_filled_in, read  # noqa: E402

PROGRAM = 'DesignSwitcher'
DESKTOP_FILE = PROGRAM + '.desktop'
READMES = {'README.txt': 'On Linux', 'LIESMICH.txt': 'Unter Linux'}
ENTRIES = [PROGRAM, PROGRAM + '.sha256', DESKTOP_FILE, *READMES]
EXECUTABLE = {PROGRAM, DESKTOP_FILE}
FIXED_DATE = 315532800  # 1980-01-01
LANGUAGE_MENU = b'Please select the language / Waehlen Sie die Sprache, bitte!'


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
        mode = 0o755 if m.name in EXECUTABLE else 0o644
        got = (m.isfile(), m.mode, m.uid, m.gid, m.uname, m.gname, m.mtime)
        need(got == (True, mode, 0, 0, '', '', FIXED_DATE),
             f'{m.name}: (file, mode, uid, gid, user, group, date) is {got}')


def check_checksums(path, build, version):
    with tarfile.open(path) as archive:
        packed = archive.extractfile(PROGRAM).read()
        inside = archive.extractfile(PROGRAM + '.sha256').read()
    check_program_and_checksums(build, PROGRAM, packed, inside, '\n', 'archive')


def check_readmes(path, build, version):
    with tarfile.open(path) as archive:
        for name in READMES:
            text = archive.extractfile(name).read()
            need(text == read(os.path.join(build, 'release', name)),
                 f'{name} is not the build\'s release/{name}')
            text.decode('ascii')  # ASCII only, or UnicodeDecodeError fails the check
            check_title_filled_in(name, text, version, b'\n')
            need(b'\r' not in text, f'{name} has CR line ends')


def linux_paragraph(text, heading):
    """The lines below the heading, up to the next heading."""
    lines = text.split('\n')
    need(heading in lines, f'no paragraph {heading!r}')
    start = lines.index(heading) + 2
    end = next((i - 1 for i in range(start + 1, len(lines))
                if re.fullmatch(r'-+', lines[i])), len(lines))
    return lines[start:end]


def unpack(path, folder):
    subprocess.run(['tar', '-xzf', os.path.abspath(path)], cwd=folder, check=True)


def check_what_readmes_say(path, build, version):
    with tempfile.TemporaryDirectory() as folder:
        unpack(path, folder)
        for name, heading in READMES.items():
            paragraph = linux_paragraph(read(os.path.join(folder, name)).decode('ascii'), heading)
            named = set(re.findall(rf'\b{PROGRAM}(?:\.\w+)?\b', '\n'.join(paragraph)))
            need({PROGRAM, PROGRAM + '.sha256', DESKTOP_FILE} <= named,
                 f'{name} names {sorted(named)}, not the program, its checksum and '
                 f'its desktop file')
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


def desktop_entry(text):
    """The keys of the desktop file's [Desktop Entry] group, with their values
    as written."""
    keys = {}
    group = None
    for line in text.split('\n'):
        if not line or line.startswith('#'):
            continue
        if line.startswith('['):
            group = line
            continue
        key, equals, value = line.partition('=')
        need(equals, f'the line {line!r} is neither a group, a key nor a comment')
        if group == '[Desktop Entry]':
            need(key.rstrip() not in keys, f'{key.rstrip()} is given twice')
            keys[key.rstrip()] = value.lstrip()
    return keys


def unescape_string(value):
    """A string value's escapes undone, as a key file reader does before
    anything else: \\s \\n \\t \\r and \\\\; any other backslash is an error."""
    escapes = {'s': ' ', 'n': '\n', 't': '\t', 'r': '\r', '\\': '\\'}
    out = []
    i = 0
    while i < len(value):
        if value[i] == '\\':
            escaped = value[i + 1:i + 2]
            need(escaped in escapes,
                 f'{value!r} holds "\\{escaped}", which is no escape of a string value')
            out.append(escapes[escaped])
            i += 2
        else:
            out.append(value[i])
            i += 1
    return ''.join(out)


def exec_argv(command, location):
    """The argument vector a launcher makes of the Exec key's command (its
    string escapes already undone), with %k standing for location.

    Arguments are separated by blanks. One that holds a reserved character
    must be quoted whole in double quotes, inside which ", `, $ and \\ are
    written with a backslash before them. Quoting is undone before the field
    codes are expanded, and a field code must not stand inside quotes; the
    path that %k stands for becomes part of one argument, never split.
    """
    reserved = set(' \t\n"\'\\><~|&;$*?#()`')
    argv = []
    i = 0
    while i < len(command):
        if command[i] == ' ':
            i += 1
            continue
        arg = []
        if command[i] == '"':
            i += 1
            while True:
                need(i < len(command), f'a quoted argument of {command!r} does not end')
                ch = command[i]
                if ch == '"':
                    i += 1
                    break
                if ch == '\\':
                    escaped = command[i + 1:i + 2]
                    need(escaped and escaped in '"`$\\',
                         f'"\\{escaped}" in a quoted argument of {command!r}')
                    arg.append(escaped)
                    i += 2
                    continue
                need(ch not in '`$', f'an unescaped {ch} in a quoted argument of {command!r}')
                need(ch != '%', f'a field code inside a quoted argument of {command!r}')
                arg.append(ch)
                i += 1
            need(i == len(command) or command[i] == ' ',
                 f'an argument of {command!r} is not quoted whole')
        else:
            while i < len(command) and command[i] != ' ':
                ch = command[i]
                if ch == '%':
                    code = command[i + 1:i + 2]
                    need(code in ('k', '%'), f'the field code %{code} in {command!r}')
                    arg.append(location if code == 'k' else '%')
                    i += 2
                    continue
                need(ch not in reserved,
                     f'the reserved character {ch} outside quotes in {command!r}')
                arg.append(ch)
                i += 1
        argv.append(''.join(arg))
    need(argv, 'the Exec key is empty')
    return argv


def check_desktop_file(path, build, version):
    with tempfile.TemporaryDirectory() as folder:
        unpack(path, folder)
        desktop = os.path.join(folder, DESKTOP_FILE)
        run = subprocess.run(['desktop-file-validate', desktop], capture_output=True, text=True)
        need(run.returncode == 0 and not (run.stdout + run.stderr).strip(),
             f'desktop-file-validate says: {run.stdout + run.stderr}')
        keys = desktop_entry(read(desktop).decode('utf-8'))
        for key, value in [('Type', 'Application'), ('Terminal', 'true')]:
            need(keys.get(key) == value, f'{key} is {keys.get(key)!r}, not {value}')


def start_as_launched(desktop, location, answers):
    """Starts the desktop file's command as a file manager would, with
    location for %k, from the root folder, the answers on its standard input
    (running it in a terminal, for Terminal=true, is the file manager's job).
    Returns what it printed once the language menu appears, and the folder it
    then works in; or what it printed when it ended or gave up waiting."""
    command = unescape_string(desktop_entry(read(desktop).decode('utf-8'))['Exec'])
    argv = exec_argv(command, location)
    process = subprocess.Popen(argv, cwd='/', stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        process.stdin.write(answers)
        process.stdin.close()
        output = b''
        deadline = time.monotonic() + 30
        while LANGUAGE_MENU not in output:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
                return output, None
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                return output, None
            output += chunk
        # The program waits for its pauses now; sh has made way for it with
        # exec, so its folder is that of the process started.
        return output, os.readlink(f'/proc/{process.pid}/cwd')
    finally:
        process.kill()
        process.wait()
        process.stdout.close()


def check_double_click(path, build, version):
    with tempfile.TemporaryDirectory() as folder:
        addon = os.path.join(folder, "Add-on für den 'R76' Zivil")
        os.mkdir(addon)
        unpack(path, addon)
        desktop = os.path.join(addon, DESKTOP_FILE)
        # Launchers that give %k as a file:// address: one with nothing to
        # %-escape, through a link to the same folder.
        link = pathlib.Path(folder, 'addon')
        link.symlink_to(addon)
        uri = (link / DESKTOP_FILE).as_uri()
        need('%' not in uri, f'{uri} needs %-escapes: use a TMPDIR with a plain path')
        for location in [desktop, uri]:
            output, cwd = start_as_launched(desktop, location, b'1\nq\ny\n')
            need(cwd is not None,
                 f'with %k as {location!r}, no language menu; it printed {output!r}')
            need(cwd == os.path.realpath(addon),
                 f'with %k as {location!r}, the program works in {cwd!r}, not in {addon!r}')


CHECKS = [
    ('the gzip stream carries no time and no file name', check_gzip),
    ('the archive holds the program, its checksum, its desktop file and both readmes, '
     'root\'s, dated 1980-01-01', check_entries),
    ('both checksums are those of the build\'s program', check_checksums),
    ('the readmes are the build\'s, titled with the version', check_readmes),
    ('the files and commands the readmes\' Linux paragraphs name are there and work',
     check_what_readmes_say),
    ('desktop-file-validate passes the desktop file, an application run in a terminal',
     check_desktop_file),
    ('the desktop file, launched from another folder, runs the program in its own '
     'folder, named with a blank, an umlaut and a quote', check_double_click),
]


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: check_tarball.py LINUX_RELEASE_BUILD_DIR VERSION')
    build, version = sys.argv[1:]
    try:
        path = find_archive(build, version)
    except AssertionError as err:
        print(f'FAIL {err}')
        return 1
    return run_checks(CHECKS, lambda check: check(path, build, version),
                      (UnicodeDecodeError, tarfile.TarError, subprocess.CalledProcessError))


if __name__ == '__main__':
    sys.exit(main())

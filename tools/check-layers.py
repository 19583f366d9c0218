#!/usr/bin/env python3
"""Checks that the libraries of the suite use each other in one direction.

The layer list below is the one place that says which library may use which.
A library may include the headers of the libraries it lists and of everything
those may use; nothing else. The check fails (exit status 1, one line per
fault naming file, line and both folders) when
- a file of a common/ library includes a header of a library that is not
  below it,
- a file of a program (apps/<x>) includes a header of another program's
  folder (apps/<y>),
- a tavix_library() or tavix_program() of a CMakeLists.txt links a library of
  the suite that is not below it, or another program's library,
- a common/ folder with sources is missing from the layer list.

Usage: check-layers.py [--root DIR]   (default: the checkout holding this file)
"""

import argparse
import os
import re
import sys

# Bottom first: (folder, library, the folders it uses directly). A folder may
# name only folders above it in this list, so the layers cannot form a cycle.
LAYERS = [
    ('common/db', 'tavix_db', []),
    ('common/frame/base', 'tavix_framebase', ['common/db']),
    ('common/records', 'tavix_records', ['common/frame/base']),
    ('common/scoring', 'tavix_scoring', ['common/records']),
    ('common/io', 'tavix_io', ['common/scoring']),
    ('common/net', 'tavix_net', ['common/io']),
    ('common/frame/window', 'tavix_frame', ['common/io']),
    ('common/dialogs', 'tavix_dialogs', ['common/frame/window', 'common/net']),
    ('common/docs', 'tavix_docs', ['common/dialogs']),
    ('common/viewers', 'tavix_viewers', ['common/dialogs']),
    ('common/entry', 'tavix_judgeentry', ['common/frame/window']),
]

SOURCE_ENDINGS = ('.h', '.cpp')
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


def allowed_folders():
    """Every layer folder with the set of folders it may include from."""
    allowed = {}
    for folder, _, uses in LAYERS:
        reach = {folder}
        for used in uses:
            if used not in allowed:
                raise SystemExit(f'check-layers: {folder} uses {used}, which is not below it in the list')
            reach |= allowed[used]
        allowed[folder] = reach
    return allowed


def source_files(root, folder):
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        return []
    return sorted(f for f in os.listdir(path) if f.endswith(SOURCE_ENDINGS))


def program_folders(root):
    """Every folder under apps/ that holds sources, with its program."""
    folders = {}
    apps = os.path.join(root, 'apps')
    if not os.path.isdir(apps):
        return folders
    for dirpath, _, files in os.walk(apps):
        rel = os.path.relpath(dirpath, root).replace(os.sep, '/')
        parts = rel.split('/')
        if len(parts) >= 2 and any(f.endswith(SOURCE_ENDINGS) for f in files):
            folders[rel] = parts[1]
    return folders


def check_includes(root, faults):
    allowed = allowed_folders()
    layer_folders = [folder for folder, _, _ in LAYERS]
    programs = program_folders(root)

    # Where each header lives.
    homes = {}
    for folder in layer_folders + sorted(programs):
        for name in source_files(root, folder):
            if name.endswith('.h'):
                homes.setdefault(name, []).append(folder)

    # Every common/ folder with sources must have its place in the list.
    common = os.path.join(root, 'common')
    if os.path.isdir(common):
        for dirpath, _, files in os.walk(common):
            rel = os.path.relpath(dirpath, root).replace(os.sep, '/')
            if any(f.endswith(SOURCE_ENDINGS) for f in files) and rel not in layer_folders:
                faults.append(f'{rel}: folder with sources that is not in the layer list of tools/check-layers.py')

    def includes(folder):
        for name in source_files(root, folder):
            path = os.path.join(root, folder, name)
            with open(path, encoding='utf-8', errors='replace') as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if match:
                        yield f'{folder}/{name}', number, os.path.basename(match.group(1))

    for folder in layer_folders:
        for path, number, header in includes(folder):
            found = homes.get(header, [])
            if not found or folder in found:
                continue
            if any(home in allowed[folder] for home in found):
                continue
            home = found[0]
            if home.startswith('apps/'):
                why = 'a program folder'
            elif home in allowed:
                why = 'a library not below it'
            else:
                why = 'a folder outside the layer list'
            faults.append(f'{path}:{number}: {folder} includes {header} of {home}, {why}')

    for folder, program in sorted(programs.items()):
        for path, number, header in includes(folder):
            found = homes.get(header, [])
            if not found or folder in found:
                continue
            ok = False
            for home in found:
                if home.startswith('common/'):
                    ok = True
                elif programs.get(home) == program:
                    ok = True
            if not ok:
                faults.append(f'{path}:{number}: {folder} includes {header} of {found[0]}, '
                              'the folder of another program')


CALL = re.compile(r'\b(tavix_library|tavix_program)\s*\(([^)]*)\)', re.S)
KEYWORDS = {'FOLDERS', 'LINK', 'OUTPUT_NAME'}


def link_lists(path):
    """(function, target, line, links) for each tavix_library/tavix_program call."""
    with open(path, encoding='utf-8') as text:
        body = text.read()
    body_without_comments = re.sub(r'#[^\n]*', lambda m: ' ' * len(m.group(0)), body)
    for match in CALL.finditer(body_without_comments):
        words = match.group(2).split()
        if not words:
            continue
        links, section = [], None
        for word in words[1:]:
            if word in KEYWORDS:
                section = word
            elif section == 'LINK':
                links.append(word)
        line = body.count('\n', 0, match.start()) + 1
        yield match.group(1), words[0], line, links


def check_links(root, faults):
    allowed = allowed_folders()
    library_of = {folder: library for folder, library, _ in LAYERS}
    folder_of = {library: folder for folder, library, _ in LAYERS}
    cmake_files = []
    for top in ('common', 'apps'):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            if 'CMakeLists.txt' in files:
                cmake_files.append(os.path.join(dirpath, 'CMakeLists.txt'))

    # Which program each program library belongs to.
    owner = {}
    calls = []
    for path in sorted(cmake_files):
        rel = os.path.relpath(path, root).replace(os.sep, '/')
        for function, target, line, links in link_lists(path):
            calls.append((rel, function, target, line, links))
            if rel.startswith('apps/') and target not in folder_of:
                owner[target] = rel.split('/')[1]

    for rel, function, target, line, links in calls:
        folder = folder_of.get(target)
        if rel.startswith('common/') or folder:
            if folder is None:
                faults.append(f'{rel}:{line}: library {target} is not in the layer list of tools/check-layers.py')
                continue
            permitted = {library_of[f] for f in allowed[folder]} - {target}
            for link in links:
                if link.startswith('tavix_') and link not in permitted:
                    where = folder_of.get(link) or (f'apps/{owner[link]}' if link in owner else 'no layer')
                    faults.append(f'{rel}:{line}: {target} ({folder}) links {link} ({where}), '
                                  'a library not below it')
        else:
            program = rel.split('/')[1]
            for link in links:
                if link in owner and owner[link] != program:
                    faults.append(f'{rel}:{line}: {target} (apps/{program}) links {link}, '
                                  f'a library of apps/{owner[link]}')
                elif link.startswith('tavix_') and link not in owner and link not in folder_of:
                    faults.append(f'{rel}:{line}: {target} (apps/{program}) links {link}, '
                                  'a library that is in no layer')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Checks the one-way use of the suite\'s libraries.')
    parser.add_argument('--root', default=os.path.dirname(here), help='the checkout to check')
    args = parser.parse_args()
    faults = []
    check_includes(args.root, faults)
    check_links(args.root, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f'check-layers: {len(faults)} use(s) against the layer list', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

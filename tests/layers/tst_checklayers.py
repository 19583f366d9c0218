#!/usr/bin/env python3
"""The layer check (tools/check-layers.py) over small trees: it passes a tree
that keeps the layers and names file, line and both folders of each use that
breaks them."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check-layers.py')

# A tree that keeps the layers: each case adds files to it.
BASE = {
    'common/db/quondb.h': '#pragma once\n',
    'common/db/quondb.cpp': '#include "quondb.h"\n',
    'common/db/CMakeLists.txt': 'tavix_library(tavix_db LINK Qt5::Core SQLite::SQLite3)\n',
    'common/records/club.h': '#pragma once\n#include "quondb.h"\n',
    'common/records/CMakeLists.txt': 'tavix_library(tavix_records\n  LINK tavix_framebase tavix_db)\n',
    'common/net/tavixnetio.h': '#pragma once\n#include "club.h"\n',
    'common/frame/window/applicationwindow.h': '#pragma once\n#include "quondb.h"\n',
    'common/dialogs/namenselector.h': '#pragma once\n#include "applicationwindow.h"\n#include "tavixnetio.h"\n',
    'apps/obmann/main.cpp': '#include "obmannwindow.h"\n#include "namenselector.h"\n',
    'apps/obmann/window/obmannwindow.h': '#pragma once\n#include <QWidget>\n',
    'apps/obmann/CMakeLists.txt': ('tavix_library(tavix_obmann FOLDERS ${CMAKE_CURRENT_SOURCE_DIR}/window\n'
                                   '  LINK tavix_dialogs tavix_net)  # links tavix_viewers later\n'
                                   'tavix_program(obmann OUTPUT_NAME TavixObmann LINK tavix_obmann)\n'),
    'apps/infoterm/main.cpp': '#include "applicationwindow.h"\n',
    'apps/infoterm/CMakeLists.txt': 'tavix_program(infoterm OUTPUT_NAME TavixInfoTerm LINK tavix_frame)\n',
}

CASES = [
    # name, files added or replaced, the faults expected (each a part of one line)
    ('layers kept', {}, []),
    ('a database file includes a record header',
     {'common/db/quondb.cpp': '#include "quondb.h"\n\n#include "club.h"\n'},
     ['common/db/quondb.cpp:3: common/db includes club.h of common/records']),
    ('the network includes a window header beside it, not below it',
     {'common/net/connectdialog.cpp': '#include "tavixnetio.h"\n#include "applicationwindow.h"\n'},
     ['common/net/connectdialog.cpp:2: common/net includes applicationwindow.h of common/frame/window']),
    ('a library includes a program header',
     {'common/dialogs/namenselector.cpp': '#include "obmannwindow.h"\n'},
     ['common/dialogs/namenselector.cpp:1: common/dialogs includes obmannwindow.h of apps/obmann/window']),
    ('a program includes another program\'s folder',
     {'apps/infoterm/window/infoterm.cpp': '#include <QLabel>\n#include "obmannwindow.h"\n'},
     ['apps/infoterm/window/infoterm.cpp:2: apps/infoterm/window includes obmannwindow.h of apps/obmann/window']),
    ('a common folder outside the list',
     {'common/extra/helper.cpp': '#include "quondb.h"\n'},
     ['common/extra: folder with sources that is not in the layer list']),
    ('a library links one above it',
     {'common/records/CMakeLists.txt': 'tavix_library(tavix_records\n  LINK tavix_framebase tavix_db tavix_net)\n'},
     ['common/records/CMakeLists.txt:1: tavix_records (common/records) links tavix_net (common/net)']),
    ('a program links another program\'s library',
     {'apps/infoterm/CMakeLists.txt': 'tavix_program(infoterm OUTPUT_NAME TavixInfoTerm LINK tavix_obmann)\n'},
     ['apps/infoterm/CMakeLists.txt:1: infoterm (apps/infoterm) links tavix_obmann, a library of apps/obmann']),
]


class CheckLayers(unittest.TestCase):
    def run_check(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, 'w', encoding='utf-8') as out:
                    out.write(text)
            return subprocess.run([sys.executable, SCRIPT, '--root', root],
                                  capture_output=True, text=True, check=False)

    def test_cases(self):
        for name, added, expected in CASES:
            with self.subTest(name):
                result = self.run_check({**BASE, **added})
                lines = result.stdout.splitlines()
                self.assertEqual(result.returncode, 1 if expected else 0, result.stdout + result.stderr)
                self.assertEqual(len(lines), len(expected), result.stdout)
                for part in expected:
                    self.assertTrue(any(part in line for line in lines), f'{part!r} not in {lines}')


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/env python3
"""Holds the source tree to its layer order.

    check_layers.py --root DIR --order "base <- console, expr, os <- table <- ..."
    check_layers.py --self-test

The order names the folders of src/ (the platform's by their last part: platform/table is
"table"), lowest first; folders between the same arrows are peers.  A file of a folder may
include headers of its own folder and of folders before it, never of a peer or of a folder
after it; every module's DEPS in its CMakeLists.txt follow the same rule; every folder of src/
with a CMakeLists.txt is in the order and every name of the order is such a folder; the
README writes the same order.  Tests are held to the order like the code they test.
Programs outside src/ (src/main.cpp, tools/, bench/, tests/) may use every layer.

Prints one line per fault and exits 1 when there is any.
"""

import argparse
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
MODULE = re.compile(r'velmora_module\(\s*NAME\s+(\w+)([^)]*)\)', re.S)


def levels_of(order):
    return [[name.strip() for name in level.split(',') if name.strip()]
            for level in order.split('<-')]


def folder_of(rel):
    """The layer name of a path relative to src/ ("platform/table/dbf.h" -> "table")."""
    parts = rel.replace(os.sep, '/').split('/')
    if len(parts) < 2:
        return None
    if parts[0] == 'platform':
        return parts[1] if len(parts) > 2 else None
    return parts[0]


def module_folders(src):
    found = {}
    for dirpath, _, files in os.walk(src):
        if 'CMakeLists.txt' in files:
            rel = os.path.relpath(dirpath, src)
            name = folder_of(rel + '/x')
            if name:
                found[name] = dirpath
    return found


def check(root, order):
    faults = []
    src = os.path.join(root, 'src')
    levels = levels_of(order)
    rank = {name: i for i, level in enumerate(levels) for name in level}
    folders = module_folders(src)

    for name in rank:
        if name not in folders:
            faults.append(f'order: "{name}" is no folder of src/')
    for name, path in sorted(folders.items()):
        if name not in rank:
            faults.append(f'{os.path.relpath(path, root)}: the folder is not in the layer order')

    def allowed(user, used):
        return used == user or (used in rank and user in rank and rank[used] < rank[user])

    for dirpath, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(dirpath, f)
            user = folder_of(os.path.relpath(path, src))
            if user is None:
                continue  # the program itself
            with open(path, encoding='utf-8', errors='replace') as fh:
                text = fh.read()
            for inc in INCLUDE.findall(text):
                used = folder_of(inc)
                if used is None or used not in folders:
                    continue  # a header of the standard library or a library's own
                if not allowed(user, used):
                    where = 'a peer of' if rank.get(used) == rank.get(user) else 'above'
                    faults.append(f'{os.path.relpath(path, root)}: includes "{inc}" '
                                  f'({used} is {where} {user})')

    for name, path in sorted(folders.items()):
        cmake = os.path.join(path, 'CMakeLists.txt')
        with open(cmake, encoding='utf-8') as fh:
            text = fh.read()
        for module, rest in MODULE.findall(text):
            deps = re.search(r'DEPS\s+([^A-Z)]*)', rest)
            for dep in (deps.group(1).split() if deps else []):
                used = dep[len('velmora_'):] if dep.startswith('velmora_') else dep
                if module in rank and used in rank and not allowed(module, used):
                    faults.append(f'{os.path.relpath(cmake, root)}: {module} depends on {dep}')

    readme = os.path.join(root, 'README.md')
    if os.path.exists(readme):
        with open(readme, encoding='utf-8') as fh:
            text = ' '.join(fh.read().split())
        if ' '.join(order.split()) not in text:
            faults.append(f'README.md: does not write the layer order "{order}"')
    return faults


def self_test():
    """The check finds an include against the order, a peer's include and a stray folder."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as fh:
                fh.write(text)
        for d in ('platform/base', 'data', 'ui', 'masters', 'printing', 'extra'):
            write(f'src/{d}/CMakeLists.txt', f'velmora_module(NAME {d.split("/")[-1]} DEPS velmora_base)\n')
        write('src/data/x.cpp', '#include "ui/session.h"\n#include "platform/base/text.h"\n')
        write('src/masters/y.cpp', '#include "printing/p.h"\n#include "data/x.h"\n')
        write('src/ui/z.cpp', '#include <vector>\n#include "data/x.h"\n')
        order = 'base <- data <- ui <- printing, masters'
        write('README.md', 'The layers:\n\n    ' + order + '\n')
        faults = check(root, order)
        want = ['src/data/x.cpp: includes "ui/session.h" (ui is above data)',
                'src/masters/y.cpp: includes "printing/p.h" (printing is a peer of masters)',
                'src/extra: the folder is not in the layer order']
        missing = [w for w in want if not any(f.startswith(w) for f in faults)]
        extra = [f for f in faults if not any(f.startswith(w) for w in want)]
        if missing or extra:
            print('self-test failed; missing:', missing, 'unexpected:', extra)
            return 1
    print('self-test passed')
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root')
    ap.add_argument('--order')
    ap.add_argument('--self-test', action='store_true')
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    faults = check(args.root, args.order)
    for f in faults:
        print(f)
    if faults:
        return 1
    print('layers: every include and dependency follows', args.order)
    return 0


if __name__ == '__main__':
    sys.exit(main())

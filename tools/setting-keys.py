#!/usr/bin/env python3
"""Fails on a setting key spelled outside include/GSettingKeys.h.

Usage: setting-keys.py ROOT [FILE...]

Scans the C++ sources under ROOT (or the FILEs given) for integral constants
(const, constexpr or enumerators) that name a key: a name ending in Key,
Keys, Setting, Settings or Group, or a name that is one of the header's key
names (kDuplex, duplex) with that key's number; and constants that only
rename one of the header's keys. Every key is named once, in
the header; a part that reads a key names it from there.
"""
import os
import re
import sys

HEADER = os.path.join('include', 'GSettingKeys.h')
SKIP_DIRS = {'build', '.git'}

# Integral constants whose names read like keys but are not settings keys:
# cipher keys, test-only keys, a record's key slot, the key marking the
# watermark filter's graphic and an attribute id.
ALLOWED = {
    ('core/postscript/PSFontCodec.h', 'eexecKey'),
    ('core/postscript/PSFontCodec.h', 'charstringKey'),
    ('core/device/GCustomMediaSize.h', 'listEntryKey'),
    ('core/device/GWatermarkPlacement.h', 'commandKey'),
    ('core/pclxl/XlOperators.h', 'xaQueryKey'),
    ('core/object/tests/DiskStoreDataTest.cpp', 'missingKey'),
    ('core/object/tests/RecordsTest.cpp', 'testKey'),
}

INT = r'(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*'
TYPE = (r'(?:std::)?(?:u?int(?:8|16|32|64)_t|int|unsigned(?:\s+int|\s+short|\s+long)?|long|short|auto|'
        r'size_t|RWClassID|DWORD|WORD|UINT)')
ITEM = r'[A-Za-z_]\w*\s*(?:=\s*' + INT + r'|\{\s*' + INT + r'\s*\})'
DECL = re.compile(r'\b(?:constexpr|const)\s+(?:static\s+)?' + TYPE + r'\s+((?:' + ITEM + r'\s*,\s*)*' + ITEM +
                  r')\s*;')
DECL_ITEM = re.compile(r'([A-Za-z_]\w*)\s*(?:=\s*(' + INT + r')|\{\s*(' + INT + r')\s*\})')
ENUM = re.compile(r'\benum\s+(?:class\s+|struct\s+)?(?:[A-Za-z_]\w*\s*)?(?::\s*[\w:]+\s*)?\{([^{}]*)\}')
ENUM_ITEM = re.compile(r'([A-Za-z_]\w*)\s*=\s*(' + INT + r')\s*(?:,|$)')
ALIAS = re.compile(r'\b(?:constexpr|const)\s+(?:static\s+)?' + TYPE + r'\s+([A-Za-z_]\w*)\s*=\s*SettingKey::\w+\s*;')
KEY_NAME = re.compile(r'(?:Key|Keys|Setting|Settings|Group)_?$|^k?[A-Z]?\w*(?:Key|Setting|Group)\d+_?$')


def number(text):
    text = text.rstrip('uUlL')
    return int(text, 16) if text.lower().startswith('0x') else int(text)


def blank(match):
    return re.sub(r'[^\n]', ' ', match.group(0))


def without_comments(text):
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', blank, text, flags=re.S)


def header_keys(root):
    text = open(os.path.join(root, HEADER), encoding='utf-8').read()
    keys = {}
    for m in re.finditer(r'constexpr std::uint32_t (\w+) = (0x[0-9A-Fa-f]+|\d+);', text):
        keys[m.group(1).lower()] = number(m.group(2))
    return keys


def constants(text):
    """(line, name, value) of every integral constant and enumerator."""
    text = without_comments(text)
    for m in DECL.finditer(text):
        line = text.count('\n', 0, m.start()) + 1
        for item in DECL_ITEM.finditer(m.group(1)):
            yield line, item.group(1), number(item.group(2) or item.group(3))
    for m in ENUM.finditer(text):
        for item in ENUM_ITEM.finditer(m.group(1)):
            line = text.count('\n', 0, m.start() + item.start()) + 1
            yield line, item.group(1), number(item.group(2))


def aliases(text):
    """(line, name) of every constant that only renames a key of the header."""
    text = without_comments(text)
    for m in ALIAS.finditer(text):
        yield text.count('\n', 0, m.start()) + 1, m.group(1)


def looks_like_key(name, value, keys):
    if KEY_NAME.search(name):
        return True
    bare = name[1:] if re.match(r'k[A-Z]', name) else name
    return keys.get(bare.lower()) == value


def sources(root, given):
    if given:
        yield from given
        return
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith('build'))
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                yield os.path.join(folder, name)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    keys = header_keys(root)
    found = []
    for path in sources(root, argv[2:]):
        relative = os.path.relpath(path, root)
        if relative == HEADER:
            continue
        text = open(path, encoding='utf-8', errors='replace').read()
        for line, name, value in constants(text):
            if (relative, name) not in ALLOWED and looks_like_key(name, value, keys):
                found.append(f'{relative}:{line}: {name} = {value}: name the key from {HEADER}')
        for line, name in aliases(text):
            found.append(f'{relative}:{line}: {name} renames a key: use the name {HEADER} gives it')
    for entry in found:
        print(entry)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

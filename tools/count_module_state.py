#!/usr/bin/env python3
"""Lists the module-level state of the product: the mutable variables
defined outside any function or class in its .cc files (tests, fuzzers and
the generator excluded), by folder, and their count.

A plain reading, no parser: comments and strings are dropped, and every
statement at namespace scope that defines a variable is counted unless it
is const (constexpr, or const and not a pointer to const data).  Usage:
    tools/count_module_state.py [SOURCE_DIR]     (-v: one line per variable)
"""
import os
import re
import sys

SKIP = re.compile(r'(_test|_fuzz|_for_tests|_gen)\.cc$')
NOT_VARIABLE = re.compile(
    r'^(using|typedef|template|static_assert|extern|struct|class|enum|union|'
    r'namespace|friend|return)\b')


def strip(text):
    """Drops comments, string and character literals, preprocessor lines."""
    text = re.sub(r'//[^\n]*|/\*.*?\*/', ' ', text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    return re.sub(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', ' ', text, flags=re.M)


def before_initializer(head):
    """The declarator part of a definition: before its `=`, with a pointer
    to a function (`void (*name)(int)`, `void (*)()`) reduced to its name."""
    head = re.sub(r'\(\s*\*\s*(\w*)\s*\)\s*\([^)]*\)', r'\1', head)
    return head.split('=')[0]


def is_function(head):
    return '(' in before_initializer(head)


def is_mutable(head):
    head = re.sub(r'\b(static|inline|thread_local|alignas\([^)]*\))\s*', '', head).strip()
    if head.startswith('constexpr') or re.search(r'\*\s*const\b', head):
        return False
    if head.startswith('const ') and '*' not in head.split('=')[0]:
        return False
    return True


def variables(text):
    """The heads of the mutable variable definitions at namespace scope."""
    found = []
    depth = 0  # braces of bodies (functions, classes, initializers)
    head = ''
    after = ''  # what a body leaves behind: '' after a function, else 'BODY'
    for ch in strip(text):
        if depth > 0:
            depth += {'{': 1, '}': -1}.get(ch, 0)
            if depth == 0:
                head = after
            continue
        if ch == '{':
            h = head.strip()
            if h.startswith('namespace') or h.startswith('extern ""'):
                head = ''  # a namespace's contents stay at namespace scope
                continue
            depth = 1
            # A variable with a braced initializer; not a function or type.
            if h and not is_function(h) and not NOT_VARIABLE.match(h) and is_mutable(h):
                found.append(h)
            # A function's body ends its definition; a type's or an
            # initializer's is followed by a semicolon.
            after = '' if is_function(h) else 'BODY'
        elif ch == '}':
            head = ''  # a namespace ends
        elif ch == ';':
            h = head.strip()
            if h.startswith('BODY'):
                pass  # the end of `int x[] = {...};` or `struct S {...};`
            elif h and not NOT_VARIABLE.match(h) and not is_function(h) and is_mutable(h):
                found.append(h)
            head = ''
        else:
            head += ch
    return found


def main():
    args = [a for a in sys.argv[1:] if a != '-v']
    root = args[0] if args else os.path.join(os.path.dirname(__file__), '..')
    total = 0
    by_folder = {}
    for folder, _, names in sorted(os.walk(root)):
        rel = os.path.relpath(folder, root)
        if rel.startswith(('build', '.', 'tests', 'fuzz', 'bench', 'tools', 'examples')):
            continue
        for name in sorted(names):
            if not name.endswith('.cc') or SKIP.search(name):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                for v in variables(f.read()):
                    by_folder.setdefault(rel, []).append((name, ' '.join(v.split())))
    for rel, found in sorted(by_folder.items()):
        print(f'{rel}: {len(found)}')
        if '-v' in sys.argv:
            for name, v in found:
                print(f'    {name}: {v}')
        total += len(found)
    print(f'total: {total}')


if __name__ == '__main__':
    main()

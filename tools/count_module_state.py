#!/usr/bin/env python3
"""Lists the module-level state of the product: the mutable variables of
static storage in its .cc and .h files (tests, fuzzers and the generator
excluded), by folder, and their count: those defined at namespace scope,
the static and thread_local ones inside functions (and lambdas), and the
inline static members of classes.

A plain reading, no parser: comments and strings are dropped, and every
such definition is counted unless it is const (constexpr, or const and not
a pointer to const data).  Usage:
    tools/count_module_state.py [SOURCE_DIR]     (-v: one line per variable)
"""
import os
import re
import sys

SKIP = re.compile(r'(_test|_fuzz|_for_tests|_gen)\.(cc|h)$')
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
    head = re.sub(r'^\[\[[^\]]*\]\]\s*', '', head)
    if head.startswith('constexpr') or re.search(r'\*\s*const\b', head):
        return False
    if head.startswith('const ') and '*' not in head.split('=')[0]:
        return False
    return True


STATIC = re.compile(r'^(?:inline\s+)?(?:static|thread_local)\b')
CONTROL = re.compile(r'^(?:if|for|while|switch|else|do|try|catch)\b|^\}?\s*else\b')


def variables(text):
    """The heads of the mutable variable definitions with static storage:
    at namespace scope, and the static and thread_local ones in function
    bodies (lambdas too) and the inline static members of classes."""
    found = []
    # One context per open brace: 'ns' (a namespace, or the file), 'class'
    # (a class body), 'code' (a function body, a block or an initializer),
    # with the statement head read so far in it and what a closed inner
    # body leaves behind in it ('BODY': the rest of a statement whose head
    # was read already).
    stack = [{'kind': 'ns', 'head': '', 'after': ''}]

    def record(h):
        found.append(h)

    inline_braces = 0  # braces inside a declaration's parentheses (default arguments)
    for ch in strip(text):
        top = stack[-1]
        head = top['head']
        if (ch in '{}' and top['kind'] != 'code'
                and (inline_braces > 0 or head.count('(') > head.count(')'))):
            inline_braces += 1 if ch == '{' else -1
            top['head'] += ch
            continue
        if ch == '{':
            h = top['head'].strip()
            kind, after = 'code', 'BODY'
            if top['kind'] == 'ns':
                if h.startswith('namespace') or h.startswith('extern ""'):
                    kind, after = 'ns', ''
                elif is_function(h):
                    after = ''
                elif re.match(r'^(?:template\s*<.*>\s*)?(struct|class|union|enum)\b', h):
                    # A type's body; variables may follow it: `struct S {...} s;`.
                    kind, after = 'class', 'TYPE ' + h + '\x00'
                elif h and not NOT_VARIABLE.match(h) and not h.startswith('BODY') and is_mutable(h):
                    record(h)  # a variable with a braced initializer
            elif top['kind'] == 'class':
                if is_function(h):
                    after = ''
                elif re.match(r'^(struct|class|union|enum)\b', h):
                    kind = 'class'
                elif re.match(r'^(inline\s+static|static\s+inline)\b', h) and is_mutable(h):
                    record(h)
            else:
                if STATIC.match(h) and is_mutable(h):
                    record(h)  # a static with a braced or lambda initializer
                elif '=' not in h:
                    after = ''  # a block, a control statement's, a lambda argument's
            stack.append({'kind': kind, 'head': '', 'after': after})
        elif ch == '}':
            if len(stack) > 1:
                closed = stack.pop()
                stack[-1]['head'] = '' if closed['kind'] == 'ns' else closed_after(closed)
        elif ch == ';':
            h = top['head'].strip()
            if h.startswith('TYPE '):
                # After a type's body: the variables declared with it, if any.
                type_head, declared = h[len('TYPE '):].split('\x00', 1)
                declared = declared.strip()
                if (declared and top['kind'] != 'class' and not type_head.startswith('enum')
                        and (top['kind'] == 'ns' or STATIC.match(type_head))
                        and is_mutable(type_head + ' ' + declared)):
                    record(type_head + ' {...} ' + declared)
            elif h.startswith('BODY'):
                pass  # the end of `int x[] = {...};`
            elif top['kind'] == 'ns':
                if h and not NOT_VARIABLE.match(h) and not is_function(h) and is_mutable(h):
                    record(h)
            elif top['kind'] == 'class':
                if (re.match(r'^(inline\s+static|static\s+inline)\b', h) and not is_function(h)
                        and is_mutable(h)):
                    record(h)
            elif STATIC.match(h) and is_mutable(h):
                record(h)  # a function-level static
            top['head'] = ''
        else:
            top['head'] += ch
    return found


def closed_after(closed):
    return closed['after']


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
            if not name.endswith(('.cc', '.h')) or SKIP.search(name):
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

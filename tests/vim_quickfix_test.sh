#!/bin/sh
# What kovra -u -g writes, read by vim into a quickfix list: the file,
# line and column of every entry.  Skipped where there is no vim.
# Usage: vim_quickfix_test.sh KOVRA FIXTURES
kovra=$1
fixtures=$2
command -v vim >/dev/null 2>&1 || { echo "SKIPPED: no vim"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$fixtures/a.c" "$fixtures/b.c" "$dir" && cd "$dir" || exit 1
vim -es -N -u NONE -i NONE \
    -c "cexpr system('$kovra -u -g -m return main -- a.c b.c')" \
    -c 'call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . ":" . e.lnum . ":" . e.col . ":" . e.text}), "got")' \
    -c 'qa!' </dev/null
printf '%s\n' 'a.c:3:5:main:int main(void)' 'a.c:5:5:return:    return 0;' \
    "b.c:3:2:return:$(printf '\t')return x * 2;" >want
diff want got
[ $? -eq 0 ] || exit 1

# With -t a definition's word ends in "*": vim's errorformat still reads
# the file, the line and the column, and takes "main*" as the text, and
# :cc 1 takes the cursor to the definition.
printf 'main\ta.c\t/^int main(void)$/;"\tf\n' >tags
vim -es -N -u NONE -i NONE \
    -c "cexpr system('$kovra -u -ttags -g main -- a.c')" \
    -c 'call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . ":" . e.lnum . ":" . e.col . ":" . e.valid . ":" . e.text}), "got")' \
    -c 'cc 1' -c 'call writefile([line(".") . ":" . col(".") . ":" . expand("<cword>")], "at")' \
    -c 'qa!' </dev/null
printf '%s\n' 'a.c:3:5:1:main*' >want
diff want got || exit 1
printf '%s\n' '3:5:main' >want
diff want at

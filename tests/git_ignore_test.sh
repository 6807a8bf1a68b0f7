#!/bin/sh
# kovra -k -r walks the files that git ls-files --cached --others
# --exclude-standard lists in a work tree without tracked files: the
# .gitignore of every level, .git/info/exclude, the user's excludes file
# (core.excludesFile of ~/.gitconfig and of the repository's config, and
# $XDG_CONFIG_HOME/git/ignore), from the top of the work tree and from a
# folder inside it; a nested work tree is walked by its own rules.  The
# same at 1, 2, 4, 8 and 15 threads.  Skipped where there is no git.
# Usage: git_ignore_test.sh KOVRA
kovra=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
command -v git >/dev/null 2>&1 || { echo "SKIPPED: no git"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" GIT_CONFIG_NOSYSTEM=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME/git"
cd "$dir" && git init -q repo && cd repo || exit 1
status=0
fail() { echo "FAILED: $*"; status=1; }

printf '# w\nbuild/\n*.o\n!keep.o\n/top.txt\ndoc/**/gen.c\n\\#hash\ntrail   \nesc\\ \n**/logs\na/**/z.c\n' >.gitignore
mkdir -p src && printf '# w\nlocal.c\n!*.tmp\n' >src/.gitignore
printf 'ex.c\n' >.git/info/exclude
printf '*.tmp\n' >"$XDG_CONFIG_HOME/git/ignore"
for f in build/x.c a.o keep.o top.txt src/top.txt doc/gen.c doc/x/gen.c doc/x/y.c '#hash' \
    trail 'esc ' esc src/local.c src/deep/local.c src/deep/er/ok.c ex.c src/ex.c a-b/f.c a/x.c \
    a/q/z.c a/z.c .hidden/h.c logs src/logs/l.c x.tmp src/y.tmp; do
    mkdir -p "$(dirname "$f")" && echo w >"$f"
done

# The files kovra walks under $1, without "./" and the place.
walked() {
    KOVRA_THREADS=$2 "$kovra" -u -v- $3 -r -g w -- "$1" | sed 's|:[0-9]*:[0-9]*:w$||; s|^\./||'
}
listed() {
    git ls-files --cached --others --exclude-standard -- "$1" | LC_ALL=C sort
}
compare() {  # what, folder, [option]
    walked "$2" 1 "${3:--k}" >"$dir/one"
    for threads in 2 4 8 15; do
        walked "$2" $threads "${3:--k}" >"$dir/more"
        cmp -s "$dir/one" "$dir/more" || fail "$1: $threads threads walk otherwise than one"
    done
    LC_ALL=C sort "$dir/one" >"$dir/got"
    listed "$2" >"$dir/want"
    diff "$dir/want" "$dir/got" >/dev/null || { fail "$1"; diff "$dir/want" "$dir/got"; }
}

compare "the work tree" .
compare "a folder inside it" src
# The user's excludes file from the config files, the repository's last.
printf '[core]\n\texcludesFile = ~/user.ignore\n' >"$HOME/.gitconfig"
printf 'a-b/\n' >"$HOME/user.ignore"
compare "core.excludesFile of ~/.gitconfig" .
printf 'doc/\n' >"$dir/repo.ignore"
git config core.excludesFile "$dir/repo.ignore"
compare "core.excludesFile of the repository" .

# A nested work tree: its own rules, not the outer ones.
mkdir -p inner && (cd inner && git init -q && printf '# w\ns.c\n' >.gitignore &&
    echo w >s.c && echo w >t.c && echo w >a.o)
walked inner 1 -k | LC_ALL=C sort >"$dir/got"
printf 'inner/.gitignore\ninner/a.o\ninner/t.c\n' >"$dir/want"
diff "$dir/want" "$dir/got" || fail "a nested work tree"
walked . 1 -k | grep -c '^inner/' | grep -qx 3 || fail "a nested work tree inside the walk"

# -k- and no -k: the walk's own rules (no names from ".").
walked . 1 -k- >"$dir/off"
walked . 1 "" >"$dir/plain"
cmp -s "$dir/off" "$dir/plain" || fail "-k- walks as no -k does"
grep -q '^build/x.c$' "$dir/plain" && ! grep -q '^\.' "$dir/plain" || fail "the walk without -k"
exit $status

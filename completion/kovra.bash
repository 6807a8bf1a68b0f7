# bash completion for kovra.  Installed as
# share/bash-completion/completions/kovra.
#
# Before "--" (and after "++") names are search words: a word that begins
# with "-" completes to an option letter, "-x" to a layout number, "-o" to
# a file name glued to it.  After "--" names are file names.  "@" is
# followed by a response file's name anywhere.

_kovra()
{
    # The word being completed, cut at blanks only; bash may have cut it
    # at "@" too, and then replaces only what follows that.
    local line=${COMP_LINE:0:COMP_POINT}
    local token=${line##*[[:blank:]]}
    local bash_word=${COMP_WORDS[COMP_CWORD]}
    local keep=${token%"$bash_word"}

    # Word mode or file mode, by the last "--" or "++" before the cursor.
    local files=0 word words
    read -r -a words <<<"${line%"$token"}"
    for word in "${words[@]}"; do
        case $word in
        --) files=1 ;;
        ++) files=0 ;;
        esac
    done

    local candidates=()
    case $token in
    @*)
        mapfile -t candidates < <(compgen -f -- "${token#@}")
        candidates=("${candidates[@]/#/@}")
        compopt -o filenames 2>/dev/null
        ;;
    -[oO]*)
        if [ $files = 0 ]; then
            mapfile -t candidates < <(compgen -f -- "${token:2}")
            candidates=("${candidates[@]/#/${token:0:2}}")
            compopt -o filenames 2>/dev/null
        fi
        ;;
    -[xX]*)
        [ $files = 0 ] && mapfile -t candidates < <(compgen -W "-x0 -x1 -x2 -x3 -x4" -- "$token")
        ;;
    -* | +*)
        if [ $files = 0 ]; then
            mapfile -t candidates < <(compgen -W "-o -q -n -m -m- -v -v- -x -x0 -x1 -x2 -x3 -x4 -\\? -- ++" -- "$token")
        else
            mapfile -t candidates < <(compgen -W "++" -- "$token")
            mapfile -t -O ${#candidates[@]} candidates < <(compgen -f -- "$token")
            compopt -o filenames 2>/dev/null
        fi
        ;;
    *)
        if [ $files = 1 ]; then
            mapfile -t candidates < <(compgen -f -- "$token")
            compopt -o filenames 2>/dev/null
        fi
        ;;
    esac
    COMPREPLY=("${candidates[@]#"$keep"}")
}
complete -F _kovra kovra

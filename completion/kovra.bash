# bash completion for kovra.  Installed as
# share/bash-completion/completions/kovra, where the bash-completion
# package loads it on the first <Tab> after "kovra"; a bash without the
# package reads it from ~/.bashrc ("source FILE").
#
# Before "--" (and after "++") names are search words: a name that begins
# with "-" completes to an option, "-o", "-s" and "-t" to a file name glued to it; words
# get nothing.  After "--" names are file names and folders (folders for
# -r), or "++".  "@" is followed by a response file's name anywhere.
#
# Readline replaces only the part of a name after its last COMP_WORDBREAKS
# character, and keeps an "@" or "$" that cut it in that part (bash lists
# "@" there while its hostcomplete option is on, the default without the
# package).  So the name under the cursor is put together from its pieces
# in COMP_WORDS, and each reply is the text for readline's part, quoted
# here: readline's file-name quoting would turn that "@" into "\@".

_kovra()
{
    local typed names=() candidates=() plain cut open
    _kovra_split
    _kovra_unquote "$typed"
    local word=$plain quote=$open files=0 name
    for name in "${names[@]}"; do
        case $name in
        --) files=1 ;;
        ++) files=0 ;;
        esac
    done

    if [[ $word == @* ]]; then
        _kovra_files @ "${word:1}"
    elif ((files)); then
        [[ $word == +* && ++ == "$word"* ]] && candidates+=(++)
        _kovra_files '' "$word"
    elif [[ $word == -[oO]* || $word == -[sS]* || $word == -[tT]* ]]; then
        _kovra_files "${word:0:2}" "${word:2}"
    elif [[ $word == [-+]* ]]; then
        _kovra_options
    fi
    _kovra_reply
}

# Sets names to the names before the cursor, unquoted, and typed to the
# one under it up to the cursor, as typed.  Bash has cut the line into
# COMP_WORDS at blanks and also at COMP_WORDBREAKS characters: a name is
# the pieces with no blank between them.
_kovra_split()
{
    local line=${COMP_LINE:0:COMP_POINT} i
    typed=''
    for ((i = 0; i <= COMP_CWORD; i++)); do
        if [[ $line == [[:space:]]* ]]; then
            if ((i > 0)); then
                _kovra_unquote "$typed"
                names+=("$plain")
            fi
            typed=''
            line=${line#"${line%%[![:space:]]*}"}
        fi
        if ((i < COMP_CWORD)); then
            typed+=${COMP_WORDS[i]}
            line=${line#"${COMP_WORDS[i]}"}
        else
            typed+=$line
        fi
    done
}

# Sets plain to the name typed in $1 with its quoting removed, open to the
# quote left open at its end, if any, and cut to where readline's part of
# it begins: after an open quote or the last word-break character.
_kovra_unquote()
{
    local text=$1 i c
    plain='' open='' cut=0
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        if [[ $open == "'" ]]; then
            [[ $c == "'" ]] && open= || plain+=$c
        elif [[ $c == \\ ]]; then
            i=$((i + 1))
            c=${text:i:1}
            [[ $open == '"' && $c != [\"\\\$\`] ]] && plain+=\\
            plain+=$c
        elif [[ $open == '"' ]]; then
            [[ $c == '"' ]] && open= || plain+=$c
        elif [[ $c == [\"\'] ]]; then
            open=$c
            cut=$((i + 1))
        else
            if [[ $COMP_WORDBREAKS == *"$c"* ]]; then
                cut=$((i + 1))
                [[ $c == [@\$] ]] && cut=$i
            fi
            plain+=$c
        fi
    done
}

# Adds the file and folder names that begin with $2 to candidates, each
# after $1; a folder's name ends in "/".  The shell expands a leading
# "~/" of a name, but not after "@" or "-o": there the folder is spelt out.
_kovra_files()
{
    local prefix=$1 stem=$2 home='' name found
    if [[ ${typed:${#prefix}} == \~/* ]]; then
        stem=$HOME/${stem:2}
        [[ $prefix ]] || home=\~/
    fi
    mapfile -t found < <(compgen -f -- "$stem")
    for name in "${found[@]}"; do
        [[ -d $name ]] && name+=/
        [[ $home ]] && name=$home${name#"$HOME/"}
        candidates+=("$prefix$name")
    done
}

# Adds the options that begin with word to candidates.  Letters are read
# without regard to case: they are offered in the case typed.
_kovra_options()
{
    local option letter=${word:1:1}
    for option in -o -q -n -m -m- -v -v- -x -x0 -x1 -x2 -x3 -x4 '-?' \
        -r -k -k- -g -a -a- -s -c -l -t -j -j- -u -i -i- -w -w- -e -0 -f -f- --help --version -- ++; do
        [[ $option == -[[:alpha:]]* && ${option:1:1} == "${letter,,}" ]] &&
            option=-$letter${option:2}
        [[ $option == "$word"* ]] && candidates+=("$option")
    done
}

# Sets COMPREPLY from the whole names in candidates: the part of each that
# replaces readline's part of the name typed, quoted to stay one name (in
# the open quote, if there is one).  A lone folder gets no blank after it.
_kovra_reply()
{
    local kept name rest
    _kovra_unquote "${typed:0:cut}"
    kept=$plain
    COMPREPLY=()
    for name in "${candidates[@]}"; do
        [[ $name == "$kept"* ]] || continue
        rest=${name:${#kept}}
        if [[ $quote ]]; then
            [[ $quote == "'" && $rest == *"'"* ]] && continue
            [[ $quote == '"' && $rest == *[\"\\\$\`]* ]] && continue
        elif [[ $rest == \~/* ]]; then
            printf -v rest %q "${rest:2}"
            rest=\~/$rest
        elif [[ $rest ]]; then
            printf -v rest %q "$rest"
        fi
        COMPREPLY+=("$rest")
    done
    if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == */ ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

complete -F _kovra kovra

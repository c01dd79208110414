# bash completion for postrider-import: the options, then after -c the keys
# (in any case) and their values: the answers, DOS paths and host paths.

# The host folder of DOS drive $1, in REPLY: from PRIMPORT_DRIVES, else the
# Wine prefix; Z: is the host root unless mapped.
_postrider_import_drive() {
    local letter=${1^^} entry directory entries
    REPLY=
    if [[ -n $PRIMPORT_DRIVES ]]; then
        IFS=';' read -ra entries <<<"$PRIMPORT_DRIVES"
        for entry in "${entries[@]}"; do
            [[ ${entry:1:1} == = && ${entry:0:1} == [${letter}${letter,,}] ]] || continue
            directory=${entry:2}
            case ${directory##*,} in
            fixed | removable | network | cdrom) directory=${directory%,*} ;;
            esac
            REPLY=$directory
            return
        done
    elif [[ -d ${WINEPREFIX:-$HOME/.wine}/dosdevices/${letter,,}: ]]; then
        REPLY=${WINEPREFIX:-$HOME/.wine}/dosdevices/${letter,,}:
        return
    fi
    [[ $letter == Z ]] && REPLY=/
}

# Shell text $1 as the shell reads it (quotes and backslash escapes undone),
# in REPLY; QUOTE is the quote still open at its end, if any, and OPENED the
# length of REPLY where that quote began.
_postrider_import_dequoted() {
    local i c
    REPLY= QUOTE= OPENED=0
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        if [[ $QUOTE == "'" ]]; then
            [[ $c == "'" ]] && QUOTE= || REPLY+=$c
        elif [[ $c == '\' && ( -z $QUOTE || ${1:i+1:1} == [\"\\\$\`] ) ]]; then
            ((i++))
            REPLY+=${1:i:1}
        elif [[ $c == [\'\"] && ( -z $QUOTE || $c == "$QUOTE" ) ]]; then
            [[ -n $QUOTE ]] && QUOTE= || { QUOTE=$c; OPENED=${#REPLY}; }
        else
            REPLY+=$c
        fi
    done
}

# The entries that DOS path $1 begins, as DOS paths, in MATCHES: directories
# only for $2 = -d; each directory ends in a backslash. Names match in any
# case, as on the drive.
_postrider_import_dos_paths() {
    local root folder pattern c i host
    MATCHES=()
    [[ $1 == [A-Za-z]: ]] && set -- "$1\\" "$2"
    [[ $1 == [A-Za-z]:\\* ]] || return
    _postrider_import_drive "${1:0:1}"
    root=${REPLY%/}
    [[ -n $REPLY ]] || return
    folder=${1:2}
    for ((i = 0; i < ${#folder}; i++)); do
        c=${folder:i:1}
        case $c in
        \\) pattern+=/ ;;
        [a-zA-Z]) pattern+="[${c,,}${c^^}]" ;;
        [][*?]) pattern+="\\$c" ;;
        *) pattern+=$c ;;
        esac
    done
    local -a hosts
    local restore=$(shopt -p nullglob) IFS=
    shopt -s nullglob
    hosts=("$root"$pattern*)
    eval "$restore"
    for host in "${hosts[@]}"; do
        if [[ -d $host ]]; then
            MATCHES+=("${1%\\*}\\${host##*/}\\")
        elif [[ $2 != -d ]]; then
            MATCHES+=("${1%\\*}\\${host##*/}")
        fi
    done
}

# Completes the value of a key that names a directory ($2 = -d) or a path:
# a DOS path, or a host path. The value may reach us cut at its colon
# (C : \EUDORA), from COMP_WORDS[$1] on; readline replaces only its last
# part, or what follows an open quote.
_postrider_import_path() {
    local joined= literal reply prefix i
    for ((i = $1; i <= COMP_CWORD; i++)); do joined+=${COMP_WORDS[i]}; done
    _postrider_import_dequoted "$joined"
    literal=$REPLY
    _postrider_import_dos_paths "$literal" "$2"
    if ((${#MATCHES[@]} == 0)) && [[ $literal != [A-Za-z]:* ]]; then
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen "${2:--f}" -- "$literal")
        return
    fi
    if [[ -n $QUOTE ]]; then
        prefix=${literal:0:OPENED}
    else
        _postrider_import_dequoted "${joined%"$cur"}"
        prefix=$REPLY
    fi
    for reply in "${MATCHES[@]}"; do
        reply=${reply#"$prefix"}
        case $QUOTE in
        "") printf -v reply %q "$reply" ;;
        \') reply=${reply//\'/\'\\\'\'} ;;
        \") for i in \\ \$ \` \"; do reply=${reply//"$i"/\\$i}; done ;;
        esac
        COMPREPLY+=("$reply")
    done
    [[ ${#MATCHES[@]} == 1 && ${MATCHES[0]} == *\\ ]] && compopt -o nospace
}

# The words of $1 that the word being completed begins, in any case.
_postrider_import_words() {
    local word
    for word in $1; do
        [[ ${word,,} == "${cur,,}"* ]] && COMPREPLY+=("$word")
    done
}

# bash completion for velmora-tool: its commands, each command's options, and only the files each
# command takes (Works for check, a JSON description for pack, the media the player opens for the
# commands that play).

_velmora_tool() {
    local cur prev words cword
    _init_completion || return

    local works='scr|spv|sav'
    local media="$works|bmp|jpg|gif|png|avi|asf|mpg|mpeg|mov|qt|mp4|webm|mkv|wav|mp3|aif|aiff|mid|ogg|flac|opus|m4a"
    local commands='check unpack dump pack info render export thumbnail'

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${words[1]} options files outputs=''
    case $command in
        check) options='' files=$works ;;
        unpack) options='-o' files='scr|spv' outputs='sav' ;;
        dump) options='--json' files=$works ;;
        pack) options='-o' files='json' outputs=$works ;;
        info) options='--modes --json' files=$media ;;
        render) options='--frames --out --modes --seed --time --view --zoom' files=$media ;;
        export) options='-o --frames --seed --modes --time' files=$media outputs='mp4|webm|gif' ;;
        thumbnail) options='--size' files=$media ;;
        *) return ;;
    esac

    case $prev in
        -o)
            _filedir "$outputs"
            return
            ;;
        --out)
            _filedir
            return
            ;;
        --frames | --modes | --seed | --time | --view | --zoom | --size)
            # A value of the user's own.
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        return
    fi

    # thumbnail FILE OUT.png: the second file is the picture it writes.
    if [[ $command == thumbnail ]]; then
        local i given=0
        for ((i = 2; i < cword; i++)); do
            [[ ${words[i]} == -* ]] && { [[ ${words[i]} == --size ]] && ((i++)); continue; }
            ((given++))
        done
        ((given == 1)) && files='png'
    fi
    _filedir "$files"
}
complete -F _velmora_tool velmora-tool

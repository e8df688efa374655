#!/bin/sh
# Installs Plinker Lofi Toy Effect for the current user, without root:
#
#   ./install.sh              copies the plug-ins, the programs and their desktop files
#                             into your home folder
#   ./install.sh --uninstall  removes exactly what an earlier ./install.sh copied, and the
#                             folders it made (a copy of this script stays installed for
#                             that: ~/.local/share/plinker-lofi-toy-effect/install.sh)
#
# Where the files go:
#   VST3 plug-in       ~/.vst3/Plinker Lofi Toy Effect.vst3
#   LV2 plug-in        ~/.lv2/plinker-lofi-toy-effect.lv2 (an earlier install's bundle of
#                      the old name, "Plinker Lofi Toy Effect.lv2", goes with its other files)
#   factory presets    ~/.vst3/presets/Kobrix Audio/Plinker Lofi Toy Effect
#   programs           ~/.local/bin/plinker-lofi-toy-effect, ~/.local/bin/plinker-render
#   menu entry, icons, AppStream data, manual pages, licences
#                      ~/.local/share/{applications,icons,metainfo,man,doc}
# (~/.local/share is $XDG_DATA_HOME when that is set.)
set -eu

package=plinker-lofi-toy-effect
here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
bin=$HOME/.local/bin
state=$data/$package
manifest=$state/installed-files

say() { printf '%s\n' "$*"; }
die() { printf 'install.sh: error: %s\n' "$*" >&2; exit 1; }

# Where a file of the archive's usr/ tree goes in the home folder.
destination() {
    case "$1" in
        lib/vst3/*) printf '%s\n' "$HOME/.vst3/${1#lib/vst3/}" ;;
        lib/lv2/*) printf '%s\n' "$HOME/.lv2/${1#lib/lv2/}" ;;
        bin/*) printf '%s\n' "$bin/${1#bin/}" ;;
        share/vst3/presets/*) printf '%s\n' "$HOME/.vst3/presets/${1#share/vst3/presets/}" ;;
        share/*) printf '%s\n' "$data/${1#share/}" ;;
        *) die "no place for $1 in the home folder" ;;
    esac
}

# Makes a folder and its missing parents, noting each one made in the new manifest.
make_folder() {
    [ -d "$1" ] && return 0
    make_folder "$(dirname "$1")"
    mkdir "$1"
    printf 'd %s\n' "$1" >> "$record"
}

uninstall() {
    [ -f "$manifest" ] || die "nothing to uninstall: $manifest does not exist"
    listed=$(cat "$manifest")
    # Files first, then the folders this script made, deepest first, if nothing else is in them.
    printf '%s\n' "$listed" | sed -n 's/^f //p' | while IFS= read -r file; do
        rm -f "$file"
    done
    printf '%s\n' "$listed" | sed -n 's/^d //p' | sort -r | while IFS= read -r folder; do
        rmdir "$folder" 2>/dev/null || true
    done
}

case "${1:-}" in
    --uninstall)
        # The installed copy of this script finds its list beside it, whatever XDG_DATA_HOME is now.
        [ -f "$here/installed-files" ] && manifest=$here/installed-files
        uninstall
        say "removed Plinker Lofi Toy Effect from $HOME"
        exit 0
        ;;
    "") ;;
    *) die "usage: ./install.sh [--uninstall]" ;;
esac

[ "$(uname -s)-$(uname -m)" = Linux-x86_64 ] || die "this archive is for Linux on x86-64"
[ -d "$here/usr" ] || die "run install.sh from the unpacked archive (no usr/ folder beside it)"

# Files of ours installed before are replaced; anything else in the way stops the install.
previous=
[ -f "$manifest" ] && previous=$(grep '^f ' "$manifest" | sed 's/^f //')
cd "$here/usr"
conflicts=$(find . -type f | sed 's|^\./||' | sort | while IFS= read -r file; do
    target=$(destination "$file")
    if [ -e "$target" ] && ! printf '%s\n' "$previous" | grep -Fxq -- "$target"; then
        printf '  %s\n' "$target"
    fi
done)
[ -z "$conflicts" ] || die "these files are in the way (remove them first):
$conflicts"

[ -f "$manifest" ] && uninstall
record=$(mktemp)
trap 'rm -f "$record"' EXIT
make_folder "$state"
find . -type f | sed 's|^\./||' | sort | while IFS= read -r file; do
    target=$(destination "$file")
    make_folder "$(dirname "$target")"
    case "$file" in
        share/applications/*.desktop)
            # The menu starts the app by its full path: ~/.local/bin need not be in PATH.
            sed "s|^Exec=.*|Exec=\"$bin/$package\"|" "$file" > "$target"
            ;;
        *) cp -p "$file" "$target" ;;
    esac
    printf 'f %s\n' "$target" >> "$record"
done
cp "$here/install.sh" "$state/install.sh"
printf 'f %s\nf %s\n' "$state/install.sh" "$manifest" >> "$record"
cp "$record" "$manifest"

say "installed Plinker Lofi Toy Effect for $(id -un):"
say "  VST3 in ~/.vst3, LV2 in ~/.lv2, the app and plinker-render in ~/.local/bin"
case ":$PATH:" in
    *":$bin:"*) ;;
    *) say "  ($bin is not in your PATH: add it to run the programs by name)" ;;
esac
say "uninstall with: $state/install.sh --uninstall"

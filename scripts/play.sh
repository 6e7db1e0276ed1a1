#!/usr/bin/env bash
# Installs what is missing, builds and starts Korbalund.  The game is started from the home
# folder, outside the build tree, so it keeps the save in ~/.local/share/korbalund and the
# settings in ~/.config/korbalund (see the README's "Files"): rebuilding or deleting build/
# never touches a game.  Arguments go to the game (korbalund --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build

# Earlier versions of this script played in build/run, with the settings in build/: a game
# saved there is carried over once into the per-user folders, so it is not lost.
xdg_folder()
{
    case "${1:-}" in /*) echo "$1/korbalund" ;; *) echo "$HOME/$2/korbalund" ;; esac
}
if [ -n "${HOME:-}" ] && [ "$#" = 0 ]; then
    user="$(xdg_folder "${XDG_DATA_HOME:-}" .local/share)"
    settings="$(xdg_folder "${XDG_CONFIG_HOME:-}" .config)"
    if [ -f build/run/korbalund.sav ] && [ ! -e "$user/korbalund.sav" ]; then
        mkdir -p "$user" && chmod 700 "$user"
        for f in korbalund.sav korbalund.mem korbalund.rec; do
            [ -f "build/run/$f" ] && mv "build/run/$f" "$user/$f"
        done
        echo "play.sh: the game saved in build/run now lives in $user"
    fi
    if [ -f build/korbalund.cfg ] && [ ! -e "$settings/korbalund.cfg" ]; then
        mkdir -p "$settings" && chmod 700 "$settings"
        mv build/korbalund.cfg "$settings/korbalund.cfg"
        echo "play.sh: the settings in build/ now live in $settings"
    fi
fi

game="$PWD/build/korbalund"
cd "${HOME:-/}"
exec "$game" "$@"

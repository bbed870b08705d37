#!/bin/bash
# What orca speaks of the program in GNOME Terminal: Debian's orca, at-spi and
# speech-dispatcher with espeak-ng on ALSA's null device, in a session bus, Xvfb display and
# folders of their own. Each run types the program's name in a shell, a refusal, three
# values (Home and End after the first) and the final Enter; it fails unless, in every
# run, End read the cell after the entry as blank and the shell's prompt was spoken.
# Needs orca, gnome-terminal, speech-dispatcher, espeak-ng, at-spi2-core, xvfb, dbus,
# xdotool, python3. Usage: bench/platform/posix/terminal_screen_reader.sh PROGRAM [RUNS]
set -eu -o pipefail
program=$(realpath "$1")
runs=${2:-5}
pause() { sleep "$1"; }
# A point in the dialogue, at the time it was reached: orca writes its log late, but
# stamps each line with the time of its event.
mark() { echo "$(date +%H:%M:%S.%N | cut -c1-15) $*" >>"$folder/marks"; }

if [ "${3:-}" = --inside ]; then
    folder=$4
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    pause 2
    # GTK asks this setting before it lets a reader in.
    gsettings set org.gnome.desktop.interface toolkit-accessibility true
    speech-dispatcher -d -t 300 -C "$folder/speechd"
    PYTHONUNBUFFERED=1 orca -u "$folder/prefs" -d braille -d braille-monitor \
        --debug-file="$folder/orca.log" >"$folder/orca.out" 2>&1 &
    pause 6
    for run in $(seq "$runs"); do
        mark "run $run"
        # The server runs here, so it is inside this bus with this display and these
        # settings, not wherever D-Bus activation would start it; it ends with its window.
        /usr/libexec/gnome-terminal-server --app-id org.zephorin.ReaderCheck \
            >>"$folder/terminal.out" 2>&1 &
        server=$!
        pause 2
        gnome-terminal --app-id org.zephorin.ReaderCheck --geometry 80x25 -- \
            "$folder/shell.sh"
        window=$(timeout 20 xdotool search --sync --onlyvisible --class gnome-terminal | tail -1)
        xdotool windowfocus --sync "$window"
        pause 2
        # Typed as a user would: orca speaks new text only for a cause, such as Enter.
        xdotool type --delay 20 "$program"
        mark "the first screen"
        xdotool key Return
        pause 5
        for entry in x 100 30 15.5; do
            mark "typing $entry"
            xdotool type --delay 150 "$entry"
            pause 1.5
            if [ "$entry" = 100 ]; then
                xdotool key Home
                pause 1.5
                mark "End after the entry"
                xdotool key End
                pause 1.5
            fi
            mark "Enter after $entry"
            xdotool key Return
            pause 3
        done
        mark "the final Enter"
        xdotool key Return
        pause 4
        mark "the shell ends"
        xdotool key ctrl+d
        timeout 20 tail --pid="$server" -f /dev/null || kill "$server"
    done
    kill $(jobs -p) "$(cat "$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid")" \
        2>/dev/null || true
    exit 0
fi

folder=$(mktemp -d /tmp/zephorin-terminal-orca-XXXXXX)
mkdir -p -m 700 "$folder/run" "$folder/home" "$folder/prefs"
echo 'pcm.!default { type null }' >"$folder/home/.asoundrc"
cp -r /etc/speech-dispatcher "$folder/speechd"
sed -i 's/^#\? *AudioOutputMethod .*/AudioOutputMethod "alsa"/' "$folder/speechd/speechd.conf"
cat >"$folder/shell.sh" <<'EOF'
#!/bin/bash
PS1='listo$ ' exec bash --norc --noprofile -i
EOF
chmod +x "$folder/shell.sh"
# A free display: Xvfb writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" \
    >"$folder/xvfb.out" 2>&1 &
xvfb=$!
# The document portal, started by the terminal through D-Bus, mounts a folder of its own.
trap 'kill $xvfb || true; fusermount3 -u "$folder/run/doc" 2>/dev/null || true; rm -rf "$folder"' EXIT
for _ in $(seq 50); do [ -s "$folder/display" ] && break; pause 0.1; done
# Orca refuses to start beside another orca of the same user, whatever its session: as
# root the session gets processes of its own to look at.
own_processes=()
if [ "$(id -u)" = 0 ]; then
    own_processes=(unshare --pid --fork --mount-proc)
elif pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "another orca of this user runs" >&2
    exit 1
fi
env -u NO_AT_BRIDGE -u GTK_MODULES DISPLAY=":$(cat "$folder/display")" \
    XDG_RUNTIME_DIR="$folder/run" HOME="$folder/home" LANG=C.UTF-8 \
    "${own_processes[@]}" dbus-run-session -- "$0" "$program" "$runs" --inside "$folder" \
    2>"$folder/session.err"
# ZEPHORIN_ORCA_KEEP=DIR keeps orca's log, its output and the points of the dialogue.
[ -z "${ZEPHORIN_ORCA_KEEP:-}" ] || cp "$folder"/*.log "$folder"/*.out "$folder/marks" \
    "$folder/session.err" "$ZEPHORIN_ORCA_KEEP"
python3 - "$folder/orca.log" "$folder/marks" <<'END'
import re, sys
log = open(sys.argv[1], encoding='utf-8', errors='replace').read()
said = [(time, re.sub(r'\n\s*', ' / ', text).strip()) for time, text in
        re.findall(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'[\[{ ]", log, re.S | re.M)]
if not said:
    sys.exit('orca said nothing at all: ZEPHORIN_ORCA_KEEP keeps its output to see why')
marks = [line.split(' ', 1) for line in open(sys.argv[2]).read().splitlines()]
spoken = empty = runs = 0
for index, (start, what) in enumerate(marks):
    end = marks[index + 1][0] if index + 1 < len(marks) else '99'
    heard = [text for time, text in said if start <= time < end]
    if what.startswith('run '):
        runs += 1
        print(what + ':')
        continue
    print(f'  {what}: ' + ' | '.join(heard))
    if what == 'the final Enter' and any(text.startswith('listo') for text in heard):
        spoken += 1
    # The cell after an entry holds nothing, so it reads as blank, not as a space.
    if what == 'End after the entry' and heard == ['blank']:
        empty += 1
print(f'the prompt spoken after the final Enter: {spoken} of {runs} runs')
print(f'the cell after the entry read as blank: {empty} of {runs} runs')
sys.exit(0 if spoken == empty == runs else 1)
END

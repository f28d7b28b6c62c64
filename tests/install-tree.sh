#!/usr/bin/env bash
# cmake --install into a temporary prefix: the installed tree, file by file,
# then the installed programs run from there as a user would run them.
#   tests/install-tree.sh BUILD_FOLDER
set -euo pipefail
build="$1"
work="$(mktemp -d)"
# A test install must not replace the manifest of a real one (it is how the README uninstalls).
manifest="$build/install_manifest_runtime.txt"
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
restore() {
    if [ -f "$work/manifest.saved" ]; then cp -p "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$work"
}
trap restore EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$work/root/usr"
cmake --install "$build" --prefix "$prefix" --component runtime > "$work/install.log"

app=org.example.quarzwell.Connection
expected="bin/quarzwell
bin/quarzwell-connection
bin/quarzwell-sim
share/applications/$app.desktop
share/bash-completion/completions/quarzwell
share/doc/quarzwell-connection/changelog.Debian.gz
share/doc/quarzwell-connection/copyright"
for size in 128 16 22 24 256 32 48 64; do
    expected+="
share/icons/hicolor/${size}x${size}/apps/$app.png"
done
expected+="
share/man/man1/quarzwell-connection.1.gz
share/man/man1/quarzwell-sim.1.gz
share/man/man1/quarzwell.1.gz
share/metainfo/$app.metainfo.xml
share/quarzwell/Quarzwell_Firmware_Release_V1.0.2.1.qzf"
actual="$(cd "$prefix" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)"
expected="$(echo "$expected" | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
    fail "the installed tree differs from the expected one (< expected, > installed):"
    diff <(echo "$expected") <(echo "$actual") || true
fi

# Modes: programs 755, everything else 644; no file or folder writable by others.
while read -r path; do
    mode="$(stat -c %a "$prefix/$path")"
    case "$path" in
        bin/*) want=755 ;;
        *) want=644 ;;
    esac
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
done <<< "$actual"
[ -z "$(find "$prefix" -perm -o+w)" ] || fail "files writable by others: $(find "$prefix" -perm -o+w)"

# Each icon is a PNG of its folder's size (width and height are bytes 16-23 of the file).
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    [ -f "$icon" ] || continue
    header="$(od -An -tx1 -j0 -N8 "$icon" | tr -d ' \n')"
    dims="$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')"
    [ "$header" = "89504e470d0a1a0a" ] || fail "$icon is not a PNG"
    [ "$dims" = "${size}x${size}" ] || fail "$icon is $dims, not ${size}x${size}"
done

# The desktop entry starts an installed program and names the installed icon.
desktop="$prefix/share/applications/$app.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app" ] || fail "Icon= does not name $app"

for page in "$prefix"/share/man/man1/*.gz "$prefix/share/doc/quarzwell-connection/changelog.Debian.gz"; do
    gzip -t "$page" || fail "$page is not a whole gzip file"
done
cmp -s "$build/firmware/Quarzwell_Firmware_Release_V1.0.2.1.qzf" \
    "$prefix/share/quarzwell/Quarzwell_Firmware_Release_V1.0.2.1.qzf" || fail "the installed release file differs from the built one"

# The installed programs, started through PATH from an unrelated folder, find
# the release file in share/ (nothing lies beside them in bin/).
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
export PATH="$prefix/bin:$PATH"
unset QUARZWELL_SIMULATOR
[ "$(quarzwell --version)" = "quarzwell $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] \
    || fail "quarzwell --version says $(quarzwell --version)"
quarzwell-sim --version | grep -q '^quarzwell-sim [0-9]' || fail "quarzwell-sim --version"
check="$(quarzwell firmware check 2>&1)" || fail "quarzwell firmware check: $check"
check="$(printf '%s\n' "$check" | grep -v '^JUCE v')" # a debug build's greeting
[[ $check == "$prefix/share/quarzwell/Quarzwell_Firmware_Release_V1.0.2.1.qzf is a firmware release file"* ]] \
    || fail "quarzwell firmware check looked elsewhere: $check"
detect="$(QUARZWELL_SIMULATOR=1 quarzwell detect 2>&1)" || fail "quarzwell detect: $detect"
[[ $detect == *"Firmware version: 1.0.2.1 (current)"* ]] || fail "quarzwell detect said: $detect"

# The manual pages: no warning from groff, the synopsis of get as it should
# read, the jq example run against the JSON the tool prints, and the exit
# codes of quarzwell's page the same as those of its --help. The example's
# standard output is what jq printed (a debug build's library says its version
# on the standard error).
for page in "$prefix"/share/man/man1/*.1.gz; do
    warnings="$(gzip -dc "$page" | groff -man -ww -z 2>&1)"
    [ -z "$warnings" ] || fail "groff warns about $(basename "$page"): $warnings"
done
manual="$(MANWIDTH=200 man -l "$prefix/share/man/man1/quarzwell.1.gz" 2>&1)"
grep -qx ' *get \[NAME\.\.\.\] \[--json\]' <<< "$manual" || fail "the manual's get reads: $(grep ' get ' <<< "$manual")"
example="$(grep -m1 '| jq ' <<< "$manual" | sed 's/^ *//')"
if ! command -v jq > /dev/null; then
    fail "jq is not installed (scripts/install-dependencies.sh installs it)"
elif [ "$(QUARZWELL_SIMULATOR=1 bash -c "$example" 2>/dev/null)" != 0 ]; then
    fail "the manual's example '$example' printed: $(QUARZWELL_SIMULATOR=1 bash -c "$example" 2>&1)"
fi
codes_in_manual="$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<< "$manual" | grep -oE '^ {7}[0-9]+(, [0-9]+)*' | tr -d ' ' | tr ',' '\n' | sort -n | paste -sd ' ')"
codes_in_help="$(quarzwell --help | sed -n '/^Exit codes:/,/^$/p' | grep -oE '^  [0-9]+(, [0-9]+)*' | tr -d ' ' | tr ',' '\n' | sort -n | paste -sd ' ')"
[ -n "$codes_in_help" ] && [ "$codes_in_manual" = "$codes_in_help" ] \
    || fail "exit codes: the manual lists '$codes_in_manual', --help '$codes_in_help'"

# The bash completion, loaded as bash-completion loads it.
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    fail "bash-completion is not installed (scripts/install-dependencies.sh installs it)"
else
    complete_words() {
        bash -c 'source /usr/share/bash-completion/bash_completion
                 source "$1"; shift
                 COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
                 _quarzwell quarzwell "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
                 printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/quarzwell" "$@"
    }
    [ "$(complete_words quarzwell mon)" = "monitor" ] || fail "completion of 'quarzwell mon': $(complete_words quarzwell mon)"
    [ "$(complete_words quarzwell set note-priority=h)" = "high" ] \
        || fail "completion of 'set note-priority=h': $(complete_words quarzwell set note-priority=h)"
    [ "$(complete_words quarzwell get --js)" = "--json" ] || fail "completion of 'get --js'"

    # Port names, spaces and all, quoted for the command line.
    ports="$(QUARZWELL_SIMULATOR=through-ports=1 complete_words quarzwell --port '')"
    [ "$ports" = 'Midi\ Through\ Port-0
Quarzwell\ Simulator' ] || fail "completion of '--port': $ports"
    ports="$(QUARZWELL_SIMULATOR=through-ports=1 complete_words quarzwell --port '"Quarzwell Si')"
    [ "$ports" = 'Quarzwell\ Simulator' ] || fail "completion of '--port \"Quarzwell Si': $ports"
    # Preset files where a preset file goes, release files for the firmware,
    # folders for the slots; folders also lead to files.
    touch "Bass pad.preset" notes.txt release.qzf
    mkdir -p slots
    offered() { complete_words "$@" | LC_ALL=C sort | paste -sd ,; }
    for words in "preset push" "preset show" "preset check" "preset pull 3"; do
        # shellcheck disable=SC2086
        [ "$(offered quarzwell $words '')" = "Bass pad.preset,slots" ] \
            || fail "completion of '$words': $(offered quarzwell $words '')"
    done
    [ "$(offered quarzwell preset pull '')" = "" ] || fail "completion of 'preset pull' (a slot): $(offered quarzwell preset pull '')"
    [ "$(offered quarzwell preset backup '')" = "slots" ] || fail "completion of 'preset backup': $(offered quarzwell preset backup '')"
    [ "$(offered quarzwell firmware update '')" = "release.qzf,slots" ] \
        || fail "completion of 'firmware update': $(offered quarzwell firmware update '')"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "The installed tree and programs are as expected."

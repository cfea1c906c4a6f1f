#!/usr/bin/env bash
# Makes a demo station: a clip root with a few generated DV clips (test pattern and tone) in its
# source folders, a schedule of them for every half hour of every weekday, and, when there is none
# yet, a preferences file that points TAVRO DV at it.
#
#   make-demo-station.sh [PAL|NTSC]   the video standard of the clips and the station (PAL when
#                                     not given)
#   TAVRODV_DEMO      the demo folder (default: "$HOME/TAVRO DV Demo", or "$HOME/TAVRO DV Demo
#                     NTSC" for NTSC); it is both the clip root and the schedule root
#   XDG_CONFIG_HOME   where the preferences file goes (default: ~/.config)
#
# Running it again keeps the clips that are there and rewrites the schedules.
set -euo pipefail

standard="${1:-PAL}"
case "$standard" in
PAL) size=720x576 rate=25 target=pal-dv default_demo="$HOME/TAVRO DV Demo" ;;
NTSC) size=720x480 rate=30000/1001 target=ntsc-dv default_demo="$HOME/TAVRO DV Demo NTSC" ;;
*)
    echo "make-demo-station: the standard is PAL or NTSC, not \"$standard\"" >&2
    exit 2
    ;;
esac
demo="${TAVRODV_DEMO:-$default_demo}"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
prefs="$config/TAVRO DVPrefs.ini"

command -v ffmpeg >/dev/null || { echo "make-demo-station: ffmpeg is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

mkdir -p "$demo"/{Packages,Promos,Transitions,Commercials,Schedules,SubSchedules} \
    "$demo"/Logs/{Commercials,AsRun,Debug}

# One clip: a test pattern with its title and a tone, DV of the standard (48 kHz stereo).
# Written under a temporary name and renamed when complete.
make_clip() {
    local folder="$1" name="$2" seconds="$3" pattern="$4" tone="$5"
    local file="$demo/$folder/$name"
    [ -s "$file" ] && return 0
    # NTSC plays 30 frames in 1.001 s: a spot of 8 s is 240 frames, 8.008 s.
    [ "$standard" = NTSC ] && printf -v seconds '%d.%03d' "$seconds" "$seconds"
    local title="drawtext=text='${name%.dv}':fontcolor=white:fontsize=44:x=(w-tw)/2:y=h-110:box=1:boxcolor=black@0.6:boxborderw=12"
    local inputs=(-f lavfi -i "$pattern=size=$size:rate=$rate" -f lavfi -i "sine=frequency=$tone:sample_rate=48000")
    if ! ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" -t "$seconds" -vf "$title" \
        -target "$target" -f dv "$file.part" 2>/dev/null; then
        # No fonts for the title: the pattern alone.
        ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" -t "$seconds" -target "$target" -f dv "$file.part"
    fi
    mv "$file.part" "$file"
}

echo "Making the $standard demo clips in $demo"
#        folder       name                seconds pattern    tone (Hz)
clips=(
    "Packages     Station Ident.dv    8       smptebars  1000"
    "Transitions  Sting.dv            3       testsrc2   440"
    "Promos       Evening Promo.dv    6       testsrc    660"
    "Commercials  Bakery Spot.dv      8       rgbtestsrc 880"
)
for line in "${clips[@]}"; do
    read -r folder rest <<<"$line"
    # The clip name holds blanks: it runs up to the ".dv".
    name="${rest%%.dv*}.dv"
    read -r seconds pattern tone <<<"${rest#*.dv}"
    make_clip "$folder" "$name" "$seconds" "$pattern" "$tone"
done

# The playlist of every schedule: folder, clip name, seconds.
playlist=(
    "Packages|Station Ident.dv|8"
    "Transitions|Sting.dv|3"
    "Promos|Evening Promo.dv|6"
    "Transitions|Sting.dv|3"
    "Commercials|Bakery Spot.dv|8"
)

# The item lines of every schedule: 20 TAB-separated fields (grid columns 0 to 19). All but the
# item id (field 9) are worked out once here; builtins only, so the 336 schedules take a moment.
#   0 mark, 1 location (a source folder under the clip root), 2 clip name, 3 duration (s),
#   4 running end (s), 5 and 6 the same as MM:SS.t, 7 status "1" (clip present), 8 -,
#   9 item id, 10 in point, 11 out point (0: to the end), 12 -, 13 automation string (nothing
#   fires), 14 level (256: unity), 15 to 19 -.
heads=()
tail=$'\t0\t0\t\t00000000000000000000000000000000000000\t256\t\t\t\t\t'
running=0
for entry in "${playlist[@]}"; do
    IFS='|' read -r folder name seconds <<<"$entry"
    running=$((running + seconds))
    printf -v duration '%02d:%02d.0' $((seconds / 60)) $((seconds % 60))
    printf -v end '%02d:%02d.0' $((running / 60)) $((running % 60))
    heads+=($'\t'"$folder"$'\t'"$name"$'\t'"$seconds"$'\t'"$running"$'\t'"$duration"$'\t'"$end"$'\t1\t\t')
done
stamp="$(date +%m%d%Y%H%M%S)"
counter=0

# A schedule file: line 0 the settings ("1": Loop on), then one line per item, every line ended by
# CR. Item ids run on through the station, so no two items share one. Written in place by the
# shell itself: a fork a file would cost more than the writing.
write_schedule() {
    local file="$1" text=$'1\r' head
    for head in "${heads[@]}"; do
        counter=$((counter + 1))
        printf -v text '%s%sI%s%06d%s\r' "$text" "$head" "$stamp" "$counter" "$tail"
    done
    printf '%s' "$text" >"$file"
}

echo "Writing the schedules (every half hour of every weekday) in $demo/Schedules"
for day in Sunday Monday Tuesday Wednesday Thursday Friday Saturday; do
    mkdir -p "$demo/Schedules/$day"
    for hour in 00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23; do
        for half in 00 30; do
            write_schedule "$demo/Schedules/$day/$hour$half"
        done
    done
done

if [ -e "$prefs" ]; then
    echo "Kept the preferences in $prefs: point \"Clip Base Path\" and \"Schedule Base Path\" at $demo to use the demo."
else
    mkdir -p "$config"
    printf '%s\n' \
        "Output Device" "Firewire" \
        "Output Format" "Apple Firewire $standard" \
        "Clip Base Path" "$demo" \
        "Schedule Base Path" "$demo" \
        "Clip Video Standard" "$standard" >"$prefs.part"
    mv "$prefs.part" "$prefs"
    echo "Wrote the preferences $prefs"
fi
echo "Demo station ready: today's schedules are in $demo/Schedules/$(LC_ALL=C date +%A)"

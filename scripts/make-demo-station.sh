#!/usr/bin/env bash
# Makes a demo station: a clip root with a few generated DV clips (PAL test pattern and tone) in
# its source folders, a schedule of them for every half hour of every weekday, and, when there is
# none yet, a preferences file that points TAVRO DV at it.
#
#   TAVRODV_DEMO      the demo folder (default: "$HOME/TAVRO DV Demo"); it is both the clip root
#                     and the schedule root
#   XDG_CONFIG_HOME   where the preferences file goes (default: ~/.config)
#
# Running it again keeps the clips that are there and rewrites the schedules.
set -euo pipefail

demo="${TAVRODV_DEMO:-$HOME/TAVRO DV Demo}"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
prefs="$config/TAVRO DVPrefs.ini"

command -v ffmpeg >/dev/null || { echo "make-demo-station: ffmpeg is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

mkdir -p "$demo"/{Packages,Promos,Transitions,Commercials,Schedules,SubSchedules} \
    "$demo"/Logs/{Commercials,AsRun,Debug}

# One clip: a test pattern with its title and a tone, PAL DV (720x576, 25 fps, 48 kHz stereo).
# Written under a temporary name and renamed when complete.
make_clip() {
    local folder="$1" name="$2" seconds="$3" pattern="$4" tone="$5"
    local file="$demo/$folder/$name"
    [ -s "$file" ] && return 0
    local title="drawtext=text='${name%.dv}':fontcolor=white:fontsize=44:x=(w-tw)/2:y=h-110:box=1:boxcolor=black@0.6:boxborderw=12"
    local inputs=(-f lavfi -i "$pattern=size=720x576:rate=25" -f lavfi -i "sine=frequency=$tone:sample_rate=48000")
    if ! ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" -t "$seconds" -vf "$title" \
        -target pal-dv -f dv "$file.part" 2>/dev/null; then
        # No fonts for the title: the pattern alone.
        ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" -t "$seconds" -target pal-dv -f dv "$file.part"
    fi
    mv "$file.part" "$file"
}

echo "Making the demo clips in $demo"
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

# Minutes and seconds with tenths, minutes not wrapped at 60: 8 -> 00:08.0.
display_time() {
    printf '%02d:%02d.0' $(($1 / 60)) $(($1 % 60))
}

# A schedule file: line 0 the settings ("1": Loop on), then one line per item of 20 TAB-separated
# fields (grid columns 0 to 19), every line ended by CR.
write_schedule() {
    local file="$1" counter=0 running=0 entry folder name seconds
    local stamp
    stamp="$(date +%m%d%Y%H%M%S)"
    {
        printf '1\r'
        for entry in "${playlist[@]}"; do
            IFS='|' read -r folder name seconds <<<"$entry"
            counter=$((counter + 1))
            running=$((running + seconds))
            local fields=(
                ""                              # 0 mark
                "$folder"                       # 1 location: source folder under the clip root
                "$name"                         # 2 clip name
                "$seconds"                      # 3 duration, seconds
                "$running"                      # 4 running end, seconds
                "$(display_time "$seconds")"    # 5 duration text
                "$(display_time "$running")"    # 6 running end text
                "1"                             # 7 status: clip present
                ""                              # 8
                "I${stamp}$(printf '%06d' "$counter")" # 9 item id
                "0"                             # 10 in point
                "0"                             # 11 out point: 0 plays to the end
                ""                              # 12
                "00000000000000000000000000000000000000" # 13 automation string: nothing fires
                "256"                           # 14 level: unity
                "" "" "" "" ""                  # 15 to 19
            )
            local IFS=$'\t'
            printf '%s\r' "${fields[*]}"
        done
    } >"$file.part"
    mv "$file.part" "$file"
}

echo "Writing the schedules (every half hour of every weekday) in $demo/Schedules"
for day in Sunday Monday Tuesday Wednesday Thursday Friday Saturday; do
    mkdir -p "$demo/Schedules/$day"
    for hour in $(seq -w 0 23); do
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
        "Output Format" "Apple Firewire PAL" \
        "Clip Base Path" "$demo" \
        "Schedule Base Path" "$demo" \
        "Clip Video Standard" "PAL" >"$prefs.part"
    mv "$prefs.part" "$prefs"
    echo "Wrote the preferences $prefs"
fi
echo "Demo station ready: today's schedules are in $demo/Schedules/$(LC_ALL=C date +%A)"

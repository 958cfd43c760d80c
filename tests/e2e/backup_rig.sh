# Sourced by the backup e2e scripts after recorder_rig.sh, with $cli set:
# downloads of camera 2 from yesterday's recordings, and check_movie, which
# holds a movie file to what a real player must find in it.

day=$(date -d yesterday +%Y-%m-%d)

# backup_cmd FROM TO OUT: sets cmd to the download of camera 2 from FROM to
# TO (times of yesterday, HH:MM:SS) into the folder OUT.
backup_cmd() {
    cmd=("$cli" backup "127.0.0.1:$port" --user ad --channel 2 --from "$day $1" --to "$day $2"
        --out-dir "$3")
}

# backup FROM TO OUT: runs that download to its end; sets status, and leaves
# what it wrote in $work/cli.out and $work/cli.err.
backup() {
    backup_cmd "$@"
    VISTREL_PASSWORD=pw9 "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err"
    status=$?
}

# The last lines the download wrote on standard error, for a message.
cli_said() { tr '\r' '\n' <"$work/cli.err" | tail -3; }

# The movie files in folder $1, one a line, sorted.
movies_in() { find "$1" -maxdepth 1 -name '*.mov' | sort; }

# Seconds from HH:MM:SS $1 to HH:MM:SS $2.
seconds_between() {
    echo $(($(date -d "$day $2" +%s) - $(date -d "$day $1" +%s)))
}

# check_movie FILE WIDTH HEIGHT FIRST LAST DURATION
# The file is complete (ffprobe reads it, its length is a multiple of 512)
# and holds one H.264 video stream of WIDTH x HEIGHT at 25 frames/s lasting
# DURATION seconds to within one frame, camera 2's 8 kHz unsigned 8-bit mono
# sound, and a text track whose first and last samples read FIRST and LAST
# (HH:MM:SS of yesterday). LAST or DURATION "-" takes them from the file:
# the video then lasts from FIRST into the second LAST. Sets text_last to
# the last text sample's time and video_duration to the video's length.
check_movie() {
    local f=$1 w=$2 h=$3 first=$4 last=$5 duration=$6 size video audio text
    [ -s "$f" ] || fail "$f: missing or empty"
    size=$(stat -c %s "$f")
    [ $((size % 512)) -eq 0 ] || fail "$f: $size bytes, not a multiple of 512"
    video=$(ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height,r_frame_rate \
        -of csv=p=0 "$f" 2>&1) || fail "$f: ffprobe: $video"
    [ "$video" = "h264,$w,$h,25/1" ] || fail "$f: video streams '$video', not h264,$w,$h,25/1"
    video_duration=$(ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 "$f")
    audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels \
        -of csv=p=0 "$f")
    [ "$audio" = "pcm_u8,8000,1" ] || fail "$f: audio streams '$audio', not pcm_u8,8000,1"
    text=$(ffmpeg -nostdin -v error -i "$f" -map 0:s:0 -f srt - 2>&1 | grep -E '^[0-9]{4}/')
    local text_first
    text_first=$(head -1 <<<"$text" | cut -c12-19)
    text_last=$(tail -1 <<<"$text" | cut -c12-19)
    [ "$(head -1 <<<"$text" | cut -c1-10)" = "${day//-//}" ] || fail "$f: text '$(head -1 <<<"$text")'"
    [ "$text_first" = "$first" ] || fail "$f: first text sample $text_first, not $first"
    [ "$last" = - ] || [ "$text_last" = "$last" ] || fail "$f: last text sample $text_last, not $last"
    local span
    span=$(seconds_between "$first" "$text_last")
    if [ "$duration" = - ]; then
        awk -v d="$video_duration" -v s="$span" 'BEGIN { exit !(d >= s && d <= s + 1.041) }' ||
            fail "$f: $video_duration s of video for text from $first to $text_last"
    else
        awk -v d="$video_duration" -v e="$duration" 'BEGIN { exit !(d - e <= 0.041 && e - d <= 0.041) }' ||
            fail "$f: $video_duration s of video, not $duration"
    fi
    decodes "$f"
}

# decodes FILE: ffmpeg decodes every frame without a complaint.
decodes() {
    local errors
    errors=$(ffmpeg -nostdin -v error -i "$1" -f null - 2>&1)
    [ -z "$errors" ] || fail "ffmpeg: $1: $errors"
}

# strip_at FILE WIDTH HEIGHT first|last: "camera stamp frame_no" of the
# first or the last picture of the movie, read from the recorder's strip
# ($strip_read) in the picture ffmpeg decodes.
strip_at() {
    local where=()
    [ "$4" = last ] && where=(-sseof -1)
    ffmpeg -nostdin -v error "${where[@]}" -i "$1" -f rawvideo -pix_fmt gray - |
        "$strip_read" "$2" "$3" | { if [ "$4" = last ]; then tail -1; else head -1; fi; } |
        cut -d' ' -f1-3
}

# The recorder's stamp of HH:MM:SS of yesterday: seconds of wall-clock time
# from 2000-01-01, a year it takes as common (one day fewer than the
# calendar's count).
stamp_of() { echo $(($(date -u -d "$day $1" +%s) - $(date -u -d 2000-01-01 +%s) - 86400)); }

# No protocol error in the recorder's log.
no_protocol_errors() {
    ! grep -q 'protocol error' "$work/rec.out" "$work/rec.err" ||
        fail "protocol errors: $(grep -h 'protocol error' "$work/rec.out" "$work/rec.err" | head -3)"
}

# sound_offsets FILE WIDTH HEIGHT: the simulated recorder's sync clicks in
# FILE's sound against its pictures, as ffmpeg plays both (needs
# $strip_read). The recorder's sound has a click at the start of every
# recorded second, 40 x (1 + stamp % 4) samples long; the picture of that
# second's frame 0 is found by its strip (a skip frame repeats the picture
# before it, so only a picture's first showing counts). One line a click:
# "STAMP OFFSET_MS ok" (the click's length says the same second as the
# picture), or "STAMP OFFSET_MS codeN" when it does not; a click far from
# every such picture still pairs with the nearest one, so whole seconds
# out of step show as a wrong code or a large offset.
sound_offsets() {
    local f=$1 w=$2 h=$3 fps
    fps=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$f")
    fps=${fps%/1}
    ffmpeg -nostdin -v error -i "$f" -map 0:v:0 -f rawvideo -pix_fmt gray - |
        "$strip_read" "$w" "$h" >"$work/sync.strips" || fail "$f: strips not read"
    ffmpeg -nostdin -v error -i "$f" -map 0:a:0 -f u8 - | od -An -v -tu1 -w1 >"$work/sync.samples" ||
        fail "$f: sound not read"
    awk -v fps="$fps" '
        function emit(   span, code, best, s, d, ad, bs, bd) {
            span = last - start
            code = int((span + 20) / 40) - 1
            best = -1
            for (s in pic) {
                d = start / 8000 - pic[s]; ad = d < 0 ? -d : d
                if (best < 0 || ad < best) { best = ad; bs = s; bd = d }
            }
            if (best < 0) { printf "- %.1f nopicture\n", start / 8 ; return }
            printf "%d %.1f %s\n", bs, bd * 1000, (bs % 4 == code ? "ok" : "code" code)
        }
        FNR == NR {
            if ($0 != prev && $1 != "-" && $3 == 0 && !($2 in pic)) pic[$2] = (FNR - 1) / fps
            prev = $0
            next
        }
        {
            j = FNR - 1; v = $1 - 128; if (v < 0) v = -v
            if (v > 60) {
                if (clicking && j - last > 400) { emit(); clicking = 0 }
                if (!clicking) { clicking = 1; start = j }
                last = j
            }
        }
        END { if (clicking) emit() }
    ' "$work/sync.strips" "$work/sync.samples"
}

# sound_in_step FILE WIDTH HEIGHT: every click of FILE's sound is within one
# frame (40 ms) of its second's first picture and says that second, and
# every second of pictures but the first has its click. Sets sync_said to
# "N clicks, first F ms, worst W ms".
sound_in_step() {
    local f=$1 offsets seconds clicks
    offsets=$(sound_offsets "$@")
    seconds=$(awk '$0 != prev && $1 != "-" && $3 == 0 { n++ } { prev = $0 } END { print n + 0 }' \
        "$work/sync.strips")
    clicks=$(grep -c . <<<"$offsets")
    [ "$clicks" -ge $((seconds - 1)) ] && [ "$clicks" -gt 0 ] ||
        fail "$f: $clicks sync clicks for $seconds seconds of pictures"
    awk '$3 != "ok" || $2 > 40 || $2 < -40 { print; bad = 1 } END { exit bad }' <<<"$offsets" \
        >"$work/sync.bad" || fail "$f: sound out of step with the pictures: $(head -3 "$work/sync.bad")"
    sync_said=$(awk 'NR == 1 { first = $2 } { a = $2 < 0 ? -$2 : $2; if (a > worst) worst = a }
        END { printf "%d clicks, first %s ms, worst %.1f ms", NR, first, worst }' <<<"$offsets")
}

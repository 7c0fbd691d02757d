#!/usr/bin/env bash
# Whole-process comparison of Quillet with objcopy (binutils) and srec_cat (SRecord).
#
# Generates its inputs in a scratch folder: a 64 KiB image of deterministic pseudo-random
# bytes, written as a typical Intel HEX file of 16-byte records (about 180 KB) and as a stress
# file of the same records repeated to about 90 MB, and the same pair as S19. Checks that every
# tool turns every input into exactly the image, then times each tool over several runs and
# prints a Markdown table: median times, the ratio of each peer to Quillet, Quillet's
# throughput and every tool's peak resident memory. Quillet is also timed with -Map on the
# stress file and with a CRC-32 stored in the typical file's image (-CH=CRC-32,FFFC,LE), whose
# bytes are checked too. Last, it times Quillet writing the image of the typical file to a pipe
# (-O=- -Q) against the same quiet run writing it to /dev/null.
#
# Usage: bench/compare.sh [--quick]
#   --quick             fewer runs, for a check of the script itself
# Environment:
#   QUILLET_EXE         the executable to measure (default: built in build-bench/)
#   KEEP_SCRATCH=1      keep the scratch folder and print its name
#
# Installs what it needs (binutils, srecord, hyperfine, time, python3, and cmake and g++ to
# build Quillet) with apt-get where missing. Exit status 1 when any tool's output differs from
# the image; the timing targets are reported, not asserted.

set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
if [[ "${1:-}" == "--quick" ]]; then
  quick=1
fi

# --- tools -------------------------------------------------------------------------------------

missing=()
need() {  # need <command> <package>
  if ! command -v "$1" >/dev/null 2>&1; then
    missing+=("$2")
  fi
}
need objcopy binutils
need srec_cat srecord
need hyperfine hyperfine
need python3 python3
need cmake cmake
need c++ g++
if [[ ! -x /usr/bin/time ]]; then
  missing+=(time)
fi
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}" >&2
  sudo=()
  if [[ "$(id -u)" != 0 ]]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2 ||
    echo "Warning: not every package could be installed" >&2
fi

quillet="${QUILLET_EXE:-}"
if [[ -z "$quillet" ]]; then
  build="$root/build-bench"
  echo "Building Quillet in $build" >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target quillet -j "$(nproc)" >/dev/null
  quillet="$build/quillet"
fi
quillet="$(cd "$(dirname "$quillet")" && pwd)/$(basename "$quillet")"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillet-compare.XXXXXX")"
if [[ "${KEEP_SCRATCH:-0}" == 1 ]]; then
  echo "Scratch folder: $scratch" >&2
else
  trap 'rm -rf "$scratch"' EXIT
fi
cd "$scratch"

# --- inputs ------------------------------------------------------------------------------------

python3 - <<'EOF'
# The same bytes on every run: a linear congruential sequence from a fixed seed.
state = 12345
image = bytearray()
for _ in range(0x10000):
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    image.append((state >> 16) & 0xFF)
open("image.bin", "wb").write(image)

hex_records = []
s19_records = []
for address in range(0, 0x10000, 16):
    data = bytes(image[address:address + 16])
    fields = bytes([16, address >> 8, address & 0xFF, 0]) + data
    hex_records.append(":%s%02X\n" % (fields.hex().upper(), -sum(fields) & 0xFF))
    fields = bytes([19, address >> 8, address & 0xFF]) + data
    s19_records.append("S1%s%02X\n" % (fields.hex().upper(), ~sum(fields) & 0xFF))
hex_body = "".join(hex_records)
s19_body = "".join(s19_records)
hex_end = ":00000001FF\n"
s19_head = "S00600004844521B\n"
s19_end = "S9030000FC\n"

open("typical.hex", "w").write(hex_body + hex_end)
open("typical.s19", "w").write(s19_head + s19_body + s19_end)
with open("stress.hex", "w") as out:
    for _ in range(500):
        out.write(hex_body)
    out.write(hex_end)
with open("stress.s19", "w") as out:
    out.write(s19_head)
    for _ in range(512):
        out.write(s19_body)
    out.write(s19_end)
EOF

# --- the commands ------------------------------------------------------------------------------

# command_for <tool> <input> <output>: sets cmd to the words of one conversion.
command_for() {
  local tool=$1 input=$2 output=$3 bfd_format srec_format
  case "$input" in
    *.hex) bfd_format=ihex srec_format=-intel ;;
    *.s19) bfd_format=srec srec_format=-motorola ;;
  esac
  case "$tool" in
    quillet) cmd=("$quillet" "$input" "-O=$output" -OV) ;;
    # The memory map names who wrote what; its cost is measured on its own.
    quillet_map) cmd=("$quillet" "$input" "-O=$output" -OV -Map) ;;
    # A CRC-32 stored in the image's last four bytes, over all the others.
    quillet_checksum) cmd=("$quillet" "$input" "-O=$output" -OV -CH=CRC-32,FFFC,LE) ;;
    # The image on standard output, for a pipe; and the same quiet run to a device.
    quillet_stdout) cmd=("$quillet" "$input" -O=- -Q) ;;
    quillet_null) cmd=("$quillet" "$input" -O=/dev/null -OV -Q) ;;
    objcopy) cmd=(objcopy -I "$bfd_format" -O binary "$input" "$output") ;;
    # The stress files give every address 500 times over, the same value each time: SRecord
    # would warn about every byte of it, which is not the work being measured.
    srec_cat)
      cmd=(srec_cat -redundant-bytes=ignore -disable-sequence-warnings "$input" "$srec_format"
        -o "$output" -binary)
      ;;
  esac
}

tools=(quillet objcopy srec_cat)
inputs=(typical.hex stress.hex typical.s19 stress.s19)
status=0

# --- identical output --------------------------------------------------------------------------

for input in "${inputs[@]}"; do
  for tool in "${tools[@]}"; do
    output="out.$tool.$input.bin"
    rm -f "$output"
    command_for "$tool" "$input" "$output"
    if ! "${cmd[@]}" >/dev/null 2>"err.$tool.$input"; then
      echo "FAILED: $tool on $input: $(head -c 300 "err.$tool.$input")" >&2
      status=1
    elif ! cmp -s "$output" image.bin; then
      echo "DIFFERENT OUTPUT: $tool on $input" >&2
      status=1
    fi
  done
  # srec_cat's form that writes to standard output gives the same bytes.
  if [[ "$input" == *.hex ]]; then
    format=-intel
  else
    format=-motorola
  fi
  if ! srec_cat -redundant-bytes=ignore -disable-sequence-warnings "$input" "$format" -o - \
    -binary 2>/dev/null | cmp -s - image.bin; then
    echo "DIFFERENT OUTPUT: srec_cat -o - on $input" >&2
    status=1
  fi
done
command_for quillet_checksum typical.hex out.checksum.bin
if ! "${cmd[@]}" >/dev/null 2>err.checksum; then
  echo "FAILED: quillet -CH on typical.hex: $(head -c 300 err.checksum)" >&2
  status=1
elif ! python3 -c '
import sys, zlib
image = open("image.bin", "rb").read()
crc = zlib.crc32(image[:0xFFFC]).to_bytes(4, "little")
sys.exit(open("out.checksum.bin", "rb").read() != image[:0xFFFC] + crc)'; then
  echo "DIFFERENT OUTPUT: quillet -CH=CRC-32,FFFC,LE on typical.hex" >&2
  status=1
fi
# Quillet's image on standard output is the same image.
if ! "$quillet" typical.hex -O=- -Q 2>/dev/null | cmp -s - image.bin; then
  echo "DIFFERENT OUTPUT: quillet -O=- on typical.hex" >&2
  status=1
fi
if ((status == 0)); then
  echo "Every tool wrote exactly the 64 KiB image for every input, and the CRC-32 run its image" \
    "with the CRC of the rest in its last four bytes." >&2
fi

# --- peak resident memory ----------------------------------------------------------------------

for input in "${inputs[@]}"; do
  for tool in "${tools[@]}"; do
    command_for "$tool" "$input" rss.bin
    /usr/bin/time -v "${cmd[@]}" >/dev/null 2>"rss.$tool.$input" || true
    awk -F': *' '/Maximum resident set size/ { print $2 }' "rss.$tool.$input" \
      >"rss.$tool.$input.kb"
  done
done
command_for quillet_map stress.hex rss.bin
/usr/bin/time -v "${cmd[@]}" >/dev/null 2>rss.quillet_map.stress.hex || true
awk -F': *' '/Maximum resident set size/ { print $2 }' rss.quillet_map.stress.hex \
  >rss.quillet_map.stress.hex.kb

# --- timing ------------------------------------------------------------------------------------

if ((quick)); then
  typical_runs=20 stress_runs=3 slow_runs=2
else
  typical_runs=300 stress_runs=15 slow_runs=5
fi

# Standard output of the timed runs: /dev/null, or a pipe (TIMED_OUTPUT=pipe) that hyperfine
# reads and drops, as a reader of the image would.
time_tool() {  # time_tool <tool> <input> <runs> <warmups>
  local tool=$1 input=$2 runs=$3 warmup=$4
  command_for "$tool" "$input" "time.$tool.bin"
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "time.$tool.$input.json" \
      --output="${TIMED_OUTPUT:-null}" "$(printf '%q ' "${cmd[@]}")" >/dev/null 2>&1
  else
    # No hyperfine: the same medians from a loop on the monotonic clock.
    python3 - "$runs" "$warmup" "time.$tool.$input.json" "${cmd[@]}" <<'EOF'
import json, os, subprocess, sys, time
runs, warmup, out, words = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
times = []
for i in range(warmup + runs):
    begin = time.monotonic()
    if os.environ.get("TIMED_OUTPUT") == "pipe":
        subprocess.run(words, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if i >= warmup:
        times.append(time.monotonic() - begin)
times.sort()
json.dump({"results": [{"median": times[len(times) // 2]}]}, open(out, "w"))
EOF
  fi
}

echo "Timing (this takes a minute or two)..." >&2
for input in "${inputs[@]}"; do
  for tool in "${tools[@]}"; do
    if [[ "$input" == typical.* ]]; then
      time_tool "$tool" "$input" "$typical_runs" 20
    elif [[ "$tool" == srec_cat ]]; then
      time_tool "$tool" "$input" "$slow_runs" 1
    else
      time_tool "$tool" "$input" "$stress_runs" 2
    fi
  done
done
time_tool quillet_map stress.hex "$stress_runs" 2
# Timed right after the run without it, so that both see the machine alike.
time_tool quillet typical.hex "$typical_runs" 20
time_tool quillet_checksum typical.hex "$typical_runs" 20
# Both with a pipe as standard output, so that only where the image goes differs.
TIMED_OUTPUT=pipe time_tool quillet_stdout typical.hex "$typical_runs" 20
TIMED_OUTPUT=pipe time_tool quillet_null typical.hex "$typical_runs" 20

# --- report ------------------------------------------------------------------------------------

cpu="$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)"
memory="$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || true)"
versions="$(objcopy --version | head -n 1); $(srec_cat -version | head -n 1)"

python3 - "$cpu" "$(nproc)" "$memory" "$versions" "${inputs[@]}" <<'EOF'
import json, os, sys

cpu, cores, memory, versions = sys.argv[1:5]
inputs = sys.argv[5:]
tools = ["quillet", "objcopy", "srec_cat"]


def median(tool, name):
    return json.load(open("time.%s.%s.json" % (tool, name)))["results"][0]["median"]


def rss(tool, name):
    text = open("rss.%s.%s.kb" % (tool, name)).read().strip()
    return int(text) if text else None


def shown_time(seconds):
    return "%.1f ms" % (seconds * 1000) if seconds < 10 else "%.2f s" % seconds


def shown_rss(kib):
    return "%.1f MiB" % (kib / 1024) if kib is not None else "?"


print("Machine: %s, %s cores (nproc), %s memory. Peers: %s." % (cpu or "unknown CPU", cores,
                                                               memory, versions))
print()
print("| Input | Size | Quillet | objcopy | srec_cat | objcopy / Quillet | srec_cat / Quillet "
      "| Quillet MB/s | Peak RSS: Quillet, objcopy, srec_cat |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
ratios = {}
worst_rss = 0
for name in inputs:
    size = os.path.getsize(name)
    times = {tool: median(tool, name) for tool in tools}
    ratios[name] = {tool: times[tool] / times["quillet"] for tool in tools}
    memories = [rss(tool, name) for tool in tools]
    if memories[0] is None:
        worst_rss = None
    elif worst_rss is not None:
        worst_rss = max(worst_rss, memories[0])
    print("| %s | %s | %s | %s | %s | %.1fx | %.1fx | %.0f | %s |" % (
        name, "%.1f MB" % (size / 1e6) if size >= 1e6 else "%.0f KB" % (size / 1e3),
        shown_time(times["quillet"]), shown_time(times["objcopy"]), shown_time(times["srec_cat"]),
        ratios[name]["objcopy"], ratios[name]["srec_cat"], size / 1e6 / times["quillet"],
        ", ".join(shown_rss(m) for m in memories)))

print()
print("Median of several runs each; ratios above 1 mean Quillet is faster.")
print()


def verdict(met):
    return "met" if met else "MISSED"


stress = ratios["stress.hex"]
typical = ratios["typical.hex"]
print("Targets:")
print("- stress.hex at least 5x faster than objcopy: %.1fx, %s" % (
    stress["objcopy"], verdict(stress["objcopy"] >= 5)))
print("- stress.hex at least 20x faster than srec_cat: %.1fx, %s" % (
    stress["srec_cat"], verdict(stress["srec_cat"] >= 20)))
print("- typical.hex at most 0.6 of objcopy's time: %.2f, %s" % (
    1 / typical["objcopy"], verdict(1 / typical["objcopy"] <= 0.6)))
if worst_rss is None:
    print("- peak RSS below 4 MiB on every input: not measured")
else:
    print("- peak RSS below 4 MiB on every input: at most %s, %s" % (
        shown_rss(worst_rss), verdict(worst_rss < 4096)))
if os.path.exists("time.quillet_map.stress.hex.json"):
    mapped = median("quillet_map", "stress.hex")
    plain = median("quillet", "stress.hex")
    map_rss = rss("quillet_map", "stress.hex")
    print("- stress.hex with -Map within 1.5x of the time without it: %s, %.2fx, %s" % (
        shown_time(mapped), mapped / plain, verdict(mapped <= 1.5 * plain)))
    print("- stress.hex with -Map below 4 MiB peak RSS: %s, %s" % (
        shown_rss(map_rss), verdict(map_rss is not None and map_rss < 4096)))
else:
    # A Quillet from before -Map refuses the option.
    print("- stress.hex with -Map: not measured (the program refused -Map)")
if os.path.exists("time.quillet_checksum.typical.hex.json"):
    summed = median("quillet_checksum", "typical.hex")
    plain = median("quillet", "typical.hex")
    print("- typical.hex with -CH=CRC-32,FFFC,LE at most 5%% more than without: %s, %.3fx, %s" % (
        shown_time(summed), summed / plain, verdict(summed <= 1.05 * plain)))
piped = median("quillet_stdout", "typical.hex")
null = median("quillet_null", "typical.hex")
print("- typical.hex with -O=- -Q to a pipe within 1.1x of -O=/dev/null: %s against %s, %.2fx, %s"
      % (shown_time(piped), shown_time(null), piped / null, verdict(piped <= 1.1 * null)))
EOF

exit "$status"

# The benchmarks' data, made in one place so that their figures speak of the same kind of files.
# Sourced by a benchmark script. Each maker writes the same files for the same seed.
#   vk_bench_text_files FOLDER SEED [COUNT]   COUNT (10,000) text files of 1-8 KB in 50 folders
#   vk_bench_mixed_files FOLDER SEED [COUNT]  COUNT (10,000) files in 100 folders as a user's
#                                             documents mix them: 70% of 1-16 KB, 25% of 16-256 KB,
#                                             5% of 256 KB-1 MB; half random bytes (.bin, as
#                                             photos and archives are), half text (.txt)
#   vk_bench_tiny_files FOLDER COUNT          COUNT one-line files in 1,000 folders, for runs that
#                                             only look at files
#   vk_bench_big_file FILE MEGABYTES          half random bytes, half text lines, so that deflate
#                                             does real work on both kinds

vk_bench_text_files() {
    python3 - "$1" "$2" "${3:-10000}" <<'PY'
import os, random, sys
root, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(seed)
for i in range(count):
    folder = os.path.join(root, "d%02d" % (i % 50))
    os.makedirs(folder, exist_ok=True)
    size = random.randint(1024, 8192)
    text = ("line %d of file %d\n" % (i, i)) * (size // 20)
    with open(os.path.join(folder, "f%05d.txt" % i), "w") as f:
        f.write(text[:size])
PY
}

vk_bench_mixed_files() {
    python3 - "$1" "$2" "${3:-10000}" <<'PY'
import math, os, random, sys
root, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
noise = rng.randbytes(1 << 20)
def size():
    band = rng.random()
    low, high = (1 << 10, 16 << 10) if band < 0.70 else (16 << 10, 256 << 10) if band < 0.95 else (256 << 10, 1 << 20)
    return int(math.exp(rng.uniform(math.log(low), math.log(high))))
for i in range(count):
    folder = os.path.join(root, "d%03d" % (i % 100))
    os.makedirs(folder, exist_ok=True)
    n = size()
    if i % 2:
        start = rng.randrange(len(noise) - n + 1)
        data = noise[start:start + n]
        name = "f%05d.bin" % i
    else:
        line = ("line of document %d, with words that repeat as prose does\n" % i).encode()
        data = (line * (n // len(line) + 1))[:n]
        name = "f%05d.txt" % i
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
PY
}

vk_bench_tiny_files() {
    python3 - "$1" "$2" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "d%03d" % (i % 1000))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%06d.txt" % i), "w") as f:
        f.write("file %d\n" % i)
PY
}

vk_bench_big_file() {
    local file="$1" megabytes="$2"
    head -c $((megabytes * 500000)) /dev/urandom >"$file"
    # yes ends on a broken pipe, which pipefail would count as a failure.
    (set +o pipefail; yes "Vaultkeep benchmark line with a little variety $RANDOM" | head -c $((megabytes * 500000))) >>"$file"
}

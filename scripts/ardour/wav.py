"""Float WAV helpers for scripts/ardour-export-check.sh (no third-party modules)."""
import array, struct, sys


def chunks(data):
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        yield cid, pos + 8, size
        pos += 8 + size + (size & 1)


def read(path):
    """(channels, interleaved floats) of a 32-bit float WAV."""
    data = open(path, "rb").read()
    fmt = next(data[o:o + s] for c, o, s in chunks(data) if c == b"fmt ")
    tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    assert tag in (3, 0xFFFE) and bits == 32, path + ": not 32-bit float"
    offset, size = next((o, s) for c, o, s in chunks(data) if c == b"data")
    samples = array.array("f", data[offset:offset + size])
    return channels, samples


def write(path, channels, samples):
    body = array.array("f", samples).tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, 48000, 48000 * 4 * channels, 4 * channels, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(body)) + body)


def signal(length):
    """A fixed stereo test signal: a rising tone over noise, the channels apart."""
    import math
    state, left, right = 12345, [], []
    for i in range(length):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        noise = state / 2147483648.0 - 1.0
        t = i / 48000.0
        tone = math.sin(2 * math.pi * (110 * t + 40 * t * t))
        left.append(0.4 * tone + 0.1 * noise)
        right.append(0.3 * math.sin(2 * math.pi * 330 * t) + 0.15 * noise)
    return left, right


def fill_source(path, samples):
    """Overwrites the data of an existing mono float WAV (same length) with the samples."""
    data = bytearray(open(path, "rb").read())
    offset, size = next((o, s) for c, o, s in chunks(data) if c == b"data")
    body = array.array("f", samples).tobytes()
    assert len(body) == size, path + ": length differs"
    data[offset:offset + size] = body
    open(path, "wb").write(data)


def max_difference(a, b):
    ca, sa = read(a)
    cb, sb = read(b)
    assert ca == cb, "channel counts differ"
    n = min(len(sa), len(sb))
    return max(abs(x - y) for x, y in zip(sa[:n], sb[:n])), len(sa) == len(sb)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "prepare":  # prepare LENGTH LEFT_SOURCE RIGHT_SOURCE INPUT_WAV
        left, right = signal(int(sys.argv[2]))
        fill_source(sys.argv[3], left)
        fill_source(sys.argv[4], right)
        write(sys.argv[5], 2, [s for pair in zip(left, right) for s in pair])
    elif command == "compare":  # compare A B: max abs difference, identical or not
        difference, same_length = max_difference(sys.argv[2], sys.argv[3])
        print("max abs difference %.3g%s%s" % (difference, "" if same_length else " (lengths differ)",
                                                ", bit-identical" if difference == 0 and same_length else ""))

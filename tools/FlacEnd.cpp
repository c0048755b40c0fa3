#include "FlacEnd.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace orvoRender
{
namespace
{
using Byte = juce::uint8;

struct StreamInfo
{
    int minBlock = 0, maxBlock = 0, maxFrame = 0, channels = 0, bits = 0;
    juce::int64 total = 0;
    juce::int64 audioStart = 0;   // just past the last metadata block
};

int bigEndian (const Byte* b, int bytes)
{
    int v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[i];
    return v;
}

// The metadata blocks from the start of the file, skipping a leading ID3v2 tag.
std::optional<StreamInfo> readStreamInfo (juce::FileInputStream& in)
{
    Byte head[10] = {};
    if (in.read (head, 4) != 4)
        return {};
    if (std::memcmp (head, "ID3", 3) == 0)
    {
        if (in.read (head + 4, 6) != 6)
            return {};
        const auto size = ((head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14) | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f);
        const auto start = (juce::int64) 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
        if (! in.setPosition (start) || in.read (head, 4) != 4)
            return {};
    }
    if (std::memcmp (head, "fLaC", 4) != 0)
        return {};

    std::optional<StreamInfo> info;
    for (bool last = false; ! last;)
    {
        // Metadata cut off after the stream info: the file was cut before its audio began.
        const auto cutBeforeAudio = [&in, &info]
        {
            info->audioStart = in.getTotalLength();
            return info;
        };

        Byte block[4];
        if (in.read (block, 4) != 4)
            return info ? cutBeforeAudio() : std::nullopt;
        last = (block[0] & 0x80) != 0;
        const auto length = bigEndian (block + 1, 3);
        const auto next = in.getPosition() + length;
        if (next > in.getTotalLength() && info)
            return cutBeforeAudio();

        Byte s[34];
        if ((block[0] & 0x7f) == 0 && length >= 34 && ! info)
        {
            if (in.read (s, 34) != 34)
                return {};
            info = StreamInfo{};
            info->minBlock = bigEndian (s, 2);
            info->maxBlock = bigEndian (s + 2, 2);
            info->maxFrame = bigEndian (s + 7, 3);
            info->channels = ((s[12] >> 1) & 7) + 1;
            info->bits = (((s[12] & 1) << 4) | (s[13] >> 4)) + 1;
            info->total = ((juce::int64) (s[13] & 0x0f) << 32) | (juce::int64) (juce::uint32) bigEndian (s + 14, 4);
        }
        if (next > in.getTotalLength() || ! in.setPosition (next))
            return {};
    }
    if (info)
        info->audioStart = in.getPosition();
    return info;
}

Byte crc8 (const Byte* b, size_t n)
{
    unsigned c = 0;
    for (size_t i = 0; i < n; ++i)
    {
        c ^= b[i];
        for (int k = 0; k < 8; ++k)
            c = ((c & 0x80) != 0 ? (c << 1) ^ 0x07 : c << 1) & 0xff;
    }
    return (Byte) c;
}

unsigned crc16Step (unsigned c, Byte b)
{
    c ^= (unsigned) b << 8;
    for (int k = 0; k < 8; ++k)
        c = ((c & 0x8000) != 0 ? (c << 1) ^ 0x8005 : c << 1) & 0xffff;
    return c;
}

struct FrameHeader
{
    juce::int64 number = 0;   // the frame's number, or its first sample's when variable
    int blockSize = 0;
    bool variable = false;
    int length = 0;

    juce::int64 firstSample (const StreamInfo& info) const
    {
        if (variable)
            return number;
        return number * (info.minBlock == info.maxBlock ? info.maxBlock : blockSize);
    }

    bool isFollowedBy (const FrameHeader& next) const
    {
        return next.variable == variable && next.number == number + (variable ? blockSize : 1);
    }
};

// A frame header at b that fits the stream and whose CRC-8 matches.
std::optional<FrameHeader> frameHeaderAt (const Byte* b, size_t available, const StreamInfo& info)
{
    if (available < 6 || b[0] != 0xff || (b[1] & 0xfe) != 0xf8)
        return {};

    const int blockCode = b[2] >> 4, rateCode = b[2] & 0x0f;
    const int assignment = b[3] >> 4, sizeCode = (b[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || assignment > 10 || sizeCode == 3 || (b[3] & 1) != 0)
        return {};
    static constexpr int sampleSizes[] = { 0, 8, 12, 0, 16, 20, 24, 32 };
    if ((assignment < 8 ? assignment + 1 : 2) != info.channels || (sizeCode != 0 && sampleSizes[sizeCode] != info.bits))
        return {};

    FrameHeader h;
    h.variable = (b[1] & 1) != 0;

    // The number, coded as UTF-8 is, up to 36 bits.
    size_t i = 4;
    const Byte lead = b[i++];
    int extra = 0;
    while (extra < 7 && (lead & (0x80 >> extra)) != 0)
        ++extra;
    if (lead == 0xff || extra == 1 || extra > (h.variable ? 7 : 6))
        return {};
    extra = extra == 0 ? 0 : extra - 1;
    h.number = extra == 0 ? lead : lead & (0x3f >> extra);
    for (int k = 0; k < extra; ++k, ++i)
    {
        if (i >= available || (b[i] & 0xc0) != 0x80)
            return {};
        h.number = (h.number << 6) | (b[i] & 0x3f);
    }

    const auto tail = (size_t) ((blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0) + (rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0));
    if (i + tail >= available)
        return {};
    if (blockCode == 1)         h.blockSize = 192;
    else if (blockCode <= 5)    h.blockSize = 576 << (blockCode - 2);
    else if (blockCode == 6)    h.blockSize = b[i] + 1;
    else if (blockCode == 7)    h.blockSize = bigEndian (b + i, 2) + 1;
    else                        h.blockSize = 256 << (blockCode - 8);
    i += tail;

    if ((info.maxBlock > 0 && h.blockSize > info.maxBlock) || crc8 (b, i) != b[i])
        return {};
    h.length = (int) i + 1;
    return h;
}

// The tail of the file and the frame headers found in it.
struct Tail
{
    std::vector<Byte> bytes;
    std::map<size_t, FrameHeader> headers;
    size_t frameBound = 0;   // the most bytes a frame can take

    // Where a frame at p may end: every point its CRC-16 matches, up to the largest frame.
    std::vector<size_t> endsOf (size_t p, const FrameHeader& h) const
    {
        std::vector<size_t> ends;
        const auto limit = std::min (bytes.size(), p + frameBound);
        unsigned crc = 0;
        for (size_t q = p; q < limit; ++q)
        {
            crc = crc16Step (crc, bytes[q]);
            if (crc == 0 && q + 1 >= p + (size_t) h.length + 3)
                ends.push_back (q + 1);
        }
        return ends;
    }

    // The frame following the one at p: a header that continues its numbering where its CRC-16 matches.
    std::optional<size_t> nextAfter (size_t p) const
    {
        const auto& h = headers.at (p);
        for (auto q : endsOf (p, h))
            if (const auto next = headers.find (q); next != headers.end() && h.isFollowedBy (next->second))
                return q;
        return {};
    }
};
} // namespace

std::optional<Shortfall> flacShortfall (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    const auto info = readStreamInfo (in);
    if (! info || info->total == 0)   // no total given: nothing to hold the file to
        return {};

    Tail tail;
    const auto largestBlock = info->maxBlock > 0 ? info->maxBlock : 65536;
    tail.frameBound = info->maxFrame > 0 ? (size_t) info->maxFrame
                                         : (size_t) largestBlock * (size_t) info->channels * (size_t) (info->bits + 1) / 8 + 64;
    const auto audioBytes = in.getTotalLength() - info->audioStart;
    const auto windowSize = std::min (audioBytes, (juce::int64) (64 * 1024 + tail.frameBound));
    const auto windowStart = in.getTotalLength() - windowSize;

    if (windowSize <= 0)
        return Shortfall { info->total, info->total, false };

    tail.bytes.resize ((size_t) windowSize);
    if (! in.setPosition (windowStart) || in.read (tail.bytes.data(), (int) windowSize) != (int) windowSize)
        return {};
    const auto n = tail.bytes.size();
    for (size_t i = 0; i + 1 < n; ++i)
        if (const auto h = frameHeaderAt (tail.bytes.data() + i, n - i, *info))
            tail.headers[i] = *h;

    // A place the frames surely start: the stream's start when the tail holds it all,
    // otherwise the first header that the next frame's header confirms.
    std::optional<size_t> frame;
    if (windowStart == info->audioStart)
    {
        if (tail.headers.count (0) != 0)
            frame = 0;
    }
    else
    {
        for (auto& [p, h] : tail.headers)
            if (tail.nextAfter (p))
            {
                frame = p;
                break;
            }
    }
    if (! frame)
        return {};

    while (const auto next = tail.nextAfter (*frame))
        frame = next;

    const auto& last = tail.headers.at (*frame);
    const auto first = last.firstSample (*info);
    const auto ends = tail.endsOf (*frame, last);
    const bool tagged = n >= 128 && std::memcmp (tail.bytes.data() + n - 128, "TAG", 3) == 0;
    const auto endsAt = [&ends] (size_t q) { return std::find (ends.begin(), ends.end(), q) != ends.end(); };

    Shortfall shortfall { info->total - (first + last.blockSize), info->total, false };
    if (endsAt (n) || (tagged && endsAt (n - 128)))
        ;   // the last frame is whole and ends the audio
    else if (ends.empty())
        shortfall.missing = info->total - first;   // cut inside the last frame: none of it can be decoded
    else
        shortfall.atLeast = true;                   // other bytes follow what may be the frame's end

    if (shortfall.missing <= 0)
        return {};
    return shortfall;
}
} // namespace orvoRender

/*
 * Computes SHA-256 over input fed in pieces and renders digests as hex. Update splits the input
 * into 64-byte blocks, keeping an incomplete one in pending_, and Compress folds whole blocks into
 * state_ through either the x86 SHA instructions or the portable rounds, with the same result.
 * Which of the two is settled at construction. Final pads and finishes a copy, so it may be called
 * in mid-stream.
 */
#include "fileservice/sha256.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define NCFERRY_SHA_X86 1
#endif

namespace ncferry::fileservice {

namespace {

constexpr std::array<std::uint32_t, 64> kRound{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::size_t kBlockSize = 64;

// Byte order by shifts, so the host's own order never matters.
std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

void PortableCompress(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w;
    for (std::size_t i = 0; i < 16; ++i) w[i] = LoadBigEndian(block + 4 * i);
    // Each later word builds on those 16, 15, 7 and 2 places back, so the order must ascend: w[16]
    // takes w[0], w[1], w[9] and w[14].
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +
                                 ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 =
            (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Shifted from h down to a, so each value is copied before it is overwritten; t1 and t2
        // already hold what was needed of the old ones.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the old state, modulo 2^32, chains the blocks, so they must come in message order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#ifdef NCFERRY_SHA_X86
#define NCFERRY_SHA_TARGET __attribute__((target("sha,sse4.1")))

// Four rounds on the message words `w` of round group `group`, two per sha256rnds2.
NCFERRY_SHA_TARGET inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i w,
                                          std::size_t group) {
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound.data() + 4 * group));
    __m128i wk = _mm_add_epi32(w, k);
    // Two rounds turn the old ABEF into the new CDGH. The result therefore goes into `cdgh`, the
    // registers swap roles for the second pair, and afterwards both names are true again.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
    // sha256rnds2 reads its two word sums from the low half, so the upper two move down.
    wk = _mm_shuffle_epi32(wk, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
}

// The processor's rounds, the message schedule by sha256msg1/msg2. The state lives in two
// registers in the order the instructions want (ABEF, CDGH).
NCFERRY_SHA_TARGET void HardwareCompress(std::array<std::uint32_t, 8>& state,
                                         const std::uint8_t* blocks, std::size_t count) {
    // Reverses the bytes in each 32-bit lane, as x86 loads little-endian and message words are
    // big-endian: bytes 01 02 03 04 become 0x01020304.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
    // Register names read from the highest lane to the lowest, so a, b, c, d in memory load as
    // `dcba`. The alignr below then joins the low half of cdab (a, b) to the high half of efgh (e,
    // f).
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abefSaved = abef;
        const __m128i cdghSaved = cdgh;
        __m128i w[4];
        for (std::size_t g = 0; g < 4; ++g) {
            w[g] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byteSwap);
            FourRounds(abef, cdgh, w[g], g);
        }
        for (std::size_t g = 4; g < 16; ++g) {
            // W[t-16] + s0(W[t-15]) + W[t-7] + s1(W[t-2]), four words at a time.
            __m128i& oldest = w[g % 4];
            // `w` is a ring of the last 16 words. At g = 4, w[0] holds words 0 to 3 and becomes
            // words 16 to 19: msg1 adds s0 of words 1 to 4, and alignr picks words 9 to 12 for
            // W[t-7].
            const __m128i t = _mm_add_epi32(_mm_sha256msg1_epu32(oldest, w[(g + 1) % 4]),
                                            _mm_alignr_epi8(w[(g + 3) % 4], w[(g + 2) % 4], 4));
            // msg2 adds s1, using the two lower new words for the two upper ones, since words 18
            // and 19 depend on 16 and 17.
            oldest = _mm_sha256msg2_epu32(t, w[(g + 3) % 4]);
            FourRounds(abef, cdgh, oldest, g);
        }
        abef = _mm_add_epi32(abef, abefSaved);
        cdgh = _mm_add_epi32(cdgh, cdghSaved);
    }

    // Undoes the regrouping, so that the state is stored as a to h again, the order
    // PortableCompress and Final read.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), hgfe);
}

// CPUID: SSSE3 and SSE4.1 in leaf 1 (ECX bits 9 and 19), SHA in leaf 7 (EBX bit 29). Asked
// directly, as not every compiler's __builtin_cpu_supports knows "sha".
bool DetectHardwareRounds() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    // Taken from `c` before the leaf 7 query overwrites it.
    const bool sse = (c & (1u << 9)) != 0 && (c & (1u << 19)) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return sse && (b & (1u << 29)) != 0;
}
#endif

}  // namespace

bool Sha256::HardwareRounds() {
#ifdef NCFERRY_SHA_X86
    // Detection runs on the first call only, and initialising a local static is thread-safe.
    static const bool available = DetectHardwareRounds();
    return available;
#else
    return false;
#endif
}

Sha256::Sha256(Sha256Rounds rounds)
    : hardware_(rounds == Sha256Rounds::Fastest && HardwareRounds()) {}

void Sha256::Compress(const std::uint8_t* blocks, std::size_t count) {
#ifdef NCFERRY_SHA_X86
    // Set only where detection succeeded; elsewhere these instructions would fault.
    if (hardware_) {
        HardwareCompress(state_, blocks, count);
        return;
    }
#endif
    for (; count > 0; --count, blocks += kBlockSize) PortableCompress(state_, blocks);
}

void Sha256::Update(std::span<const std::uint8_t> bytes) {
    totalBytes_ += bytes.size();
    if (pendingSize_ > 0) {
        // With 60 bytes pending and 10 arriving, 4 complete the block and 6 go on below; with 3
        // arriving, all are kept and the method returns.
        const std::size_t take = std::min(kBlockSize - pendingSize_, bytes.size());
        std::copy_n(bytes.begin(), take, pending_.begin() + pendingSize_);
        pendingSize_ += take;
        bytes = bytes.subspan(take);
        if (pendingSize_ < kBlockSize) return;
        Compress(pending_.data(), 1);
        pendingSize_ = 0;
    }
    // Whole blocks straight from the caller's bytes; only the tail is kept back.
    const std::size_t whole = bytes.size() / kBlockSize;
    if (whole > 0) Compress(bytes.data(), whole);
    bytes = bytes.subspan(whole * kBlockSize);
    // Nothing is pending at this point, so the tail goes to the front of pending_. It is under 64
    // bytes, which keeps pendingSize_ below a full block between calls.
    std::copy(bytes.begin(), bytes.end(), pending_.begin());
    pendingSize_ = bytes.size();
}

void Sha256::Update(std::string_view bytes) {
    Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha256Digest Sha256::Final() const {
    // The padding goes through a copy, which is what leaves this hash open for more input.
    Sha256 tail = *this;
    const std::uint64_t bits = totalBytes_ * 8;  // modulo 2^64, as the standard defines it
    std::array<std::uint8_t, kBlockSize + 8> padding{};
    padding[0] = 0x80;
    // 1 to 64 padding bytes, so the length field ends exactly on a block boundary.
    const std::size_t padSize = kBlockSize - (pendingSize_ + 8) % kBlockSize;
    for (std::size_t i = 0; i < 8; ++i) {
        // Most significant byte first: a 3-byte message has 24 bits, so only the last byte is
        // nonzero, 0x18.
        padding[padSize + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    // This ends on a block boundary, so nothing stays pending and tail.state_ holds the finished
    // digest.
    tail.Update(std::span(padding.data(), padSize + 8));

    Sha256Digest digest;
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(tail.state_[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

std::string Sha256::Hex() const {
    return ToHex(Final());
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High digit first, and a leading zero is kept: 0x0a gives "0a".
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return hash.Hex();
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return hash.Hex();
}

}  // namespace ncferry::fileservice

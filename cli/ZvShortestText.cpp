#include "cli/ZvShortestText.h"

#include "core/ZvUtils.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace batch {

namespace {

constexpr std::uint64_t PowersOfTen[18] = {1ull,
                                           10ull,
                                           100ull,
                                           1000ull,
                                           10000ull,
                                           100000ull,
                                           1000000ull,
                                           10000000ull,
                                           100000000ull,
                                           1000000000ull,
                                           10000000000ull,
                                           100000000000ull,
                                           1000000000000ull,
                                           10000000000000ull,
                                           100000000000000ull,
                                           1000000000000000ull,
                                           10000000000000000ull,
                                           100000000000000000ull};

// Digits of a shortest significand (below 10^17), from its bit length and one comparison.
int DigitCount(std::uint64_t n) {
    const int guess = ((64 - std::countl_zero(n | 1)) * 1233) >> 12;
    return guess + (n >= PowersOfTen[guess] ? 1 : 0);
}

// The eight decimal digits of u (below 10^8) as ASCII, first digit in the lowest byte: the
// number is split 4+4, 2+2 and 1+1 in parallel lanes of one 64-bit word, with multiplications
// by reciprocals that are exact over each lane's range.
std::uint64_t EightDigits(std::uint32_t u) {
    const std::uint64_t x = u;
    const std::uint64_t high4 = (x * 109951163) >> 40;
    const std::uint64_t fours = high4 | ((x - high4 * 10000) << 32);
    const std::uint64_t high2 = ((fours * 10486) >> 20) & 0x0000007F0000007Full;
    const std::uint64_t twos = high2 | ((fours - high2 * 100) << 16);
    const std::uint64_t high1 = ((twos * 103) >> 10) & 0x000F000F000F000Full;
    const std::uint64_t ones = high1 | ((twos - high1 * 10) << 8);
    return ones + 0x3030303030303030ull;
}

// Writes the 17 digits of s, leading zeros included, at out.
void SeventeenDigits(std::uint64_t s, char* out) {
    const std::uint64_t low16 = s % 10000000000000000ull;
    out[0] = static_cast<char>('0' + s / 10000000000000000ull);
    const std::uint64_t first = EightDigits(static_cast<std::uint32_t>(low16 / 100000000));
    const std::uint64_t second = EightDigits(static_cast<std::uint32_t>(low16 % 100000000));
    std::memcpy(out + 1, &first, 8);
    std::memcpy(out + 9, &second, 8);
}

} // namespace

char* WriteShortestText(double v, char* out) {
    static_assert(std::endian::native == std::endian::little, "digits are packed little-endian");
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    constexpr std::uint64_t exponentMask = 0x7ff0000000000000u;
    if ((bits & exponentMask) == exponentMask || v == 0) return WriteShortest(v, out);

    // fmt's own shortest formatting rests on this: the fewest decimal digits that read back as
    // v, nearest v when several do. Only the layout is ours.
    const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(v));
    std::uint64_t significand = decimal.significand;
    int exponent = decimal.exponent;
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
    const int n = DigitCount(significand);
    const int scientificExponent = exponent + n - 1;

    // std::to_chars takes the shorter of fixed and scientific notation, fixed on a tie.
    const int magnitude = std::abs(scientificExponent);
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    int fixedLength;
    if (exponent >= 0)
        fixedLength = n + exponent;
    else if (n + exponent > 0)
        fixedLength = n + 1;
    else
        fixedLength = 2 - exponent;
    const bool fixed = fixedLength <= scientificLength;

    // A whole number past 2^53 in fixed notation is written with all its exact digits, which
    // the shortest digits followed by zeros need not be; such values are rare in a run.
    if (fixed && exponent > 0 && std::fabs(v) >= 0x1p53) return WriteShortest(v, out);

    // The text is laid out in a scratch line with whole-word copies, then copied out at once:
    // fixed-size copies compile to a few moves where sized ones call the library.
    char all[40];
    SeventeenDigits(significand, all);
    std::memset(all + 17, '0', sizeof all - 17);
    const char* digits = all + 17 - n;
    char line[64];
    char* p = line;
    if (std::signbit(v)) *p++ = '-';
    if (fixed) {
        const int whole = n + exponent;
        if (exponent >= 0) {
            std::memset(p, '0', 24);
            std::memcpy(p, digits, 17);
            p += whole;
        } else if (whole > 0) {
            std::memcpy(p, digits, 17);
            p[whole] = '.';
            std::memcpy(p + whole + 1, digits + whole, 17);
            p += n + 1;
        } else {
            std::memset(p, '0', 24);
            p[1] = '.';
            std::memcpy(p + 2 - whole, digits, 17);
            p += 2 - whole + n;
        }
    } else {
        // d[.ddd]e±XX, at least two exponent digits.
        p[0] = digits[0];
        p[1] = '.';
        std::memcpy(p + 2, digits + 1, 16);
        p += n > 1 ? n + 1 : 1;
        *p++ = 'e';
        *p++ = scientificExponent < 0 ? '-' : '+';
        if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
        *p++ = static_cast<char>('0' + magnitude / 10 % 10);
        *p++ = static_cast<char>('0' + magnitude % 10);
    }
    std::memcpy(out, line, MaxShortestChars);
    return out + (p - line);
}

} // namespace batch

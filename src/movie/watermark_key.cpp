/*
 * Turns a "P,Q,E" text into a checked key and chooses which text counts. A text that is present
 * but bad ends in an error; it does not fall through to the next source. The caller's key is
 * assigned only after all the checks pass, so a failure leaves it unchanged.
 */
#include "movie/watermark_key.h"

#include <cstdlib>

namespace vistrel {

namespace {

constexpr uint32_t kMaxModulus = 65536;  // codes below it fit in 16 bits
constexpr uint32_t kMinModulus = 256;    // every byte has a code of its own

bool Prime(uint32_t v) {
    if (v < 2) return false;
    // Nine-digit input keeps f at 31623 or less, so f * f cannot overflow 32 bits.
    for (uint32_t f = 2; f * f <= v; ++f) {
        if (v % f == 0) return false;
    }
    return true;
}

// Euclid's method: Gcd(7, 60000) goes through the pairs (60000, 7), (7, 3), (3, 1) and (1, 0) and
// returns 1.
uint32_t Gcd(uint32_t a, uint32_t b) {
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// "A,B,C" as three decimal numbers of up to nine digits.
bool Three_Numbers(const std::string& text, uint32_t (&out)[3]) {
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // The third part takes all the remaining text, so a further comma lands in it and fails
        // the digit check.
        const size_t end = i < 2 ? text.find(',', at) : text.size();
        if (end == std::string::npos) return false;
        const std::string part = text.substr(at, end - at);
        // The digit check also refuses signs and spaces, and nine digits always fit in 32 bits.
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != part.npos)
            return false;
        out[i] = static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 10));
        at = end + 1;
    }
    return true;
}

}  // namespace

bool Parse_Watermark_Key(const std::string& text, Watermark_Key& key, std::string& error) {
    uint32_t v[3] = {};
    if (!Three_Numbers(text, v)) {
        error = "expected P,Q,E (three numbers), not \"" + text + "\"";
        return false;
    }
    const Watermark_Key k{v[0], v[1], v[2]};
    if (!Prime(k.p) || !Prime(k.q) || k.p == k.q) {
        error = "P and Q must be two different primes";
        return false;
    }
    // Two nine-digit primes can exceed 32 bits, so the product is formed in 64; the range check
    // then makes the 32-bit totient below fit.
    const uint64_t n = uint64_t(k.p) * k.q;
    if (n < kMinModulus || n > kMaxModulus) {
        error = "P x Q must lie from 256 to 65536, not " + std::to_string(n);
        return false;
    }
    // As RSA_init does: an exponent with the factor 3 is moved on by 2.
    const uint32_t totient = (k.p - 1) * (k.q - 1);
    // Only the check uses the moved exponent. For E = 9 it tests 11, but the key keeps 9 and
    // RSA_init moves it again.
    const uint32_t e = k.e % 3 == 0 ? k.e + 2 : k.e;
    if (e < 2 || e >= totient || Gcd(e, totient) != 1) {
        error = "E must be above 1 and have an inverse for P and Q";
        return false;
    }
    key = k;
    return true;
}

bool Watermark_Key_Setting(const std::string& option, const char* environment, Watermark_Key& key,
                           std::string& error) {
    if (!option.empty()) {
        if (Parse_Watermark_Key(option, key, error)) return true;
        error = "--watermark-key: " + error;
        return false;
    }
    if (environment == nullptr) {
        key = Watermark_Key{};
        return true;
    }
    if (Parse_Watermark_Key(environment, key, error)) return true;
    error = std::string(kWatermarkKeyVariable) + ": " + error;
    return false;
}

}  // namespace vistrel

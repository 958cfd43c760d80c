// The key numbers of the backup mark's codes, kept as a setting: two primes
// whose product keeps every code of a byte within 16 bits, and the encoding
// exponent. The default is the same in every build; a front end may take
// another from its --watermark-key option or the VISTREL_WATERMARK_KEY
// environment variable ("P,Q,E").
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

struct Watermark_Key {
    uint32_t p = 251;
    uint32_t q = 241;
    uint32_t e = 7;
};

constexpr const char* kWatermarkKeyVariable = "VISTREL_WATERMARK_KEY";

// The key pair RSA_init builds from the setting.
struct RSA_Var_STRUCT_H {
    uint32_t n = 0;  // modulus; every code fits in 16 bits
    uint32_t totient = 0;
    uint32_t e = 0;  // encoding exponent
    uint32_t d = 0;  // inverse exponent (not used when writing)
};

// Reads "P,Q,E" and checks it makes a key pair: P and Q distinct primes,
// 256 <= P x Q <= 65 536 (a byte's codes are distinct and fit in 16 bits),
// and an exponent with an inverse. False with the reason in `error`.
bool Parse_Watermark_Key(const std::string& text, Watermark_Key& key, std::string& error);

// The setting a front end uses: `option` when given (not empty), else the
// environment's text (null when unset), else the default. False with the
// reason in `error`, naming where the bad text came from.
bool Watermark_Key_Setting(const std::string& option, const char* environment, Watermark_Key& key,
                           std::string& error);

}  // namespace vistrel

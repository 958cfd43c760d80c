/*
 * Builds the small key pair, asks the recorder for a camera's mark record, and closes a finished
 * record in place. RSA_init has to run first, because Watermark_Checksum makes its codes through
 * RSA_encode with the n and e left in the struct.
 */
#include "movie/qt_watermark.h"

#include <cstring>

#include "core/bytes.h"
#include "services/services_state.h"

namespace vistrel {

namespace {

uint32_t Rotate_Left_1(uint32_t v) {
    return (v << 1) | (v >> 31);
}

}  // namespace

void RSA_init(RSA_Var_STRUCT_H& rsa, const Watermark_Key& key) {
    rsa.n = key.p * key.q;
    rsa.totient = (key.p - 1) * (key.q - 1);
    // The exponent must not share the factor 3 with the totient, or there
    // is no inverse.
    rsa.e = key.e % 3 == 0 ? key.e + 2 : key.e;
    rsa.d = 0;
    // Counting up makes the first hit the smallest inverse; d stays 0 if there is none. With p =
    // 251, q = 241 and e = 7 the totient is 60000 and d is 17143, as 7 x 17143 = 120001.
    for (uint32_t d = 1; d < rsa.totient; ++d) {
        if (uint64_t(d) * rsa.e % rsa.totient == 1) {
            rsa.d = d;
            break;
        }
    }
}

uint32_t RSA_encode(const RSA_Var_STRUCT_H& rsa, uint32_t x) {
    if (rsa.n == 0) return 0;
    uint64_t r = 1;
    // r stays below n, so the product with a 32-bit x fits in 64 bits.
    for (uint32_t i = 0; i < rsa.e; ++i) r = r * x % rsa.n;
    return static_cast<uint32_t>(r);
}

void Watermark_Get_data_Cmd(Services_State& e, uint32_t session, uint32_t camera) {
    put_u32le(e.ictl.Watermark_Camera, camera);
    const ILAN_PIVOT_STRUCT_H* connection = e.ictl.ictl_pivot[0].connection;
    if (connection == nullptr || connection->connected != 1) return;
    ICTL_Name_Command(e, session, "INet_Watermark_Var_R", e.ictl.Watermark_Camera, 4, 1);
}

void Watermark_Checksum(uint8_t record[kQtMarkSize], int32_t mode, const RSA_Var_STRUCT_H& rsa) {
    if (mode != 1) return;
    const uint32_t w0 = get_u32le(record);
    const uint32_t w1 = get_u32le(record + 4);
    // The codes must be taken before both words are cleared below. Byte 2 under the default key
    // gives 2^7 mod 60491 = 128.
    for (uint32_t k = 0; k < 4; ++k) {
        put_u16le(record + kWatermarkCodes0At + 2 * k,
                  static_cast<uint16_t>(RSA_encode(rsa, (w0 >> (8 * k)) & 0xFF)));
        put_u16le(record + kWatermarkCodes1At + 2 * k,
                  static_cast<uint16_t>(RSA_encode(rsa, (w1 >> (8 * k)) & 0xFF)));
    }
    put_u32le(record, 0);
    put_u32le(record + 4, 0);
    uint32_t sum = 0;
    // The last word is left out because it receives the sum, which is taken over the rotated
    // values and wraps at 32 bits.
    for (uint32_t i = 0; i + 1 < kWatermarkWords; ++i) {
        const uint32_t v = Rotate_Left_1(get_u32le(record + 4 * i));
        put_u32le(record + 4 * i, v);
        sum += v;
    }
    put_u32le(record + 4 * (kWatermarkWords - 1), sum);
}

}  // namespace vistrel

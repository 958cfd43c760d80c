// The 160-byte backup mark at the end of every movie file: the record the
// recorder supplies for the camera, a running checksum of the video samples
// seeded from it, details of the first key frame, the checksum's bytes coded
// with a small key pair, closed with a word sum.
#pragma once

#include <cstdint>

#include "movie/qt_format.h"
#include "movie/watermark_key.h"

namespace vistrel {

struct Services_State;

constexpr uint32_t kWatermarkWords = 40;
constexpr uint32_t kWatermarkSeedWord = 9;
constexpr uint32_t kWatermarkCodes0At = 0x88;
constexpr uint32_t kWatermarkCodes1At = 0x90;

// Builds the key pair of the mark's codes from the key setting: n = p x q,
// the totient, e (moved on by 2 when it holds the factor 3) and the smallest
// inverse d.
void RSA_init(RSA_Var_STRUCT_H& rsa, const Watermark_Key& key);
// x^e mod n by e repeated multiplications; 0 if n is 0.
uint32_t RSA_encode(const RSA_Var_STRUCT_H& rsa, uint32_t x);

// Stores the camera and, when a connection exists, asks the recorder for the
// camera's mark record (named control "INet_Watermark_Var_R").
void Watermark_Get_data_Cmd(Services_State& e, uint32_t session, uint32_t camera);

// Finishes the mark in `record` (mode 1): codes made with `rsa`, rotation,
// word sum.
void Watermark_Checksum(uint8_t record[kQtMarkSize], int32_t mode, const RSA_Var_STRUCT_H& rsa);

}  // namespace vistrel

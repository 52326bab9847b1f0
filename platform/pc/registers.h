/*
 * Holds the register values that go into and come out of a software interrupt call. The byte
 * accessors compute the halves from the 16-bit words, so a word and its halves can't disagree.
 */
#pragma once

#include <cstdint>

namespace pc {

// The register record of a software interrupt call: the ten 16-bit fields of the DOS run
// time's Registers, in its order.
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t bp = 0;
    uint16_t si = 0;
    uint16_t di = 0;
    uint16_t ds = 0;
    uint16_t es = 0;
    uint16_t flags = 0;

    // Masks for the flags field, at the processor's own bit positions: carry is bit 0, zero is bit
    // 6.
    static constexpr uint16_t CarryFlag = 0x0001;
    static constexpr uint16_t ZeroFlag = 0x0040;

    uint8_t Al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t Ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t Bl() const { return static_cast<uint8_t>(bx & 0xFF); }
    uint8_t Bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t Cl() const { return static_cast<uint8_t>(cx & 0xFF); }
    uint8_t Ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t Dl() const { return static_cast<uint8_t>(dx & 0xFF); }
    uint8_t Dh() const { return static_cast<uint8_t>(dx >> 8); }
    // The setters replace one half and keep the other: with ax = 1234h, SetAl(56h) gives 1256h.
    void SetAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    // The shift is done in int, so no bits of v are lost before the cast: with ax = 1234h,
    // SetAh(56h) gives 5634h.
    void SetAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
    void SetBl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
    void SetBh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
    void SetCl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
    void SetCh(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
    void SetDl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
    void SetDh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

} // namespace pc

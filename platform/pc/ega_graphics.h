#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// The EGA/VGA graphics controller and display memory of the 640 x 350, 16-colour mode.
//
// The frame is kept as one colour index (0 to 15) per pixel, which is what the graphics library
// and the front ends want; CPU reads and writes of display memory at A000h are translated to
// and from the four bit planes on the fly.
//
//   plane layout   pixel (x, y) is bit 7 - (x mod 8) of byte y * 80 + x div 8; plane p holds
//                  bit p of the pixel's colour index
//
//   port 3CEh      index (a 16-bit write carries the index in the low byte, the data in the high)
//   register 0     set/reset: one bit per plane
//            1     enable set/reset: planes whose bit is set take their data from set/reset
//                  (write mode 0)
//            2     colour compare (read mode 1)
//            3     data rotate / function select: bits 0-2 rotate count, bits 3-4 function
//                  00 replace, 01 AND, 10 OR, 11 XOR with the latches
//            4     read map select: the plane returned by a read in read mode 0
//            5     mode: bits 0-1 write mode (0, 1, 2 or 3), bit 3 read mode
//            7     colour don't care (read mode 1)
//            8     bit mask: 1 bits take the new data, 0 bits keep the latched data
class EgaGraphics {
public:
    static constexpr int Width = 640;
    static constexpr int Height = 350;
    static constexpr int BytesPerRow = Width / 8;
    static constexpr int PlaneBytes = BytesPerRow * Height;
    static constexpr uint16_t IndexPort = 0x3CE;
    static constexpr uint16_t DataPort = 0x3CF;

    enum Index : int {
        SetReset = 0,
        EnableSetReset = 1,
        ColorCompare = 2,
        DataRotate = 3,
        ReadMapSelect = 4,
        Mode = 5,
        Miscellaneous = 6,
        ColorDontCare = 7,
        BitMask = 8,
    };

    enum class RasterOp : int { Replace = 0, And = 1, Or = 2, Xor = 3 };

    EgaGraphics();

    void SetIndex(uint8_t index) { m_index = index; }
    void WriteData(uint8_t value) { WriteRegister(m_index, value); }
    void WriteRegister(int index, uint8_t value);
    uint8_t Register(int index) const;
    RasterOp CurrentRasterOp() const
    {
        return static_cast<RasterOp>((m_registers[DataRotate] >> 3) & 3);
    }
    int WriteMode() const { return m_registers[Mode] & 3; }

    // A CPU read of display memory: loads the four latches and returns what the read mode gives.
    // Offsets past the frame read as 0 and leave the latches at 0.
    uint8_t ReadMemory(uint32_t offset);
    // A CPU write of display memory through the write mode, function, bit mask and latches.
    // Offsets past the frame are dropped.
    void WriteMemory(uint32_t offset, uint8_t value);
    uint8_t Latch(int plane) const { return m_latches[static_cast<std::size_t>(plane & 3)]; }

    // Direct access for the graphics library and the front ends.
    uint8_t Pixel(int x, int y) const { return m_pixels[static_cast<std::size_t>(y * Width + x)]; }
    void SetPixel(int x, int y, uint8_t color)
    {
        m_pixels[static_cast<std::size_t>(y * Width + x)] = static_cast<uint8_t>(color & 15);
    }
    uint8_t* Pixels() { return m_pixels.data(); }
    const uint8_t* Pixels() const { return m_pixels.data(); }
    void Clear(uint8_t color = 0);

    // Registers as a mode set leaves them: write mode 0, replace, set/reset off, bit mask FFh.
    void ResetRegisters();

private:
    std::vector<uint8_t> m_pixels;
    std::array<uint8_t, 9> m_registers{};
    std::array<uint8_t, 4> m_latches{};
    uint8_t m_index = 0;
};

} // namespace pc

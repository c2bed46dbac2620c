/*
 * Reads one pixel's colour from a bitmap row, through the colour table at 1, 4 and 8 bits and
 * directly from the row's bytes at other depths, where the table is not touched.
 */
#include "KivImageTransform/Frames.h"

namespace KivImageTransform {

void GetPixelRGB(unsigned char* row, int x, int bitCount, RGBQUAD* table, unsigned char* red,
                 unsigned char* green, unsigned char* blue) {
    int index = -1;
    switch (bitCount) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            index = (row[x / 8] >> (7 - x % 8)) & 1;
            break;
        case 4:
            index = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
            break;
        case 8:
            index = row[x];
            break;
        case 16: {
            // Five bits per channel, red highest, each moved to the top of its byte, so full
            // intensity gives 248, not 255.
            const unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
            *red = static_cast<unsigned char>((w >> 7) & 0xF8);
            *green = static_cast<unsigned char>((w >> 2) & 0xF8);
            *blue = static_cast<unsigned char>((w << 3) & 0xFF);
            return;
        }
        default: {
            const unsigned char* p = row + x * (bitCount / 8);
            *blue = p[0];
            *green = p[1];
            *red = p[2];
            return;
        }
    }
    *red = table[index].rgbRed;
    *green = table[index].rgbGreen;
    *blue = table[index].rgbBlue;
}

}  // namespace KivImageTransform

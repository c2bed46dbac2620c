// A multi-stop gradient: colour stops and transparency stops along 4096 units, a
// 16-bit text label and one value kept for the host, with its stored form.
#pragma once

#include <cstdint>

#include "HostClasses.h"

namespace KivImageTransform {

// One colour stop; the layout is also its stored form.
struct KIV_API KivGradientColorStop {
    std::int32_t location = 0;   // 0 (start) ... 4096 (end)
    std::int32_t midpoint = 50;  // percent of the segment ending here where the mix is half
    std::uint32_t color = 0;     // blue bits 0-7, green 8-15, red 16-23; bits 24-31 ignored
    std::int32_t kind = 2;       // the host's; not interpreted here
};
static_assert(sizeof(KivGradientColorStop) == 16, "colour stop is 16 bytes");

// One transparency stop; the layout is also its stored form.
struct KIV_API KivGradientTransparencyStop {
    std::int32_t location = 0;   // 0 ... 4096
    std::int32_t midpoint = 50;  // percent of the segment ending here where opacity is halfway
    std::int16_t opacity = 100;  // percent, 0 transparent ... 100 opaque
    std::uint16_t reserved = 0;  // kept, stored and compared with the stop
};
static_assert(sizeof(KivGradientTransparencyStop) == 12, "transparency stop is 12 bytes");

class KIV_API CKivGradientColorsDefine {
public:
    CKivGradientColorsDefine();
    CKivGradientColorsDefine(const CKivGradientColorsDefine& src);
    ~CKivGradientColorsDefine();
    const CKivGradientColorsDefine& operator=(const CKivGradientColorsDefine& src);

    bool operator==(const CKivGradientColorsDefine& other) const;

    bool AddColorStop(const KivGradientColorStop& stop);
    bool AddTransparencyStop(const KivGradientTransparencyStop& stop);
    // Replaces both arrays by empty ones of the given capacities.
    bool SetSize(short colorCapacity, short transparencyCapacity);
    bool IsValid() const;

    // 1 when the stored form was written; 0, with nothing written, when there is no
    // memory for its buffer.
    int Saving2000(CFile& file);
    int Saving3000(CFile& file);
    // 1 when a whole stored form was read; 0 otherwise, with the definition as it was.
    int Loading2000(CFile& file);
    int Loading3000(CFile& file);

    int m_nHostValue = 100;        // kept for the host
    int m_nLabelLength = 0;        // 16-bit characters in the label
    char16_t* m_pLabel = nullptr;  // no terminator
    short m_nColorStops = 0;       // colour stops in use
    KivGradientColorStop* m_pColorStops = nullptr;
    short m_nTransparencyStops = 0;  // transparency stops in use
    KivGradientTransparencyStop* m_pTransparencyStops = nullptr;
    short m_nGrowStep = 4;  // entries added to a full array
    int m_nColorCapacity = 0;
    int m_nTransparencyCapacity = 0;

private:
    void Copy(const CKivGradientColorsDefine& src);
    bool Save(CFile& file) const;
    int Load(CFile& file);
    void FreeAll();
};

}  // namespace KivImageTransform

// The stored gradient definition. Loading any bytes either fails and leaves the
// definition exactly as it was, or gives a consistent definition that is saved as
// the very bytes it was read from and loads from them again to an equal one.
#include <KivImageTransform/KivImageTransform.h>

#include <vector>

#include "FuzzSupport.h"

namespace {

using namespace KivImageTransform;

// Capacities (4 + 4), growth step (2) and host value (4) come before the label length.
constexpr std::size_t kLabelLengthAt = 14;

// A definition with a label and stops of both kinds, and room to spare.
void Fill(CKivGradientColorsDefine& define) {
    define.SetSize(3, 2);
    KivGradientColorStop first, second;
    first.color = 0x102030;
    second.location = 4096;
    second.color = 0xF0E0D0;
    define.AddColorStop(first);
    define.AddColorStop(second);
    KivGradientTransparencyStop opaque;
    define.AddTransparencyStop(opaque);
    define.m_pLabel = new char16_t[2]{u'o', u'k'};
    define.m_nLabelLength = 2;
    define.m_nHostValue = 7;
}

// Equal, and with the same capacities (which operator== leaves out).
bool Same(const CKivGradientColorsDefine& a, const CKivGradientColorsDefine& b) {
    return a == b && a.m_nColorCapacity == b.m_nColorCapacity &&
           a.m_nTransparencyCapacity == b.m_nTransparencyCapacity;
}

void CheckConsistent(const CKivGradientColorsDefine& d) {
    KIV_FUZZ_CHECK(d.m_nColorStops >= 0 && d.m_nColorStops <= d.m_nColorCapacity);
    KIV_FUZZ_CHECK(d.m_nTransparencyStops >= 0 && d.m_nTransparencyStops <= d.m_nTransparencyCapacity);
    KIV_FUZZ_CHECK((d.m_pColorStops != nullptr) == (d.m_nColorCapacity > 0));
    KIV_FUZZ_CHECK((d.m_pTransparencyStops != nullptr) == (d.m_nTransparencyCapacity > 0));
    KIV_FUZZ_CHECK((d.m_pLabel != nullptr) == (d.m_nLabelLength > 0));
    // Every allocated colour stop past the used ones holds the default values.
    for (int i = d.m_nColorStops; i < d.m_nColorCapacity; ++i) {
        const KivGradientColorStop& s = d.m_pColorStops[i];
        KIV_FUZZ_CHECK(s.location == 0 && s.midpoint == 50 && s.kind == 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CKivGradientColorsDefine define;
    Fill(define);
    const CKivGradientColorsDefine before(define);
    CMemFile in(data, size);
    if (define.Loading2000(in) == 0) {
        KIV_FUZZ_CHECK(Same(define, before));
        return 0;
    }
    CheckConsistent(define);
    CMemFile out;
    KIV_FUZZ_CHECK(define.Saving3000(out) == 1);
    // The bytes read, except that a label length below 1 is stored as 0 (no label).
    KIV_FUZZ_CHECK(out.GetLength() == in.GetPosition() && out.GetLength() >= kLabelLengthAt + 4);
    std::vector<std::uint8_t> read(data, data + in.GetPosition());
    if (static_cast<std::int8_t>(read[kLabelLengthAt + 3]) < 0)
        std::memset(read.data() + kLabelLengthAt, 0, 4);
    KIV_FUZZ_CHECK(std::memcmp(out.GetData(), read.data(), read.size()) == 0);
    // Read back whole it is the same definition; cut by one byte it is refused.
    CKivGradientColorsDefine again;
    out.SeekToBegin();
    KIV_FUZZ_CHECK(again.Loading3000(out) == 1);
    KIV_FUZZ_CHECK(Same(again, define));
    CMemFile cut(out.GetData(), out.GetLength() - 1);
    KIV_FUZZ_CHECK(again.Loading3000(cut) == 0);
    KIV_FUZZ_CHECK(Same(again, define));
    // A copy compares equal.
    CKivGradientColorsDefine copy;
    copy = define;
    KIV_FUZZ_CHECK(copy == define);
    return 0;
}

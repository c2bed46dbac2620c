// The multi-stop gradient definition: stop arrays with growth, copying, equality,
// and the stored form written to and read from a host file object.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "KivImageTransform/GradientsDefine.h"
#include "gradients/StoredForm.h"

namespace KivImageTransform {

namespace {

// Counts are 16-bit and so is the growth step: no array built through this class can
// hold more entries than this. A larger stored capacity is refused before anything
// is allocated for it.
constexpr int kMaxCapacity = 2 * SHRT_MAX + 2;

template <class T>
T* NewArray(int count) {
    return count > 0 ? new (std::nothrow) T[static_cast<std::size_t>(count)] : nullptr;
}

// A new array of `capacity` entries holding the first `used` entries of `from`.
// False only when the allocation failed.
template <class T>
bool Regrow(T*& out, const T* from, int used, int capacity) {
    out = NewArray<T>(capacity);
    if (capacity > 0 && !out) return false;
    if (from && used > 0) std::copy(from, from + std::min(used, capacity), out);
    return true;
}

template <class T>
bool SameEntries(const T* a, const T* b, int count) {
    if (count <= 0) return true;
    if (!a || !b) return a == b;
    return std::memcmp(a, b, sizeof(T) * static_cast<std::size_t>(count)) == 0;
}

// Appends one stop, growing a full array by the growth step (at least one entry).
template <class T>
bool Append(T*& stops, short& count, int& capacity, short growStep, const T& stop) {
    if (count == SHRT_MAX) return false;
    if (count >= capacity || !stops) {
        const int step = growStep > 0 ? growStep : 1;
        const int grown = std::max(capacity, static_cast<int>(count)) + step;
        T* bigger = nullptr;
        if (!Regrow(bigger, stops, count, grown)) return false;
        delete[] stops;
        stops = bigger;
        capacity = grown;
    }
    stops[count++] = stop;
    return true;
}

// Reads a stored capacity and replaces the array by one of that many entries, none
// in use. A negative or unreachable capacity fails before anything is freed.
template <class T>
bool LoadCapacity(stored::Reader& in, T*& stops, short& count, int& capacity) {
    std::int32_t n = 0;
    if (!in.I32(n) || n < 0 || n > kMaxCapacity) return false;
    delete[] stops;
    stops = nullptr;
    count = 0;
    capacity = 0;
    if (!Regrow(stops, static_cast<const T*>(nullptr), 0, n)) return false;
    capacity = n;
    return true;
}

// Reads a stored count and that many stops; the count must fit the capacity.
template <class T>
bool LoadStops(stored::Reader& in, T* stops, short& count, int capacity) {
    std::int16_t n = 0;
    if (!in.I16(n) || n < 0 || n > capacity) return false;
    if (n > 0 && !in.Stops(stops, n)) return false;
    count = n;
    return true;
}

}  // namespace

CKivGradientColorsDefine::CKivGradientColorsDefine() = default;

CKivGradientColorsDefine::CKivGradientColorsDefine(const CKivGradientColorsDefine& src) { Copy(src); }

CKivGradientColorsDefine::~CKivGradientColorsDefine() { FreeAll(); }

const CKivGradientColorsDefine& CKivGradientColorsDefine::operator=(const CKivGradientColorsDefine& src) {
    if (this != &src) Copy(src);
    return *this;
}

void CKivGradientColorsDefine::FreeAll() {
    delete[] m_pLabel;
    delete[] m_pColorStops;
    delete[] m_pTransparencyStops;
    m_pLabel = nullptr;
    m_pColorStops = nullptr;
    m_pTransparencyStops = nullptr;
}

void CKivGradientColorsDefine::Copy(const CKivGradientColorsDefine& src) {
    // Everything is allocated first, so that a failed allocation leaves this
    // definition as it was.
    char16_t* label = nullptr;
    KivGradientColorStop* colors = nullptr;
    KivGradientTransparencyStop* alphas = nullptr;
    const int labelLength = src.m_pLabel ? std::max(src.m_nLabelLength, 0) : 0;
    if (!Regrow(label, src.m_pLabel, labelLength, labelLength) ||
        !Regrow(colors, src.m_pColorStops, src.m_nColorStops, src.m_nColorCapacity) ||
        !Regrow(alphas, src.m_pTransparencyStops, src.m_nTransparencyStops, src.m_nTransparencyCapacity)) {
        delete[] label;
        delete[] colors;
        delete[] alphas;
        return;
    }
    FreeAll();
    m_nHostValue = src.m_nHostValue;
    m_nLabelLength = labelLength;
    m_pLabel = label;
    m_nColorCapacity = colors ? src.m_nColorCapacity : 0;
    m_nColorStops = static_cast<short>(std::min<int>(src.m_nColorStops, m_nColorCapacity));
    m_pColorStops = colors;
    m_nTransparencyCapacity = alphas ? src.m_nTransparencyCapacity : 0;
    m_nTransparencyStops =
        static_cast<short>(std::min<int>(src.m_nTransparencyStops, m_nTransparencyCapacity));
    m_pTransparencyStops = alphas;
    m_nGrowStep = src.m_nGrowStep;
}

bool CKivGradientColorsDefine::operator==(const CKivGradientColorsDefine& o) const {
    if (m_nHostValue != o.m_nHostValue || m_nLabelLength != o.m_nLabelLength ||
        m_nColorStops != o.m_nColorStops || m_nTransparencyStops != o.m_nTransparencyStops ||
        m_nGrowStep != o.m_nGrowStep)
        return false;
    // An absent label equals only another absent label.
    if ((m_pLabel == nullptr) != (o.m_pLabel == nullptr)) return false;
    return SameEntries(m_pLabel, o.m_pLabel, m_nLabelLength) &&
           SameEntries(m_pColorStops, o.m_pColorStops, m_nColorStops) &&
           SameEntries(m_pTransparencyStops, o.m_pTransparencyStops, m_nTransparencyStops);
}

bool CKivGradientColorsDefine::AddColorStop(const KivGradientColorStop& stop) {
    return Append(m_pColorStops, m_nColorStops, m_nColorCapacity, m_nGrowStep, stop);
}

bool CKivGradientColorsDefine::AddTransparencyStop(const KivGradientTransparencyStop& stop) {
    return Append(m_pTransparencyStops, m_nTransparencyStops, m_nTransparencyCapacity, m_nGrowStep, stop);
}

bool CKivGradientColorsDefine::SetSize(short colorCapacity, short transparencyCapacity) {
    if (colorCapacity < 0 || transparencyCapacity < 0) return false;
    KivGradientColorStop* colors = nullptr;
    KivGradientTransparencyStop* alphas = nullptr;
    if (!Regrow(colors, static_cast<const KivGradientColorStop*>(nullptr), 0, colorCapacity) ||
        !Regrow(alphas, static_cast<const KivGradientTransparencyStop*>(nullptr), 0, transparencyCapacity)) {
        delete[] colors;
        return false;
    }
    delete[] m_pColorStops;
    delete[] m_pTransparencyStops;
    m_pColorStops = colors;
    m_pTransparencyStops = alphas;
    m_nColorStops = 0;
    m_nTransparencyStops = 0;
    m_nColorCapacity = colorCapacity;
    m_nTransparencyCapacity = transparencyCapacity;
    return true;
}

bool CKivGradientColorsDefine::IsValid() const { return m_pColorStops != nullptr && m_nColorStops > 1; }

// ---- stored form ------------------------------------------------------------------

namespace {

void SwapFields(CKivGradientColorsDefine& a, CKivGradientColorsDefine& b) noexcept {
    std::swap(a.m_nHostValue, b.m_nHostValue);
    std::swap(a.m_nLabelLength, b.m_nLabelLength);
    std::swap(a.m_pLabel, b.m_pLabel);
    std::swap(a.m_nColorStops, b.m_nColorStops);
    std::swap(a.m_pColorStops, b.m_pColorStops);
    std::swap(a.m_nTransparencyStops, b.m_nTransparencyStops);
    std::swap(a.m_pTransparencyStops, b.m_pTransparencyStops);
    std::swap(a.m_nGrowStep, b.m_nGrowStep);
    std::swap(a.m_nColorCapacity, b.m_nColorCapacity);
    std::swap(a.m_nTransparencyCapacity, b.m_nTransparencyCapacity);
}

}  // namespace

// The 2000 and 3000 forms are the same bytes.
int CKivGradientColorsDefine::Saving2000(CFile& file) { return Saving3000(file); }

int CKivGradientColorsDefine::Saving3000(CFile& file) { return Save(file) ? 1 : 0; }

int CKivGradientColorsDefine::Loading2000(CFile& file) { return Loading3000(file); }

// The stored form is read into a new definition that replaces this one only when it
// was read whole, so a cut or hostile stream, or one too large for the memory there
// is, keeps the definition as it was.
int CKivGradientColorsDefine::Loading3000(CFile& file) {
    CKivGradientColorsDefine fresh;
    if (KivCommon::NoThrow(0, [&] { return fresh.Load(file); }) != 1) return 0;
    SwapFields(*this, fresh);
    return 1;
}

bool CKivGradientColorsDefine::Save(CFile& file) const {
    using namespace stored;
    // What is written always describes what is present, so a definition whose
    // fields were set inconsistently by hand still stores a readable form.
    const int labelLength = m_pLabel ? std::max(m_nLabelLength, 0) : 0;
    const short colors = m_pColorStops ? std::max<short>(m_nColorStops, 0) : 0;
    const short alphas = m_pTransparencyStops ? std::max<short>(m_nTransparencyStops, 0) : 0;
    Writer out(file);
    const std::size_t largest =
        std::max({std::size_t{4}, 2 * static_cast<std::size_t>(labelLength),
                  sizeof(KivGradientColorStop) * static_cast<std::size_t>(colors),
                  sizeof(KivGradientTransparencyStop) * static_cast<std::size_t>(alphas)});
    if (!out.Reserve(largest)) return false;
    out.I32(m_nColorCapacity);
    out.I32(m_nTransparencyCapacity);
    out.I16(m_nGrowStep);
    out.I32(m_nHostValue);
    out.I32(labelLength);
    if (labelLength > 0) out.Label(m_pLabel, labelLength);
    out.I16(colors);
    if (colors > 0) out.Stops(m_pColorStops, colors);
    out.I16(alphas);
    if (alphas > 0) out.Stops(m_pTransparencyStops, alphas);
    return true;
}

int CKivGradientColorsDefine::Load(CFile& file) {
    stored::Reader in(file);
    if (!LoadCapacity(in, m_pColorStops, m_nColorStops, m_nColorCapacity) ||
        !LoadCapacity(in, m_pTransparencyStops, m_nTransparencyStops, m_nTransparencyCapacity))
        return 0;

    std::int32_t hostValue = 0, labelLength = 0;
    std::int16_t growStep = 0;
    if (!in.I16(growStep) || !in.I32(hostValue) || !in.I32(labelLength)) return 0;
    m_nGrowStep = growStep;
    m_nHostValue = hostValue;
    delete[] m_pLabel;
    m_pLabel = nullptr;
    m_nLabelLength = 0;
    // A length below 1 stands for no label; nothing follows it in the stream.
    if (labelLength > 0) {
        std::vector<char16_t> label;
        if (!in.Label(label, labelLength)) return 0;
        m_pLabel = NewArray<char16_t>(labelLength);
        if (!m_pLabel) return 0;
        std::copy(label.begin(), label.end(), m_pLabel);
        m_nLabelLength = labelLength;
    }

    return LoadStops(in, m_pColorStops, m_nColorStops, m_nColorCapacity) &&
                   LoadStops(in, m_pTransparencyStops, m_nTransparencyStops, m_nTransparencyCapacity)
               ? 1
               : 0;
}

}  // namespace KivImageTransform

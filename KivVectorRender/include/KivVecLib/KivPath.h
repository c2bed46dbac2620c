// Path storage: a list of vertices, each with a command. Contours start with a
// move-to, continue with line-tos and may end with an end-of-polygon command
// that carries the close flag.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace KivVecLib {

constexpr unsigned KIV_PATH_CMD_STOP = 0;
constexpr unsigned KIV_PATH_CMD_MOVE_TO = 1;
constexpr unsigned KIV_PATH_CMD_LINE_TO = 2;
constexpr unsigned KIV_PATH_CMD_END_POLY = 0x0F;
constexpr unsigned KIV_PATH_FLAG_CLOSE = 0x40;

inline bool IsVertexCommand(unsigned cmd) {
    return cmd >= KIV_PATH_CMD_MOVE_TO && cmd < KIV_PATH_CMD_END_POLY;
}
inline bool IsMoveTo(unsigned cmd) { return cmd == KIV_PATH_CMD_MOVE_TO; }
inline bool IsEndPoly(unsigned cmd) { return (cmd & 0x0F) == KIV_PATH_CMD_END_POLY; }
inline bool IsStop(unsigned cmd) { return cmd == KIV_PATH_CMD_STOP; }

// Vertices kept in blocks of 2^BlockShift entries, so that growing a long path
// never moves the vertices already stored.
template <class T, unsigned BlockShift, unsigned BlockPool>
class CKivVertexBlockStorage {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << BlockShift;

    void RemoveAll() { total_ = 0; }
    void AddVertex(T x, T y, unsigned cmd) {
        const std::size_t block = total_ >> BlockShift;
        if (block >= blocks_.size()) {
            if (blocks_.capacity() == blocks_.size()) blocks_.reserve(blocks_.size() + BlockPool);
            blocks_.push_back(std::make_unique<Entry[]>(kBlockSize));
        }
        blocks_[block][total_ & (kBlockSize - 1)] = Entry{x, y, cmd};
        ++total_;
    }
    std::size_t TotalVertices() const { return total_; }
    unsigned Vertex(std::size_t idx, T* x, T* y) const {
        const Entry& e = At(idx);
        *x = e.x;
        *y = e.y;
        return e.cmd;
    }
    unsigned Command(std::size_t idx) const { return At(idx).cmd; }
    unsigned LastCommand() const { return total_ ? Command(total_ - 1) : KIV_PATH_CMD_STOP; }

private:
    struct Entry {
        T x, y;
        unsigned cmd;
    };
    const Entry& At(std::size_t idx) const { return blocks_[idx >> BlockShift][idx & (kBlockSize - 1)]; }
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t total_ = 0;
};

template <class VertexStorage>
class CKivPathBase {
public:
    void RemoveAll() {
        storage_.RemoveAll();
        iterator_ = 0;
    }
    void MoveTo(double x, double y) { storage_.AddVertex(x, y, KIV_PATH_CMD_MOVE_TO); }
    void LineTo(double x, double y) { storage_.AddVertex(x, y, KIV_PATH_CMD_LINE_TO); }
    void AddVertex(double x, double y, unsigned cmd) { storage_.AddVertex(x, y, cmd); }
    // Ends the current contour with the close flag (command 0x4F) when its last
    // entry is a vertex.
    void ClosePolygon() {
        if (IsVertexCommand(storage_.LastCommand()))
            storage_.AddVertex(0, 0, KIV_PATH_CMD_END_POLY | KIV_PATH_FLAG_CLOSE);
    }
    unsigned LastCommand() const { return storage_.LastCommand(); }
    std::size_t TotalVertices() const { return storage_.TotalVertices(); }
    unsigned Vertex(std::size_t idx, double* x, double* y) const { return storage_.Vertex(idx, x, y); }
    // Appends every vertex of a vertex source (Rewind / Vertex until stop).
    template <class VertexSource>
    void ConcatPath(VertexSource& source, unsigned pathId = 0) {
        double x, y;
        source.Rewind(pathId);
        for (unsigned cmd; !IsStop(cmd = source.Vertex(&x, &y));) storage_.AddVertex(x, y, cmd);
    }

    // The path as a vertex source.
    void Rewind(unsigned) { iterator_ = 0; }
    unsigned Vertex(double* x, double* y) {
        if (iterator_ >= storage_.TotalVertices()) return KIV_PATH_CMD_STOP;
        return storage_.Vertex(iterator_++, x, y);
    }

private:
    VertexStorage storage_;
    std::size_t iterator_ = 0;
};

using CKivPathStorage = CKivPathBase<CKivVertexBlockStorage<double, 8, 256>>;

}  // namespace KivVecLib

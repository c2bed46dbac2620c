// Selections and graphics layers: CKivObjSelection, a soft 8-bit mask of levels
// placed on the canvas, with its shapes, magic wand, combinations, level queries, the
// driver that runs a process only inside the mask, and the cached outline drawn as
// marching ants; CKivObjGraphics, a 32-bit layer on the canvas cropped and composited
// through selections; CKivZoomScale, the view zoom.
#pragma once

#include <vector>

#include "ObjImage.h"
#include "Platform.h"

// The vector renderer's path and matrix types appear only by reference in private or
// internal members; their definitions are not part of the installed interface.
namespace KivVecLib {
template <class T, unsigned BlockShift, unsigned BlockPool>
class CKivVertexBlockStorage;
template <class VertexStorage>
class CKivPathBase;
class CKivTransMatrix;
}  // namespace KivVecLib

namespace KivImageTransform {

class CKivInterfacePixelProcess;
class CKivCommonProgress;

// Converts between canvas (actual) and view (scaled) coordinates: a zoom z > 1
// magnifies by z, z < -1 reduces by |z|, -1, 0 and 1 are 100 %.
class KIV_API CKivZoomScale {
public:
    explicit CKivZoomScale(int zoom = 1) : m_nZoom(zoom) {}
    CKivZoomScale(const CKivZoomScale&) = default;
    CKivZoomScale& operator=(const CKivZoomScale&) = default;
    virtual ~CKivZoomScale();

    int GetZoomScale() const { return m_nZoom; }
    // Any int is taken; see the class comment for what it means.
    void SetZoomScale(int zoom) { m_nZoom = zoom; }
    // Each coordinate in place: magnified values are held at the int range, reduced
    // ones are divided toward zero.
    void Actual_to_Scaled(POINT& pt) const;
    void Actual_to_Scaled(RECT& rc) const;
    // The reverse mapping (divides where the other multiplies, and so on), each
    // coordinate in place with the same rounding and limits.
    void Scaled_to_Actual(POINT& pt) const;
    void Scaled_to_Actual(RECT& rc) const;

    int m_nZoom;
};

class KIV_API CKivObjSelection : public CKivObjImage {
public:
    using PathType = KivVecLib::CKivPathBase<KivVecLib::CKivVertexBlockStorage<double, 8, 256>>;

    // A shape the Create... operations rasterise: its size, origin and outline, turned
    // by m_angle (degrees) about the centre of its box.
    class KIV_API CShapeSelection {
    public:
        explicit CShapeSelection(double angle) : m_angle(angle) {}
        virtual ~CShapeSelection() = default;
        // The unturned box: its size and its top-left corner in canvas coordinates.
        virtual void GetShapeSize(double& width, double& height) const = 0;
        virtual void GetShapeOrigin(double& x, double& y) const = 0;
        // Appends the closed outline with its origin moved to (ox, oy).
        virtual void AddShapePath(PathType& path, double ox, double oy) const = 0;
        double m_angle;
    };
    // The box |x2 - x1| by |y2 - y1| whose top-left corner is (x1, y1).
    class KIV_API CRectangleSelection : public CShapeSelection {
    public:
        CRectangleSelection(double x1, double y1, double x2, double y2, double angle)
            : CShapeSelection(angle), m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}
        void GetShapeSize(double& width, double& height) const override;
        void GetShapeOrigin(double& x, double& y) const override;
        void AddShapePath(PathType& path, double ox, double oy) const override;
        double m_x1, m_y1, m_x2, m_y2;
    };
    // The box with corners rounded by m_radius.
    class KIV_API CRoundRectSelection : public CRectangleSelection {
    public:
        CRoundRectSelection(double x1, double y1, double x2, double y2, double angle, double radius)
            : CRectangleSelection(x1, y1, x2, y2, angle), m_radius(radius) {}
        void AddShapePath(PathType& path, double ox, double oy) const override;
        double m_radius;
    };
    // The ellipse inscribed in the box.
    class KIV_API CEllipseSelection : public CRectangleSelection {
    public:
        using CRectangleSelection::CRectangleSelection;
        void AddShapePath(PathType& path, double ox, double oy) const override;
    };
    // The closed polygon through m_count borrowed x, y pairs; the box is their bounds.
    class KIV_API CPolygonSelection : public CShapeSelection {
    public:
        CPolygonSelection(const double* points, int count, double angle)
            : CShapeSelection(angle), m_points(points), m_count(count) {}
        void GetShapeSize(double& width, double& height) const override;
        void GetShapeOrigin(double& x, double& y) const override;
        void AddShapePath(PathType& path, double ox, double oy) const override;
        const double* m_points;  // x, y pairs
        int m_count;
    };
    // A colour match against the seed pixel of a 32-bit bitmap placed on the canvas: a
    // pixel matches when blue, green and red each lie within the tolerance of the
    // seed's and its fourth byte equals the seed's (a negative tolerance matches none).
    class KIV_API CMagicWandSelection {
    public:
        // Borrows the bitmap (top-left at canvas point bitmapPos); the seed is a canvas
        // point. Nothing is checked until a Create... call.
        CMagicWandSelection(BITMAPINFOHEADER* const bitmap, const POINT& bitmapPos, const POINT& seed,
                            int tolerance, int connected);
        // Replaces the selection with a mask of the bitmap's size at its position: 255
        // on every pixel in tolerance of the seed, 0 elsewhere. 1, or 0 with the
        // selection unchanged for a bitmap that is not 32-bit, a seed outside it or no
        // memory.
        int CreateSelection(CKivObjSelection& selection);
        // The same for the 4-connected pixels in tolerance reached from the seed; when
        // memory runs out during the flood the selection is left empty (0).
        int CreateConnectedSelection(CKivObjSelection& selection);

        BITMAPINFOHEADER* m_pBitmap;
        int m_seedX, m_seedY;
        int m_bitmapX, m_bitmapY;
        int m_nTolerance;
        int m_bConnected;

    private:
        static bool IsInTolerance(const void* pixel, RGBQUAD reference, int tolerance);
        bool PrepareMask(CKivObjSelection& selection, int& sx, int& sy) const;
    };

    // No selection, at (0, 0), with no outline cached.
    CKivObjSelection();
    // A deep copy of the mask, its position and its outline; a source without a mask
    // gives an empty selection. Without memory for the mask this selection stays as it
    // was; without memory for the outline the copy has none cached.
    CKivObjSelection(const CKivObjSelection& src);
    CKivObjSelection& operator=(const CKivObjSelection& src);
    ~CKivObjSelection() override;

    // A mask is present (an 8-bit image; anything else counts as no selection).
    bool HasSelected() const { return IsValidImage() && ColorBits() == 8; }
    // Releases the mask and the outline; the position stays.
    void SetSelectionEmpty();
    // The canvas point of the mask's top-left pixel.
    void SetSelectionPos(const POINT& pt) { m_ptPos = pt; }
    void SetSelectionPos(int x, int y) { m_ptPos = POINT{x, y}; }
    POINT GetSelectionPos() const { return m_ptPos; }
    // The mask's rectangle on the canvas (empty, at the position, without a mask).
    RECT GetRect() const;
    // The level (0 unselected ... 255 fully selected) at a canvas point; 0 outside the
    // mask or without one.
    unsigned char GetPosLevel(int x, int y) const;
    // 1 when every pixel of the half-open canvas rectangle has a non-zero level; 0 when
    // one has level 0, when there is no mask, or when any of the four coordinates
    // (right and bottom too) is not a column or row of the mask.
    int IsRectInSelection(const RECT& rc) const;

    // The shape Create... members replace the selection with the antialiased coverage
    // of the shape (corners in canvas coordinates, angle in degrees, turned about the
    // box centre), placed at the turned box's top-left corner; the ellipse, rounded
    // rectangle and polygon are then trimmed as SelectionOptimize does. 1, or 0 with the
    // selection unchanged for values that are not finite or too large for the canvas,
    // an empty box, a mask of more pixels than the library allows, fewer than 3 polygon
    // points, or no memory.
    int CreateRectanleSelection(const double& x1, const double& y1, const double& x2, const double& y2,
                                const double& angle);
    int CreateEllipseSelection(const double& x1, const double& y1, const double& x2, const double& y2,
                               const double& angle);
    int CreateRoundRectSelection(const double& x1, const double& y1, const double& x2, const double& y2,
                                 const double& angle, const double& radius);
    int CreatePolygonSelection(const double* points, int count, const double& angle);
    // CMagicWandSelection's CreateConnectedSelection (connected non-zero) or
    // CreateSelection on this selection, trimmed on success; the same result.
    int CreateMagicWandSeleciton(BITMAPINFOHEADER* const bitmap, const POINT& bitmapPos, const POINT& seed,
                                 int tolerance, int connected);

    // Union by level: the mask grows to cover both rectangles and each level becomes
    // 255 - (255 - a) * (255 - b) / 255; then trimmed. Without memory to grow, this
    // selection stays as it was. A selection without a mask adds nothing.
    void AddSelection(const CKivObjSelection& other);
    // Subtracts the other's levels where the two overlap (never below 0); then trimmed.
    void SubSelection(const CKivObjSelection& other);
    // Cuts the mask to the box of its non-zero levels and moves the position to match;
    // an all-zero mask (or an image that is not 8-bit) leaves the selection empty.
    // Without memory for the cut the mask stays as it is.
    void SelectionOptimize();

    // Runs `process` on the part of the 32-bit `image` (top-left at canvas point
    // imagePos) under the selection's rectangle: pixels at level 0 stay, level 255 take
    // the result, others are blended by the level (a per-pixel process through its
    // ProcessSelectedPixel). 1 when done. 0 with the image unchanged when the process
    // refuses the image, the image is not 32-bit, there is no mask or no overlap, the
    // process changes the image's size, the host cancels while the process runs, or
    // memory runs out; a cancel while a whole-image result is blended back leaves the
    // rows blended so far.
    int SinglePixelProcessProc(CKivInterfacePixelProcess& process, CKivObjImage& image, const POINT& imagePos,
                               CKivCommonProgress* progress) const;

    // Rebuilds the outline cache for a zoom (as CKivZoomScale; 0 builds none)
    // unless it is already built for that zoom and `force` is false. Without a mask,
    // or without memory for every point, the cache is left empty.
    void RecalculateEdge(int zoom, bool force);
    void ClearEdges() { m_edges.clear(); }
    // Advances the ants phase and sets each cached outline point that falls inside the
    // clip rectangle (view coordinates, `origin` the canvas origin in the view) to
    // colourA or colourB (colour references) by the moving dash pattern.
    void DrawSelection(HDC dc, const POINT& origin, const CKivZoomScale& zoom, RECT clip,
                       unsigned long colourA, unsigned long colourB);
    // The cached outline points, relative to the mask's top-left corner in view pixels.
    const std::vector<POINT>& GetEdges() const { return m_edges; }
    // The zoom the cache was built for (kNoEdgeZoom when none), the dash phase 0 ... 7.
    int GetEdgeZoom() const { return m_nEdgeZoom; }
    int GetAntsPhase() const { return m_nAntsPhase; }

    static constexpr int kNoEdgeZoom = 0x7FFF;

    int m_nEdgeZoom;
    int m_nAntsPhase;
    // The outline points in the order found. A vector rather than a double-ended queue:
    // only appending and walking are needed, and an empty one takes no memory, so
    // making a selection cannot fail.
    std::vector<POINT> m_edges;
    POINT m_ptPos;

private:
    int CreateShapeSelection(const CShapeSelection& shape);
    int CreateShapeSelection(BITMAPINFOHEADER* bitmap, PathType& path, const KivVecLib::CKivTransMatrix& m);
    int CreateSelectionFromMask(BITMAPINFOHEADER* const bitmap);
    void ResetOutline();

    void ActualEdges();
    void ZoomInEdges(int zoom);
    void ZoomOutEdges(CKivObjImage& edgeImage, int n);
    int CreateEdgeImage(CKivObjImage& image);
    void StrokeUnit(int left, int top, int width, int height, unsigned char sides);
    static int DelectBlockEdge(CKivObjImage& image, int x, int y, int w, int h);
};

// A 32-bit picture on the canvas at an offset, with a transparency level that is
// taken off its alpha when layers are combined.
class KIV_API CKivObjGraphics : public CKivObjImage {
public:
    // No picture, at (0, 0), level 0.
    CKivObjGraphics();
    // Borrows `dib` (as Attach: the caller keeps it alive and releases it).
    CKivObjGraphics(BITMAPINFOHEADER* dib, const POINT& offset, int level);
    // As CKivObjImage's copy (a borrowed picture stays borrowed), with offset and level.
    CKivObjGraphics(const CKivObjGraphics& src);
    CKivObjGraphics& operator=(const CKivObjGraphics& src);
    ~CKivObjGraphics() override;

    // Releases the picture; offset and level return to 0.
    void Reset();
    // The picture's rectangle on the canvas.
    RECT GetRect() const;
    POINT GetGraphicsOffset() const { return m_ptOffset; }
    void SetGraphicsOffset(const POINT& pt) { m_ptOffset = pt; }
    int GetTransparencyLevel() const { return m_nTransparencyLevel; }
    void SetTransparencyLevel(int level) { m_nTransparencyLevel = level; }

    // The alpha of one layer over another: 255 - (255 - a) * (255 - b) / 255.
    static unsigned char BlendOpacity(unsigned char a, unsigned char b);
    // One channel of upper over lower: (lower * (255 - upperAlpha) * lowerAlpha / 255 +
    // upper * upperAlpha) / resultAlpha (not divided when resultAlpha is 0), held at 0
    // ... 255.
    unsigned char BlendRGBValue(unsigned char lowerColour, unsigned char upperAlpha, unsigned char lowerAlpha,
                                unsigned char upperColour, unsigned char resultAlpha);

    // This layer becomes an owned copy of the part of the 32-bit `source` under the
    // selection's rectangle, the levels scaling its alpha, with the source's level. 1,
    // or 0 with this layer unchanged when the source is not 32-bit or is this layer,
    // there is no mask, they do not overlap, or memory runs out.
    int CropSelection(const CKivObjGraphics& source, const CKivObjSelection& selection);
    // This layer becomes `upper` over `lower` (each alpha lowered by its level) on the
    // union of the 32-bit layers cut to the selection's rectangle, the result's alpha
    // scaled by the levels, at level 0. 1, or 0 with this layer unchanged when neither layer is
    // 32-bit, either is this layer, there is no mask or no overlap, or memory runs out.
    int CombineSelection(const CKivObjGraphics& lower, const CKivObjGraphics& upper,
                         const CKivObjSelection& selection);

    POINT m_ptOffset;
    int m_nTransparencyLevel;
};

}  // namespace KivImageTransform

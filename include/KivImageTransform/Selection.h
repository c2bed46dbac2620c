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
    void SetZoomScale(int zoom) { m_nZoom = zoom; }
    void Actual_to_Scaled(POINT& pt) const;
    void Actual_to_Scaled(RECT& rc) const;
    void Scaled_to_Actual(POINT& pt) const;
    void Scaled_to_Actual(RECT& rc) const;

    int m_nZoom;
};

class KIV_API CKivObjSelection : public CKivObjImage {
public:
    using PathType = KivVecLib::CKivPathBase<KivVecLib::CKivVertexBlockStorage<double, 8, 256>>;

    // A shape the Create... operations rasterise: its size, origin and outline.
    class KIV_API CShapeSelection {
    public:
        explicit CShapeSelection(double angle) : m_angle(angle) {}
        virtual ~CShapeSelection() = default;
        virtual void GetShapeSize(double& width, double& height) const = 0;
        virtual void GetShapeOrigin(double& x, double& y) const = 0;
        // Appends the closed outline with its origin moved to (ox, oy).
        virtual void AddShapePath(PathType& path, double ox, double oy) const = 0;
        double m_angle;
    };
    class KIV_API CRectangleSelection : public CShapeSelection {
    public:
        CRectangleSelection(double x1, double y1, double x2, double y2, double angle)
            : CShapeSelection(angle), m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2) {}
        void GetShapeSize(double& width, double& height) const override;
        void GetShapeOrigin(double& x, double& y) const override;
        void AddShapePath(PathType& path, double ox, double oy) const override;
        double m_x1, m_y1, m_x2, m_y2;
    };
    class KIV_API CRoundRectSelection : public CRectangleSelection {
    public:
        CRoundRectSelection(double x1, double y1, double x2, double y2, double angle, double radius)
            : CRectangleSelection(x1, y1, x2, y2, angle), m_radius(radius) {}
        void AddShapePath(PathType& path, double ox, double oy) const override;
        double m_radius;
    };
    class KIV_API CEllipseSelection : public CRectangleSelection {
    public:
        using CRectangleSelection::CRectangleSelection;
        void AddShapePath(PathType& path, double ox, double oy) const override;
    };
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
    // A colour match against the seed pixel of a 32-bit bitmap placed on the canvas.
    class KIV_API CMagicWandSelection {
    public:
        CMagicWandSelection(BITMAPINFOHEADER* const bitmap, const POINT& bitmapPos, const POINT& seed,
                            int tolerance, int connected);
        // Every pixel in tolerance of the seed.
        int CreateSelection(CKivObjSelection& selection);
        // The 4-connected pixels in tolerance reached from the seed.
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

    CKivObjSelection();
    CKivObjSelection(const CKivObjSelection& src);
    CKivObjSelection& operator=(const CKivObjSelection& src);
    ~CKivObjSelection() override;

    // A mask is present (an 8-bit image; anything else counts as no selection).
    bool HasSelected() const { return IsValidImage() && ColorBits() == 8; }
    void SetSelectionEmpty();
    void SetSelectionPos(const POINT& pt) { m_ptPos = pt; }
    void SetSelectionPos(int x, int y) { m_ptPos = POINT{x, y}; }
    POINT GetSelectionPos() const { return m_ptPos; }
    RECT GetRect() const;
    unsigned char GetPosLevel(int x, int y) const;
    int IsRectInSelection(const RECT& rc) const;

    int CreateRectanleSelection(const double& x1, const double& y1, const double& x2, const double& y2,
                                const double& angle);
    int CreateEllipseSelection(const double& x1, const double& y1, const double& x2, const double& y2,
                               const double& angle);
    int CreateRoundRectSelection(const double& x1, const double& y1, const double& x2, const double& y2,
                                 const double& angle, const double& radius);
    int CreatePolygonSelection(const double* points, int count, const double& angle);
    int CreateMagicWandSeleciton(BITMAPINFOHEADER* const bitmap, const POINT& bitmapPos, const POINT& seed,
                                 int tolerance, int connected);

    void AddSelection(const CKivObjSelection& other);
    void SubSelection(const CKivObjSelection& other);
    void SelectionOptimize();

    // Runs `process` on the part of `image` (top-left at canvas point imagePos) under
    // the selection and blends by the level; 1 on success.
    int SinglePixelProcessProc(CKivInterfacePixelProcess& process, CKivObjImage& image, const POINT& imagePos,
                               CKivCommonProgress* progress) const;

    // The outline cache for one zoom and its drawing.
    void RecalculateEdge(int zoom, bool force);
    void ClearEdges() { m_edges.clear(); }
    void DrawSelection(HDC dc, const POINT& origin, const CKivZoomScale& zoom, RECT clip,
                       unsigned long colourA, unsigned long colourB);
    // The cached outline points, relative to the mask's top-left corner in view pixels.
    const std::vector<POINT>& GetEdges() const { return m_edges; }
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
    CKivObjGraphics();
    CKivObjGraphics(BITMAPINFOHEADER* dib, const POINT& offset, int level);
    CKivObjGraphics(const CKivObjGraphics& src);
    CKivObjGraphics& operator=(const CKivObjGraphics& src);
    ~CKivObjGraphics() override;

    void Reset();
    RECT GetRect() const;
    POINT GetGraphicsOffset() const { return m_ptOffset; }
    void SetGraphicsOffset(const POINT& pt) { m_ptOffset = pt; }
    int GetTransparencyLevel() const { return m_nTransparencyLevel; }
    void SetTransparencyLevel(int level) { m_nTransparencyLevel = level; }

    static unsigned char BlendOpacity(unsigned char a, unsigned char b);
    unsigned char BlendRGBValue(unsigned char lowerColour, unsigned char upperAlpha, unsigned char lowerAlpha,
                                unsigned char upperColour, unsigned char resultAlpha);

    // This layer becomes the part of `source` under `selection`, the levels scaling
    // its alpha; 0 when they do not overlap.
    int CropSelection(const CKivObjGraphics& source, const CKivObjSelection& selection);
    // This layer becomes `upper` over `lower` inside `selection`.
    int CombineSelection(const CKivObjGraphics& lower, const CKivObjGraphics& upper,
                         const CKivObjSelection& selection);

    POINT m_ptOffset;
    int m_nTransparencyLevel;
};

}  // namespace KivImageTransform

// The row path of the artistic per-pixel effects: the class's own ProcessPixel called
// without virtual dispatch for every pixel of the row, so both paths write the same
// bytes.
#pragma once

#include "KivImageTransform/PixelProcess.h"
#include "common/RowByPixels.h"

// Defines ProcessRow of class C after its ProcessPixel; C's constructors set
// m_rowOwner to C.
#define KIV_ARTISTIC_ROW_PATH(C)                                                    \
    void C::ProcessRow(CKivObjImage* image, int y, unsigned char* row, int width) { \
        KivCommon::RowByPixels(*this, image, y, row, width);                        \
    }

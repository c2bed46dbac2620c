// KivImageTransform: the whole public interface.
#pragma once

#include "Allocation.h"
#include "BitmapConverter.h"
#include "BitmapCreator.h"
#include "DIB32.h"
#include "FiltersDistort.h"
#include "Frames.h"
#include "Gradients.h"
#include "HostClasses.h"
#include "ObjImage.h"
#include "PixelProcess.h"
#include "Platform.h"
#include "FiltersTone.h"
#include "Random.h"
#include "ShadowBuilder.h"
#include "FiltersGeometry.h"

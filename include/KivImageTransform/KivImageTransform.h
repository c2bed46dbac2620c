// KivImageTransform: the whole public interface.
#pragma once

#include "Allocation.h"
#include "BitmapConverter.h"
#include "BitmapCreator.h"
#include "FiltersDistort.h"
#include "Gradients.h"
#include "HostClasses.h"
#include "ObjImage.h"
#include "PixelProcess.h"
#include "Platform.h"
#include "FiltersArtistic.h"
#include "FiltersEffects.h"
#include "FiltersTone.h"
#include "Random.h"
#include "FiltersGeometry.h"

// Gradients: two-colour pixel gradients, the multi-stop definition with its stored
// form, and the shaped multi-stop gradients.
#pragma once

#include "GradientsDefine.h"
#include "GradientsPixel.h"
#include "GradientsShaped.h"

// The sample pictures as the codec's tests read them: the BMPs with the coder tests'
// reader, the JPEGs with libjpeg (RGB, as the library decodes them).
#pragma once

#include <string>

#include "coder/picture.h"

Picture ReadSamplePicture(const std::string& name);

#pragma once

#include "base/texts.h"

namespace qv {

// The number format without the trailing blank: the sign position (a blank or "-") and
// at most 7 significant digits, e.g. " 300", " .5", "-3", " 1.234568E+07".
Text numberToText(double value);

}  // namespace qv

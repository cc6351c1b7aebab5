#include "height_simplifier.h"
#include "surface_checks.h"

#include <gtest/gtest.h>

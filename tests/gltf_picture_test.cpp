// The converter on pictures: icons, cursors and PNG files.
#include <gtest/gtest.h>

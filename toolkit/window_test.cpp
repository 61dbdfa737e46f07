#include <gtest/gtest.h>

#include "toolkit/window.h"

#include <gtest/gtest.h>

#include "toolkit/menu.h"

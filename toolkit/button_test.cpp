#include <gtest/gtest.h>

#include "toolkit/button.h"

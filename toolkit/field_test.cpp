#include <gtest/gtest.h>

#include "toolkit/field.h"

// The target that builds the test programs' shared precompiled header.
#include "testprelude.h"

#pragma once

// The marks live with the platform layers, which hand data between threads as well.
#include "threads/ThreadHandOver.h"
